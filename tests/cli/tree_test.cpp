// `-r`: the runs over whole trees, on a temporary tree with nested folders,
// every Fortran extension in mixed case, other files, symbolic links (one a
// loop) and the outputs of earlier runs.
#include "cli/source_tree.h"
#include "platform/safe_files.h"
#include "tests/cli/temp_folder.h"
#include "tests/cli/vornel_process.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <regex>

namespace vornel::cli::test {
namespace {

namespace fs = std::filesystem;

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

const std::string kFixed = "      PROGRAM P\n   20 CONTINUE\n      GO TO 20\n      END\n";
const std::string kFree = "program q\n20 continue\ngoto 20\nend program q\n";
const std::string kTwoUnits = "subroutine s\nend subroutine s\nprogram m\ncall s\nend program m\n";

// The paths of the progress lines "[k/n] PATH" in the order shown; each k of n
// must count up from 1.
std::vector<std::string> ProgressPaths(const std::string& shown) {
    std::vector<std::string> paths;
    const std::regex line(R"(\[(\d+)/(\d+)\] ([^\n]*)\n)");
    for (std::sregex_iterator it(shown.begin(), shown.end(), line), end; it != end; ++it) {
        EXPECT_EQ(std::stoul((*it)[1]), paths.size() + 1) << shown;
        paths.push_back((*it)[3]);
    }
    for (std::size_t k = 0; k < paths.size(); ++k)
        EXPECT_TRUE(Contains(shown, "/" + std::to_string(paths.size()) + "] " + paths[k]));
    return paths;
}

class TreeTest : public ::testing::Test {
protected:
    void SetUp() override {
        const fs::path root = folder.path();
        fs::create_directories(root / "tree/sub/deep");
        fs::create_directories(root / "outside");
        WriteFile(folder / "tree/A.F", kFixed);
        WriteFile(folder / "tree/b.f90", kFree);
        WriteFile(folder / "tree/z.fpp", kFixed); // fixed form by its extension
        WriteFile(folder / "tree/sub/c.FOR", kFixed);
        WriteFile(folder / "tree/sub/deep/d.f08", kFree);
        WriteFile(folder / "tree/sub/deep/e.Ftn", kFixed); // fixed form by its extension
        WriteFile(folder / "tree/units.f95", kTwoUnits);
        WriteFile(folder / "tree/notes.txt", "not Fortran\n");
        WriteFile(folder / "tree/common.inc", "      COMMON /C/ X\n");
        WriteFile(folder / "outside/x.f", kFixed);
        // Outputs of earlier runs.
        WriteFile(folder / "tree/b.old", kFree);
        WriteFile(folder / "tree/sub/c.f$$", kFixed);
        WriteFile(folder / "tree/$_ERROR_$.log", "log\n");
        fs::create_directory(root / "tree/units");
        WriteFile(folder / "tree/units/m.f95", kTwoUnits);
        WriteFile(folder / "tree/units/units.log", " split log\n");
        // Links: a folder outside, a loop back to the tree, a second name of a file.
        fs::create_directory_symlink(root / "outside", root / "tree/linked");
        fs::create_directory_symlink("..", root / "tree/sub/loop");
        fs::create_symlink("b.f90", root / "tree/second.f90");
    }

    // The files of a --check run in the order its progress shows them.
    std::vector<std::string> Walked(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), {"renumber", "--check", "--yes"});
        VornelProcess process(arguments, folder.path().string(), true);
        const VornelResult result = process.Wait();
        EXPECT_EQ(result.exit_code, 1) << result.err; // the files are out of order
        return ProgressPaths(result.err);
    }

    TempFolder folder;
};

TEST_F(TreeTest, TakesFortranFilesInSortedOrderWithoutOutputsOrLinks) {
    const std::vector<std::string> expected = {"tree/A.F",
                                               "tree/b.f90",
                                               "tree/sub/c.FOR",
                                               "tree/sub/deep/d.f08",
                                               "tree/sub/deep/e.Ftn",
                                               "tree/units.f95",
                                               "tree/z.fpp"};
    EXPECT_EQ(Walked({"-r", "tree"}), expected);
}

TEST_F(TreeTest, IncludeExcludeAndFollowLinks) {
    const struct {
        const char* name;
        std::vector<std::string> arguments;
        std::vector<std::string> expected;
    } cases[] = {
        {"include and exclude by name",
         {"-r", "--include", "*.inc", "--exclude", "deep", "--exclude", "[A-Z]*", "tree"},
         {"tree/b.f90", "tree/common.inc", "tree/sub/c.FOR", "tree/units.f95", "tree/z.fpp"}},
        {"exclude by path below the folder",
         {"-r", "--exclude", "sub/*", "--exclude", "*.f9?", "tree/"},
         {"tree/A.F", "tree/z.fpp"}},
        {"links followed, the loop entered once, a file taken once",
         {"-r", "--follow-links", "--exclude", "deep", "tree"},
         {"tree/A.F", "tree/b.f90", "tree/linked/x.f", "tree/sub/c.FOR", "tree/units.f95",
          "tree/z.fpp"}},
        {"files named beside folders keep their place",
         {"-r", "outside/x.f", "tree/sub", "tree/A.F"},
         {"outside/x.f", "tree/sub/c.FOR", "tree/sub/deep/d.f08", "tree/sub/deep/e.Ftn",
          "tree/A.F"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Walked(c.arguments), c.expected);
    }
}

TEST_F(TreeTest, NoProgressWithoutATerminal) {
    const VornelResult result =
        RunVornel({"renumber", "--check", "-r", "tree"}, folder.path().string());
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_FALSE(Contains(result.err, "[1/")) << result.err;
    EXPECT_TRUE(Contains(result.err, "would renumber tree/sub/deep/d.f08\n")) << result.err;
}

// A second run over the same tree takes the same sources: neither the unit
// folders of a split, nor the .old files, nor a --dest folder inside the tree.
TEST_F(TreeTest, SecondRunTakesNoOutputOfTheFirst) {
    const struct {
        const char* name;
        std::vector<std::string> arguments;
        std::string second_summary;
    } cases[] = {
        {"split beside the sources", {"split", "-r", "tree"}, "7 Files Completed ! (Error on 0"},
        // The second run finds the .old files of the first: the swaps are
        // refused and each file counts as an error, but it is the same 7
        // files; the one the first run left as it was has no .old.
        {"renumber in place", {"renumber", "-r", "tree"}, "1 Files Completed ! (Error on 6"},
        {"renumber into a folder in the tree",
         {"renumber", "-r", "--dest", "tree/sub/out", "tree"},
         "7 Files Completed ! (Error on 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(folder.path() / "tree/units");
        fs::remove(folder.path() / "tree/b.old");
        fs::remove(folder.path() / "tree/sub/c.f$$");
        fs::create_directories(folder.path() / "tree/sub/out");
        for (int run = 1; run <= 2; ++run) {
            SCOPED_TRACE(run);
            const VornelResult result = RunVornel(c.arguments, folder.path().string());
            EXPECT_TRUE(Contains(result.err,
                                 run == 1 ? "7 Files Completed ! (Error on 0" : c.second_summary))
                << result.err;
            EXPECT_FALSE(Contains(result.err, "/units/")) << result.err;
            EXPECT_FALSE(Contains(result.err, "sub/out/")) << result.err;
        }
        EXPECT_FALSE(fs::exists(folder.path() / "tree/units/m/m.log")) << "no unit split again";
        fs::remove_all(folder.path() / "tree/sub/out");
        for (const char* name : {"A", "b", "z", "units", "sub/c", "sub/deep/d", "sub/deep/e"}) {
            fs::remove(folder.path() / "tree" / (std::string(name) + ".old"));
            fs::remove(folder.path() / "tree" / (std::string(name) + ".f$$"));
        }
    }
}

// What a killed run left: its hidden work folders are never sources, and
// one whose lock no live run holds is removed by the next run; a hidden
// temporary is never a source, whatever --include takes.
TEST_F(TreeTest, WorkOfAKilledRunIsNoSourceAndGoes) {
    const fs::path tree = folder.path() / "tree";
    const fs::path abandoned = tree / "sub/.vornel-0123456789abcdef-0";
    const fs::path held = tree / ".vornel-fedcba9876543210-3";
    const fs::path abandoned_renumbering = tree / "sub/.vornel-0123456789abcdef-2-1";
    const fs::path other = tree / ".vornel-notarunsfolder";
    for (const fs::path& work : {abandoned / "7", abandoned_renumbering, held / "2", other}) {
        fs::create_directories(work);
        WriteFile((work / "left.f90").string(), kFree);
    }
    WriteFile((tree / ".A.F.vornel-Ab12Cd").string(), kFixed);
    platform::FileLock lock;
    ASSERT_EQ(lock.lock(held.string()), platform::FileLock::Result::locked);
    const std::vector<std::string> expected = {"tree/A.F",
                                               "tree/b.f90",
                                               "tree/sub/c.FOR",
                                               "tree/sub/deep/d.f08",
                                               "tree/sub/deep/e.Ftn",
                                               "tree/units.f95",
                                               "tree/z.fpp"};
    EXPECT_EQ(Walked({"-r", "--include", "*.vornel-*", "tree"}), expected);
    EXPECT_FALSE(fs::exists(abandoned));
    EXPECT_FALSE(fs::exists(abandoned_renumbering));
    EXPECT_TRUE(fs::exists(held / "2/left.f90"));
    EXPECT_TRUE(fs::exists(other / "left.f90"));
    EXPECT_TRUE(fs::exists(tree / ".A.F.vornel-Ab12Cd"));
}

TEST(GlobMatches, Patterns) {
    const struct {
        const char* glob;
        const char* text;
        bool matches;
    } cases[] = {
        {"*.f", "prog.f", true},
        {"*.f", "prog.for", false},
        {"*.f", "a/prog.f", false},
        {"src/*.f", "src/a.f", true},
        {"src/*.f", "src/b/a.f", false},
        {"?.f", "a.f", true},
        {"?.f", "ab.f", false},
        {"[a-c]*", "b1", true},
        {"[!a-c]*", "b1", false},
        {"[]x]", "]", true},
        {"\\*", "*", true},
        {"\\*", "a", false},
        {"*test*", "my_test_1.f", true},
        {"*", "", true},
        {"[abc", "[abc", true},
        {"*.F", "prog.f", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.glob) + " ~ " + c.text);
        EXPECT_EQ(GlobMatches(c.glob, c.text), c.matches);
    }
}

// "**" as a whole component spans folders; elsewhere it is one "*".  With
// ignore_case letters match in either case, in sets and ranges too.
TEST(GlobMatches, FoldersAndLetterCase) {
    const struct {
        const char* glob;
        const char* text;
        bool ignore_case;
        bool matches;
    } cases[] = {
        {"**/*.f", "a.f", false, true},
        {"**/*.f", "a/b/c.f", false, true},
        {"src/**/*.f", "src/a.f", false, true},
        {"src/**/*.f", "src/x/y/a.f", false, true},
        {"src/**/*.f", "lib/src/a.f", false, false},
        {"src/**", "src/x/a.f", false, true},
        {"src/**", "src", false, false},
        {"**", "any/path/at/all", false, true},
        {"a**b", "a/b", false, false},
        {"a**b", "axxb", false, true},
        {"**/test*", "lib/TESTING", false, false},
        {"test*", "TESTING", true, true},
        {"[a-c]*.F", "B1.f", true, true},
        {"[!a-c]*", "B1", true, false},
        {"*.f", "A.F", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.glob) + " ~ " + c.text);
        EXPECT_EQ(GlobMatches(c.glob, c.text, c.ignore_case), c.matches);
    }
}

// Paths below "." have no "./"; "**", --ignore-case and "./" in globs; a
// glob that matches nothing is named in a warning.
TEST_F(TreeTest, PathsAndGlobsBelowTheFolderGiven) {
    const struct {
        const char* name;
        std::string directory;
        std::vector<std::string> arguments;
        std::vector<std::string> expected;
    } cases[] = {
        {"-r . writes no ./", "tree/sub", {"-r", "."}, {"c.FOR", "deep/d.f08", "deep/e.Ftn"}},
        {"nor does -r ./sub",
         "tree",
         {"-r", "./sub"},
         {"sub/c.FOR", "sub/deep/d.f08", "sub/deep/e.Ftn"}},
        {"** spans folders",
         "",
         {"-r", "--exclude", "**/deep/*.f08", "--exclude", "**/*.f9?", "tree"},
         {"tree/A.F", "tree/sub/c.FOR", "tree/sub/deep/e.Ftn", "tree/z.fpp"}},
        {"./ in a glob stands for the folder given",
         "tree",
         {"-r", "--exclude", "./sub", "."},
         {"A.F", "b.f90", "units.f95", "z.fpp"}},
        {"--ignore-case",
         "",
         {"-r", "--ignore-case", "--exclude", "[a-c]*", "--exclude", "SUB", "tree"},
         {"tree/units.f95", "tree/z.fpp"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> arguments = c.arguments;
        arguments.insert(arguments.begin(), {"renumber", "--check", "--yes"});
        VornelProcess process(arguments, (folder.path() / c.directory).string(), true);
        const VornelResult result = process.Wait();
        EXPECT_EQ(ProgressPaths(result.err), c.expected);
        EXPECT_FALSE(Contains(result.err, "warning")) << result.err;
        EXPECT_FALSE(Contains(result.err, "./")) << result.err;
    }
    const VornelResult unused = RunVornel({"renumber", "--check", "-r", "--exclude", "./TESTING",
                                           "--include", "*.inc", "--exclude", "deep", "tree"},
                                          folder.path().string());
    EXPECT_TRUE(Contains(unused.err, "vornel: warning: --exclude './TESTING' matches nothing\n"))
        << unused.err;
    EXPECT_FALSE(Contains(unused.err, "'*.inc'")) << unused.err;
    EXPECT_FALSE(Contains(unused.err, "'deep'")) << unused.err;
}

// Inside a git work tree the ignore rules of its .gitignore files apply,
// from the top down, those above the folder given too; --no-ignore takes
// every file.
TEST_F(TreeTest, GitIgnoreRulesInsideAWorkTree) {
    fs::create_directory(folder.path() / "tree/.git");
    WriteFile(folder / "tree/.git/hooked.f", kFixed); // never a source
    WriteFile(folder / "tree/.gitignore", "# generated\n*.fpp\n/A.F\nunits.*\n/sub/deep/e.Ftn\n");
    WriteFile(folder / "tree/sub/.gitignore", "c.FOR\n");
    WriteFile(folder / "tree/sub/deep/.gitignore", "*.f08\n!d.f08\n");
    const struct {
        const char* name;
        std::vector<std::string> arguments;
        std::vector<std::string> expected;
    } cases[] = {
        {"the rules of every level", {"-r", "tree"}, {"tree/b.f90", "tree/sub/deep/d.f08"}},
        {"the rules above the folder given", {"-r", "tree/sub/deep"}, {"tree/sub/deep/d.f08"}},
        {"--no-ignore",
         {"-r", "--no-ignore", "tree"},
         {"tree/A.F", "tree/b.f90", "tree/sub/c.FOR", "tree/sub/deep/d.f08", "tree/sub/deep/e.Ftn",
          "tree/units.f95", "tree/z.fpp"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Walked(c.arguments), c.expected);
    }
    // git itself, where it is installed, leaves out the same files.
    if (std::system("git --version > /dev/null 2>&1") != 0)
        return;
    fs::remove_all(folder.path() / "tree/.git");
    const std::string tree = (folder.path() / "tree").string();
    ASSERT_EQ(std::system(("git init -q '" + tree + "'").c_str()), 0);
    const std::vector<std::string> taken = Walked({"-r", "tree"});
    for (const char* file :
         {"A.F", "b.f90", "sub/c.FOR", "sub/deep/d.f08", "sub/deep/e.Ftn", "units.f95", "z.fpp"}) {
        SCOPED_TRACE(file);
        const bool ignored_by_git =
            std::system(("git -C '" + tree + "' -c core.excludesFile=/dev/null check-ignore -q '" +
                         file + "'")
                            .c_str()) == 0;
        const bool left_out =
            std::find(taken.begin(), taken.end(), "tree/" + std::string(file)) == taken.end();
        EXPECT_EQ(left_out, ignored_by_git);
    }
}

} // namespace
} // namespace vornel::cli::test
