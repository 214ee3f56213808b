// The splitting engine's scratch files: made in the user's folder for
// temporary files (the C library's own would go to the root of the drive,
// where users may not write), else in the job's folder, many at once, and
// gone when closed.
#include "platform/safe_files.h"
#include "windows_test_support.h"

#include <gtest/gtest.h>
#include <io.h>

namespace vornel::windows_test {
namespace {

// Opens scratch files through platform::open_scratch_file and asks Windows where each open file
// really lies. One test compares that place with the user's temporary folder; the other points TMP
// and TEMP at a missing folder and expects the job's folder instead. Paths are taken while the
// files are open, because afterwards there is neither a handle to ask nor a file to find.
std::wstring folder_for_temporaries() {
    wchar_t folder[MAX_PATH + 1];
    const DWORD length = GetTempPathW(MAX_PATH + 1, folder);
    // The canonical form drops the trailing backslash and settles the spelling, so that it can be
    // compared with a parent_path.
    return fs::canonical(fs::path(std::wstring(folder, length))).wstring();
}

std::wstring path_of_open_file(std::FILE* file) {
    // The handle still belongs to the FILE and must not be closed here.
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
    std::wstring path(4096, L'\0');
    path.resize(GetFinalPathNameByHandleW(handle, path.data(), DWORD(path.size()), 0));
    // "\\?\C:\Temp\x" becomes "C:\Temp\x", the plain form that the expected folders have.
    if (path.rfind(L"\\\\?\\", 0) == 0)
        path.erase(0, 4);
    return path;
}

TEST(WindowsScratchFile, InTheFolderForTemporariesAndGoneWhenClosed) {
    const std::wstring folder = folder_for_temporaries();
    std::vector<platform::FilePointer> files;
    std::vector<std::wstring> paths;
    for (int i = 0; i < 20; ++i) {
        files.emplace_back(platform::open_scratch_file(""));
        ASSERT_TRUE(files.back());
        paths.push_back(path_of_open_file(files.back().get()));
        EXPECT_EQ(fs::path(paths.back()).parent_path(), fs::path(folder));
    }
    ASSERT_GE(std::fputs("line\n", files[0].get()), 0);
    // C requires a reposition between writing to a stream and reading from it.
    std::rewind(files[0].get());
    char text[8] = {};
    ASSERT_NE(std::fgets(text, sizeof text, files[0].get()), nullptr);
    EXPECT_STREQ(text, "line\n") << "binary: no CR added";
    files.clear();
    for (const std::wstring& path : paths)
        EXPECT_FALSE(fs::exists(fs::path(path)));
}

// Sets TMP and TEMP, which GetTempPathW reads, for the object's life.
class TemporariesFolder {
public:
    explicit TemporariesFolder(const std::wstring& folder) {
        for (int i = 0; i < 2; ++i) {
            std::wstring value(32768, L'\0');
            const DWORD length =
                GetEnvironmentVariableW(kNames[i], value.data(), DWORD(value.size()));
            // A length of 0 means there is no value to put back, and the destructor then removes
            // the variable.
            had_[i] = length > 0;
            saved_[i] = value.substr(0, length);
            SetEnvironmentVariableW(kNames[i], folder.c_str());
        }
    }
    ~TemporariesFolder() {
        for (int i = 0; i < 2; ++i)
            SetEnvironmentVariableW(kNames[i], had_[i] ? saved_[i].c_str() : nullptr);
    }
    // A copy would restore the variables a second time, perhaps too early.
    TemporariesFolder(const TemporariesFolder&) = delete;
    TemporariesFolder& operator=(const TemporariesFolder&) = delete;

private:
    static constexpr const wchar_t* kNames[2] = {L"TMP", L"TEMP"};
    bool had_[2] = {};
    std::wstring saved_[2];
};

TEST(WindowsScratchFile, InTheJobsFolderWhereTheFolderForTemporariesTakesNone) {
    TempFolder root("vornel-scratch-");
    const fs::path units = root.path() / "units";
    fs::create_directory(units);
    // Declared after root and before file, so the file is closed first, then the variables are
    // restored, and root goes last.
    const TemporariesFolder missing((root.path() / "missing").wstring() + L"\\");
    platform::FilePointer file(platform::open_scratch_file(utf8(units) + "\\"));
    ASSERT_TRUE(file);
    const std::wstring path = path_of_open_file(file.get());
    EXPECT_EQ(fs::path(path).parent_path(), fs::canonical(units));
    ASSERT_EQ(names_in(units).size(), 1u);
    file.reset();
    EXPECT_TRUE(names_in(units).empty()) << "removed on close";
    // With neither folder there, the result must be null. The FilePointer closes the file should
    // one be opened after all.
    EXPECT_FALSE(
        platform::FilePointer(platform::open_scratch_file(utf8(root.path() / "gone") + "\\")));
}

} // namespace
} // namespace vornel::windows_test
