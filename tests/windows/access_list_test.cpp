// A file written in place of another keeps that file's access list (DACL),
// as it keeps the mode and the ACLs elsewhere.
#include "platform/safe_files.h"
#include "windows_test_support.h"

#include <aclapi.h>
#include <gtest/gtest.h>

namespace vornel::windows_test {
namespace {

// The number of entries of the file's access list and whether it is
// protected from the folder's; -1 entries when it cannot be read.
std::pair<int, bool> access_list_of(const fs::path& file) {
    PACL access = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetNamedSecurityInfoW(file.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                              nullptr, &access, nullptr, &descriptor) != ERROR_SUCCESS)
        return {-1, false};
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    GetSecurityDescriptorControl(descriptor, &control, &revision);
    const int entries = access == nullptr ? -1 : int(access->AceCount);
    LocalFree(descriptor);
    return {entries, (control & SE_DACL_PROTECTED) != 0};
}

TEST(WindowsAccessList, ReplacedFileKeepsTheSourcesProtectedList) {
    TempFolder temp("vornel-acl-");
    const fs::path source = temp.path() / "prog.f";
    ASSERT_TRUE(write_file(source, "      END\n"));
    // One entry: everyone may read and write, nothing from the folder.
    EXPLICIT_ACCESS_W everyone{};
    wchar_t world[] = L"EVERYONE";
    BuildExplicitAccessWithNameW(&everyone, world, GENERIC_READ | GENERIC_WRITE | DELETE,
                                 SET_ACCESS, NO_INHERITANCE);
    PACL list = nullptr;
    ASSERT_EQ(SetEntriesInAclW(1, &everyone, nullptr, &list), DWORD(ERROR_SUCCESS));
    const DWORD set =
        SetNamedSecurityInfoW(const_cast<wchar_t*>(source.c_str()), SE_FILE_OBJECT,
                              DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                              nullptr, nullptr, list, nullptr);
    LocalFree(list);
    if (set != ERROR_SUCCESS || access_list_of(source) != std::make_pair(1, true))
        GTEST_SKIP() << "this file system keeps no access lists";

    platform::ReplacingFile output;
    ASSERT_TRUE(output.open(utf8(source), utf8(source)));
    ASSERT_GE(std::fputs("      CONTINUE\n      END\n", output.file()), 0);
    ASSERT_TRUE(output.commit());
    EXPECT_EQ(read_file(source), "      CONTINUE\n      END\n");
    EXPECT_EQ(access_list_of(source), std::make_pair(1, true));
}

} // namespace
} // namespace vornel::windows_test
