// The resources of vornel.exe: the manifest that makes Windows give it long
// paths and UTF-8 as its ANSI code page, and the version that Explorer and
// installers read, which is the project's own.
#include "tests/windows/windows_test_support.h"

#include <gtest/gtest.h>
#include <memory>
#include <regex>

namespace vornel::windows_test {
namespace {

// Opens the built vornel.exe as data, without running it, and checks two resources in it.
// manifest_of maps the file, copies the manifest bytes into a string and lets ModuleFree unmap the
// file; the first test then searches that text. The second test reads the version block through
// the version API into one buffer, and its later queries return pointers into that buffer.
struct ModuleFree {
    void operator()(HMODULE module) const { FreeLibrary(module); }
};

// The program's manifest (resource 1 of type RT_MANIFEST); empty when it has none.
std::string manifest_of(const fs::path& program) {
    // Loaded as a data file, the program is mapped without its code being run or its imports
    // resolved.
    const std::unique_ptr<std::remove_pointer_t<HMODULE>, ModuleFree> module(LoadLibraryExW(
        program.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE));
    if (!module)
        return "";
    const HRSRC found =
        FindResourceW(module.get(), MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24)); // RT_MANIFEST;
    const HGLOBAL loaded = found != nullptr ? LoadResource(module.get(), found) : nullptr;
    const void* bytes = loaded != nullptr ? LockResource(loaded) : nullptr;
    if (bytes == nullptr)
        return "";
    // The resource carries its own length and need not end in a null character, so the size is
    // passed. The copy is made before the module's destructor unmaps the bytes.
    return std::string(static_cast<const char*>(bytes), SizeofResource(module.get(), found));
}

TEST(WindowsProgramResources, ManifestAsksForLongPathsAndUtf8) {
    const std::string manifest = manifest_of(program_folder() / "vornel.exe");
    ASSERT_FALSE(manifest.empty()) << "vornel.exe has no manifest";
    EXPECT_TRUE(std::regex_search(
        manifest, std::regex(R"(<longPathAware xmlns="http://schemas.microsoft.com/SMI/2016/)"
                             R"(WindowsSettings">true</longPathAware>)")))
        << manifest;
    EXPECT_TRUE(std::regex_search(
        manifest, std::regex(R"(<activeCodePage xmlns="http://schemas.microsoft.com/SMI/2019/)"
                             R"(WindowsSettings">UTF-8</activeCodePage>)")))
        << manifest;
    EXPECT_TRUE(std::regex_search(manifest, std::regex(R"(level="asInvoker")"))) << manifest;
}

TEST(WindowsProgramResources, VersionIsTheProjects) {
    const std::wstring program = (program_folder() / "vornel.exe").wstring();
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeW(program.c_str(), &handle);
    ASSERT_GT(size, 0u) << "vornel.exe has no version resource";
    std::vector<char> data(size);
    ASSERT_TRUE(GetFileVersionInfoW(program.c_str(), 0, size, data.data()));

    void* value = nullptr;
    UINT length = 0;
    // The root block "\\" holds the fixed, numeric part of the version. The pointer returned leads
    // into data, so it is not freed and lasts only as long as the vector.
    ASSERT_TRUE(VerQueryValueW(data.data(), L"\\", &value, &length));
    const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
    const std::string version = VORNEL_VERSION;
    // The high word is compared with the number before the first dot and the low word with the one
    // after it: "2.7" needs 2 and 7. stoul stops at the next dot, so "2.7.1" would also give 7.
    const std::size_t dot = version.find('.');
    EXPECT_EQ(HIWORD(fixed->dwFileVersionMS), std::stoul(version.substr(0, dot)));
    EXPECT_EQ(LOWORD(fixed->dwFileVersionMS), std::stoul(version.substr(dot + 1)));
    EXPECT_EQ(fixed->dwFileType, DWORD(VFT_APP));

    // Reuses value and length, which does not disturb fixed, a pointer taken earlier. A string
    // that is missing becomes "", so the comparison below fails instead of reading a null pointer.
    const auto text = [&](const wchar_t* name) {
        const std::wstring key = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
        if (!VerQueryValueW(data.data(), key.c_str(), &value, &length) || length == 0)
            return std::string();
        return platform::to_utf8(static_cast<const wchar_t*>(value)); // ends in L'\0'
    };
    EXPECT_EQ(text(L"ProductVersion"), version);
    EXPECT_EQ(text(L"FileVersion"), version);
    EXPECT_EQ(text(L"ProductName"), "Vornel");
    EXPECT_EQ(text(L"OriginalFilename"), "vornel.exe");
}

} // namespace
} // namespace vornel::windows_test
