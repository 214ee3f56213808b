// The in-place swap on Windows: MoveFileExW without replacing, with
// replacing, and hard links that never replace; a renumbering in place that
// finds the ".old" taken, under any letter case, leaves the source alone;
// read-only files, and a source that another program holds open.
#include "platform/platform_path.h"
#include "tests/windows/windows_test_support.h"

#include <gtest/gtest.h>

namespace vornel::windows_test {
namespace {

// Tests the swap at two levels: the platform rename and link calls on their own, then whole
// renumber runs through run_vornel with the test folder as current folder. The cases share one
// pattern: put files down, act, then read back both contents and names, since a swap can go wrong
// by losing text or by leaving a stray name. gtest builds a new fixture for each test, so folder_
// starts empty every time. Tests that set read-only files call make_writable at their end, which
// folder_'s removal depends on.
class WindowsRenameTest : public ::testing::Test {
protected:
    std::string file(const std::string& name, const std::string& text) {
        write_file(folder_ / name, text);
        return utf8(folder_ / name);
    }
    std::string name(const std::string& name) const { return utf8(folder_ / name); }

    TempFolder folder_{"vornel-rename-"};
};

TEST_F(WindowsRenameTest, NoReplaceRenameLeavesBothNamesWhenTheTargetExists) {
    const std::string from = file("a.f$$", "new");
    const std::string to = file("a.f", "old");
    EXPECT_FALSE(platform::rename_no_replace(from, to));
    // Differs from the standing a.f in letter case only; Windows file names normally ignore case,
    // so this target counts as taken too.
    EXPECT_FALSE(platform::rename_no_replace(from, name("A.F")));
    EXPECT_EQ(read_file(folder_ / "a.f$$"), "new");
    EXPECT_EQ(read_file(folder_ / "a.f"), "old");

    // Both refusals must have left the source usable: the same a.f$$ now moves to a free name.
    EXPECT_TRUE(platform::rename_no_replace(from, name("b.f")));
    EXPECT_FALSE(platform::entry_exists(from));
    EXPECT_EQ(read_file(folder_ / "b.f"), "new");
}

TEST_F(WindowsRenameTest, ReplacingRenameAndNoReplaceLink) {
    const std::string renumbered = file("a.f$$", "new");
    const std::string source = file("a.f", "old");
    // The order matters from here on: the old text first gets a second name, a.old, and only then
    // is a.f replaced. Replacing takes away the name a.f, not the file behind it, so "old" lives
    // on under a.old.
    EXPECT_FALSE(platform::link_no_replace(source, renumbered));
    EXPECT_TRUE(platform::link_no_replace(source, name("a.old")));
    EXPECT_TRUE(platform::same_file(source, name("A.OLD")));
    EXPECT_TRUE(platform::rename_replacing(renumbered, source));
    EXPECT_EQ(read_file(folder_ / "a.f"), "new");
    EXPECT_EQ(read_file(folder_ / "a.old"), "old");
    EXPECT_FALSE(platform::entry_exists(renumbered));
    EXPECT_TRUE(platform::remove_file(name("a.old")));
    EXPECT_FALSE(platform::entry_exists(name("a.old")));
}

TEST_F(WindowsRenameTest, RenumberingInPlaceKeepsTheSourceWhenItsOldNameIsTaken) {
    const std::string text = "      GO TO 10\n   10 CONTINUE\n      END\n";
    file("prog.f", text);
    // The backup of prog.f would be prog.old, so this name blocks it although its case differs.
    file("PROG.OLD", "an earlier version");
    const VornelRun run = run_vornel({"renumber", "--yes", "prog.f"}, folder_.path());
    ASSERT_EQ(run.error, "");
    EXPECT_NE(run.exit_code, 0) << run.output;
    EXPECT_EQ(read_file(folder_ / "prog.f"), text);
    EXPECT_EQ(read_file(folder_ / "PROG.OLD"), "an earlier version");

    // With the name free, the same command must succeed, which also shows that the refused run
    // left nothing in the way.
    fs::remove(folder_ / "PROG.OLD");
    const VornelRun again = run_vornel({"renumber", "--yes", "prog.f"}, folder_.path());
    EXPECT_EQ(again.exit_code, 0) << again.output;
    EXPECT_EQ(read_file(folder_ / "prog.old"), text);
    // Label 10 becomes 100 in the GO TO as well as in the label field, where the number stays
    // right-aligned in five columns, so CONTINUE does not move.
    EXPECT_EQ(read_file(folder_ / "prog.f"), "      GO TO 100\n  100 CONTINUE\n      END\n");
    EXPECT_FALSE(fs::exists(folder_ / "prog.f$$"));
}

bool read_only(const fs::path& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    // INVALID_FILE_ATTRIBUTES has every bit set, so without the first check a missing file would
    // pass as read-only.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0;
}

void make_read_only(const fs::path& path) {
    // A failed ASSERT returns from this helper only; the calling test is marked failed but runs
    // on.
    ASSERT_TRUE(SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY));
}

// The test folder's files are writable again, so that it can be removed.
void make_writable(const fs::path& folder) {
    // Reaches the direct entries only, so files in a subfolder need a call of their own with that
    // subfolder.
    for (const auto& entry : fs::directory_iterator(folder))
        SetFileAttributesW(entry.path().c_str(), FILE_ATTRIBUTE_NORMAL);
}

const std::string kSource = "      GO TO 10\n   10 CONTINUE\n      END\n";
const std::string kRenumbered = "      GO TO 100\n  100 CONTINUE\n      END\n";

TEST_F(WindowsRenameTest, ReadOnlySourceRenumberedInPlaceStaysReadOnlyAndSoDoesItsBackup) {
    const struct {
        const char* backup;
        const char* kept; // the backup's name; empty for none
    } cases[] = {{"simple", "prog.old"}, {"numbered", "prog.old.~1~"}, {"none", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.backup);
        // The pass before leaves prog.f, and its backup if any, read-only, and Windows does not
        // delete such files in the ordinary way. The folder is emptied so that each pass finds its
        // backup name free; for "numbered" that gives .~1~.
        make_writable(folder_.path());
        for (const auto& entry : fs::directory_iterator(folder_.path()))
            fs::remove(entry.path());
        file("prog.f", kSource);
        // Set after the text is written, as a read-only file could not be opened for writing.
        make_read_only(folder_ / "prog.f");
        const VornelRun run =
            run_vornel({"renumber", "--yes", "--backup", c.backup, "prog.f"}, folder_.path());
        ASSERT_EQ(run.error, "");
        EXPECT_EQ(run.exit_code, 0) << run.output;
        EXPECT_EQ(read_file(folder_ / "prog.f"), kRenumbered);
        EXPECT_TRUE(read_only(folder_ / "prog.f"));
        if (*c.kept != '\0') {
            EXPECT_EQ(read_file(folder_ / c.kept), kSource);
            EXPECT_TRUE(read_only(folder_ / c.kept));
        }
        EXPECT_FALSE(fs::exists(folder_ / "prog.f$$"));
    }
    make_writable(folder_.path());
}

TEST_F(WindowsRenameTest, ReadOnlyFileInTheDestinationIsRefusedNotReplaced) {
    const fs::path sources = folder_ / "src";
    const fs::path dest = folder_ / "dest";
    fs::create_directory(sources);
    fs::create_directory(dest);
    write_file(sources / "prog.f", kSource);
    write_file(dest / "prog.f", "an earlier version");
    make_read_only(dest / "prog.f");
    const VornelRun run =
        run_vornel({"renumber", "--yes", "--dest", "dest", "src\\prog.f"}, folder_.path());
    ASSERT_EQ(run.error, "");
    EXPECT_EQ(run.exit_code, 3) << run.output;
    EXPECT_NE(run.output.find("Desination file cannot be created."), std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("cannot create dest\\prog.f: Permission denied"), std::string::npos)
        << run.output;
    EXPECT_EQ(read_file(dest / "prog.f"), "an earlier version");
    EXPECT_TRUE(read_only(dest / "prog.f"));
    // The exact list of names: a temporary left behind by the refused run would fail here.
    EXPECT_EQ(names_in(dest), (std::vector<std::string>{"$_ERROR_$.log", "prog.f"}));
    make_writable(dest);
}

// A source open in another program that shares it for reading only cannot
// be renamed: the swap stops before a backup is made, says why, and leaves
// the renumbered text beside the source; nothing stays that would stop the
// next run once the program has let go of it.
TEST_F(WindowsRenameTest, SourceHeldOpenByAnotherProgramLeavesNoBackupAndSaysWhy) {
    file("prog.f", kSource);
    // Sharing without FILE_SHARE_DELETE lets the run read the source but makes Windows refuse to
    // rename or delete it while the handle is open.
    const HANDLE held = CreateFileW((folder_ / "prog.f").c_str(), GENERIC_READ, FILE_SHARE_READ,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    const VornelRun run = run_vornel({"renumber", "--yes", "prog.f"}, folder_.path());
    // Closed before the first ASSERT, so that an early return cannot leak the handle, and before
    // the second run, which needs the file free.
    CloseHandle(held);
    ASSERT_EQ(run.error, "");
    EXPECT_EQ(run.exit_code, 3) << run.output;
    const std::string failed = "Can't rename from prog.f$$ to prog.f.";
    const std::size_t at = run.output.find(failed);
    ASSERT_NE(at, std::string::npos) << run.output;
    // The next line is the system's reason.
    std::string rest = run.output.substr(at + failed.size());
    // Only carriage returns may stand between the message and its line end: for "\r\nreason" both
    // positions are 1, for "\nreason" both are 0. If no line end follows, both are npos, the erase
    // below removes nothing and the empty reason fails the test.
    ASSERT_EQ(rest.find_first_not_of("\r"), rest.find('\n')) << run.output;
    rest.erase(0, rest.find('\n') + 1);
    const std::string reason = rest.substr(0, rest.find_first_of("\r\n"));
    EXPECT_FALSE(reason.empty()) << run.output;
    // rfind from position 0 can match only at the start, so this checks that the line does not
    // begin with the program's name.
    EXPECT_NE(reason.rfind("vornel", 0), 0u) << run.output;
    EXPECT_NE(reason.rfind("Vornel", 0), 0u) << run.output;
    EXPECT_EQ(read_file(folder_ / "prog.f"), kSource);
    EXPECT_FALSE(fs::exists(folder_ / "prog.old")) << run.output;
    EXPECT_EQ(read_file(folder_ / "prog.f$$"), kRenumbered);

    // Starts with prog.f$$ still there from the failed run, which must not stop it.
    const VornelRun again = run_vornel({"renumber", "--yes", "prog.f"}, folder_.path());
    EXPECT_EQ(again.exit_code, 0) << again.output;
    EXPECT_EQ(read_file(folder_ / "prog.f"), kRenumbered);
    EXPECT_EQ(read_file(folder_ / "prog.old"), kSource);
}

} // namespace
} // namespace vornel::windows_test
