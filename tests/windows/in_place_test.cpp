// The in-place swap on Windows: MoveFileExW without replacing, with
// replacing, and hard links that never replace; and a renumbering in place
// that finds the ".old" taken, under any letter case, leaves the source alone.
#include "platform/platform_path.h"
#include "tests/windows/windows_test_support.h"

#include <gtest/gtest.h>

namespace vornel::windows_test {
namespace {

class WindowsRenameTest : public ::testing::Test {
protected:
    std::string file(const std::string& name, const std::string& text) {
        write_file(folder_ / name, text);
        return utf8(folder_ / name);
    }
    // Gives the path without creating anything, for targets that must be free or that name an
    // existing file in another letter case.
    std::string name(const std::string& name) const { return utf8(folder_ / name); }

    TempFolder folder_{"vornel-rename-"};
};

TEST_F(WindowsRenameTest, NoReplaceRenameLeavesBothNamesWhenTheTargetExists) {
    const std::string from = file("a.f$$", "new");
    const std::string to = file("a.f", "old");
    EXPECT_FALSE(platform::rename_no_replace(from, to));
    // Windows file names normally ignore letter case, so A.F is the existing a.f and must be
    // refused as well.
    EXPECT_FALSE(platform::rename_no_replace(from, name("A.F")));
    EXPECT_EQ(read_file(folder_ / "a.f$$"), "new");
    EXPECT_EQ(read_file(folder_ / "a.f"), "old");

    EXPECT_TRUE(platform::rename_no_replace(from, name("b.f")));
    EXPECT_FALSE(platform::entry_exists(from));
    EXPECT_EQ(read_file(folder_ / "b.f"), "new");
}

TEST_F(WindowsRenameTest, ReplacingRenameAndNoReplaceLink) {
    const std::string renumbered = file("a.f$$", "new");
    const std::string source = file("a.f", "old");
    EXPECT_FALSE(platform::link_no_replace(source, renumbered));
    // The swap has two steps: the source first gets a.old as a second name, then the new text
    // takes over a.f. In this order the old text has a name throughout.
    EXPECT_TRUE(platform::link_no_replace(source, name("a.old")));
    EXPECT_TRUE(platform::same_file(source, name("A.OLD")));
    EXPECT_TRUE(platform::rename_replacing(renumbered, source));
    EXPECT_EQ(read_file(folder_ / "a.f"), "new");
    // The link leads to the old file itself, so giving the name a.f to another file does not
    // change what a.old reads.
    EXPECT_EQ(read_file(folder_ / "a.old"), "old");
    EXPECT_FALSE(platform::entry_exists(renumbered));
    EXPECT_TRUE(platform::remove_file(name("a.old")));
    EXPECT_FALSE(platform::entry_exists(name("a.old")));
}

// The first run must fail because PROG.OLD already occupies the name prog.old. Once it is removed,
// the same command succeeds.
TEST_F(WindowsRenameTest, RenumberingInPlaceKeepsTheSourceWhenItsOldNameIsTaken) {
    const std::string text = "      GO TO 10\n   10 CONTINUE\n      END\n";
    file("prog.f", text);
    file("PROG.OLD", "an earlier version");
    const VornelRun run = run_vornel({"renumber", "--yes", "prog.f"}, folder_.path());
    ASSERT_EQ(run.error, "");
    EXPECT_NE(run.exit_code, 0) << run.output;
    EXPECT_EQ(read_file(folder_ / "prog.f"), text);
    EXPECT_EQ(read_file(folder_ / "PROG.OLD"), "an earlier version");

    fs::remove(folder_ / "PROG.OLD");
    const VornelRun again = run_vornel({"renumber", "--yes", "prog.f"}, folder_.path());
    EXPECT_EQ(again.exit_code, 0) << again.output;
    EXPECT_EQ(read_file(folder_ / "prog.old"), text);
    // Label 10 becomes 100 in the jump and at its definition, where one leading blank goes so that
    // the statement still starts in column 7.
    EXPECT_EQ(read_file(folder_ / "prog.f"), "      GO TO 100\n  100 CONTINUE\n      END\n");
    EXPECT_FALSE(fs::exists(folder_ / "prog.f$$"));
}

} // namespace
} // namespace vornel::windows_test
