/*
 * Checks path splitting and the file system calls for folders, renames, links and removals against
 * real entries in a temporary folder. split_path is checked on text alone, while the other
 * functions are judged by their answers and by what is then on disk. The fixture makes a folder
 * with a sub folder in it before each of its tests, so these tests do not share files.
 */
#include "platform/platform_path.h"
#include "support/files.h"
#include "support/temp_folder.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace vornel::platform;
using namespace std::string_literals;

namespace {

struct SplitCase {
    const char* path;
    const char* directory;
    const char* base_name;
    const char* extension;
};

TEST(SplitPath, PartsJoinBackToThePath) {
    // The extension starts at the last dot of the file name, so two.dots.f90 gives .f90, and
    // .hidden is all extension with an empty base name. A dot in a folder name does not count, and
    // a trailing slash leaves only a directory.
    const SplitCase cases[] = {
        {"/src/prog.for", "/src/", "prog", ".for"},
        {"prog.f", "", "prog", ".f"},
        {"/src/a.b/noext", "/src/a.b/", "noext", ""},
        {"/src/two.dots.f90", "/src/", "two.dots", ".f90"},
        {"/src/.hidden", "/src/", "", ".hidden"},
        {"/src/dir/", "/src/dir/", "", ""},
        {"", "", "", ""},
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.path);
        PathParts parts = split_path(c.path);
        EXPECT_EQ(parts.drive, "");
        EXPECT_EQ(parts.directory, c.directory);
        EXPECT_EQ(parts.base_name, c.base_name);
        EXPECT_EQ(parts.extension, c.extension);
        EXPECT_EQ(parts.path(), c.path);
    }
}

class PlatformFiles : public ::testing::Test {
protected:
    void SetUp() override { fs::create_directories(root / "sub"); }
    void write(const fs::path& p, const char* text) { vornel::test_support::write_file(p, text); }
    vornel::test_support::TempFolder temp{"vornel-platform-"};
    const fs::path root = temp.path();
};

TEST_F(PlatformFiles, SameDirectoryFollowsTheDiskNotTheSpelling) {
    fs::create_directory_symlink(root / "sub", root / "link");
    std::string sub = (root / "sub").string();
    EXPECT_TRUE(same_directory(sub + "/", sub));
    EXPECT_TRUE(same_directory(sub + "/", (root / "sub" / ".").string() + "/"));
    EXPECT_TRUE(same_directory(sub + "/", (root / "link").string() + "/"));
    EXPECT_FALSE(same_directory(sub + "/", root.string() + "/"));
    EXPECT_FALSE(same_directory(sub + "/", (root / "missing").string() + "/"));
}

TEST(SameDirectory, DotIsTheCurrentDirectory) {
    // A path without a folder is compared as "." by the batch runs.
    const std::string current = fs::current_path().string();
    EXPECT_TRUE(same_directory(".", current + "/"));
    EXPECT_TRUE(same_directory(".", "./"));
    EXPECT_FALSE(same_directory(".", (fs::current_path() / "no_such_folder").string() + "/"));
}

TEST_F(PlatformFiles, RenameNeverReplaces) {
    write(root / "a", "A");
    write(root / "b", "B");
    // b is taken, so the rename must fail and leave both files as they were; only the move to the
    // free name c succeeds.
    EXPECT_FALSE(rename_no_replace((root / "a").string(), (root / "b").string()));
    EXPECT_TRUE(fs::exists(root / "a"));
    std::ifstream in(root / "b");
    std::string text;
    in >> text;
    EXPECT_EQ(text, "B");
    EXPECT_TRUE(rename_no_replace((root / "a").string(), (root / "c").string()));
    EXPECT_FALSE(fs::exists(root / "a"));
    EXPECT_TRUE(fs::exists(root / "c"));
}

TEST_F(PlatformFiles, MakeDirectoryTellsWhyItFailed) {
    EXPECT_EQ(make_directory((root / "new").string() + "/"), MakeDirectoryResult::created);
    EXPECT_EQ(make_directory((root / "new").string()), MakeDirectoryResult::already_exists);
    // Only the last folder of the path is made: none is absent, so the answer is parent_missing
    // rather than a chain of new folders.
    EXPECT_EQ(make_directory((root / "none" / "new").string()),
              MakeDirectoryResult::parent_missing);
}

TEST_F(PlatformFiles, SameFileSeesThroughSpellings) {
    write(root / "sub" / "f.f", "x");
    EXPECT_TRUE(same_file((root / "sub" / "f.f").string(), (root / "sub" / "." / "f.f").string()));
    // g.f is never created, so this pair differs because one side is missing.
    EXPECT_FALSE(same_file((root / "sub" / "f.f").string(), (root / "sub" / "g.f").string()));
    EXPECT_TRUE(entry_exists((root / "sub").string()));
    EXPECT_FALSE(entry_exists((root / "nothing").string()));
}

} // namespace

namespace {

// Replaces a file while keeping the old one: prog.old becomes a second name of the old text, then
// the rename puts the new file under prog.f. In this order prog.f names a file throughout;
// renaming it away first would leave a gap.
TEST_F(PlatformFiles, SecondNameThenReplacingRenameKeepsTheNameFilled) {
    write(root / "prog.f", "old");
    write(root / "prog.f$$", "new");
    ASSERT_TRUE(link_no_replace((root / "prog.f").string(), (root / "prog.old").string()));
    EXPECT_FALSE(link_no_replace((root / "prog.f").string(), (root / "prog.old").string()));
    ASSERT_TRUE(rename_replacing((root / "prog.f$$").string(), (root / "prog.f").string()));
    auto text = [](const fs::path& p) {
        std::ifstream in(p);
        std::string t;
        in >> t;
        return t;
    };
    EXPECT_EQ(text(root / "prog.f"), "new");
    EXPECT_EQ(text(root / "prog.old"), "old");
    EXPECT_FALSE(fs::exists(root / "prog.f$$"));
    EXPECT_TRUE(remove_file((root / "prog.old").string()));
    // The first removal took the name, and removing a missing file reports failure.
    EXPECT_FALSE(remove_file((root / "prog.old").string()));
}

} // namespace
