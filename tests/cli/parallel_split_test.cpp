// Splitting with several jobs at once gives what a run on one job gives: the
// same messages in the same order, the same unit files and logs byte for
// byte (numbered names going on from file to file), the same report and exit
// status; and a run stopped after a file leaves nothing of the later files.
#include "support/files.h"
#include "support/temp_folder.h"
#include "tests/cli/file_trees.h"
#include "tests/cli/vornel_process.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace fs = std::filesystem;
using vornel::cli::test::Differences;
using vornel::cli::test::RunVornel;
using vornel::cli::test::Tree;
using vornel::cli::test::VornelProcess;
using vornel::cli::test::VornelResult;
namespace support = vornel::test_support;

namespace {

std::string Subroutine(const std::string& name) {
    return "      SUBROUTINE " + name + "\n      PRINT *, '" + name + "'\n\tX = 1\n      END\n";
}

// File i: subroutines Si1 and Si2, every third one after a main program
// without a PROGRAM statement, whose file gets a numbered name.
std::string Source(int i) {
    const std::string n = std::to_string(i);
    std::string text;
    if (i % 3 == 0)
        text += "      PRINT *, 'MAIN " + n + "'\n      CALL S" + n + "1\n      END\n";
    return text + Subroutine("S" + n + "1") + Subroutine("S" + n + "2");
}

// Named relative to `root`: twelve plain sources; one with a unit defined
// twice; one missing; one named twice; one whose unit X replaces, in out/q/,
// a later source of the list; and in out/a4/, a link at a unit's name that
// leads to an earlier unit of the same file.
struct Sources {
    explicit Sources(const fs::path& root) {
        fs::create_directories(root / "src");
        fs::create_directories(root / "out" / "q");
        fs::create_directories(root / "out" / "a4");
        for (int i = 0; i < 12; ++i) {
            const std::string file = "src/a" + std::to_string(i) + ".f";
            support::write_file(root / file, Source(i));
            list.push_back(file);
        }
        support::write_file(root / "src" / "d.f", Subroutine("DUP") + Subroutine("DUP"));
        support::write_file(root / "src" / "q.f", Subroutine("X"));
        support::write_file(root / "out" / "q" / "X.f", Subroutine("Y") + Subroutine("Z"));
        fs::create_symlink("S41.f", root / "out" / "a4" / "S42.f");
        list.insert(list.begin() + 3, "src/d.f");
        list.insert(list.begin() + 5, "src/missing.f");
        list.insert(list.begin() + 7, "src/q.f");
        list.insert(list.begin() + 9, "out/q/X.f");
        list.push_back(list[1]);
    }
    std::vector<std::string> list;
};

std::vector<std::string> Arguments(std::vector<std::string> options,
                                   const std::vector<std::string>& files) {
    options.push_back("--");
    options.insert(options.end(), files.begin(), files.end());
    return options;
}

TEST(ParallelSplit, SeveralJobsGiveWhatOneJobGives) {
    const struct {
        const char* name;
        std::vector<std::string> options;
        const char* numbered_unit; // shows that the numbered names count per unit folder
        int runs;                  // the second one into the unit folders of the first
    } cases[] = {
        {"into a destination, with a report",
         {"split", "--yes", "--dest", "out", "--report-json", "report.json"},
         "out/a3/main0001.f",
         1},
        {"beside the sources", {"split", "--yes"}, "src/a6/main0001.f", 1},
        {"into the unit folders of an earlier run",
         {"split", "--yes", "--dest", "out"},
         "out/a3/main0001.f",
         2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::map<std::string, std::string> trees[2];
        VornelResult results[2];
        const char* jobs[2] = {"1", "4"};
        for (int k = 0; k < 2; ++k) {
            support::TempFolder folder("vornel-parallel-split-");
            Sources sources(folder.path());
            std::vector<std::string> options = c.options;
            options.insert(options.begin() + 1, {"--jobs", jobs[k]});
            for (int run = 0; run < c.runs; ++run)
                results[k] = RunVornel(Arguments(options, sources.list), folder.path().string());
            trees[k] = Tree(folder.path());
        }
        EXPECT_EQ(results[1].exit_code, results[0].exit_code);
        EXPECT_EQ(results[1].out, results[0].out);
        EXPECT_EQ(results[1].err, results[0].err);
        EXPECT_EQ(Differences(trees[0], trees[1]), "");
        EXPECT_NE(results[0].err.find("is not found ***\n"), std::string::npos) << results[0].err;
        EXPECT_NE(results[0].err.find("Error on 2 files"), std::string::npos) << results[0].err;
        EXPECT_EQ(trees[0].count(c.numbered_unit), 1u);
    }
}

TEST(ParallelSplit, AStoppedRunLeavesNothingOfTheLaterFiles) {
    support::TempFolder folder("vornel-parallel-split-");
    Sources sources(folder.path());
    const std::map<std::string, std::string> before = Tree(folder.path());
    // The missing file asks on the terminal whether to go on; Cancel ends the
    // run there, while later files were being split ahead.
    VornelProcess run(Arguments({"split", "--jobs", "4", "--dest", "out"}, sources.list),
                      folder.path().string(), true);
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(run.Answer("[O]K / [C]ancel (Enter: OK)? ", "c\n"))
        << "no question about missing.f";
    const VornelResult result = run.Wait();
    EXPECT_EQ(result.exit_code, 3) << result.err;

    // The unit folders of the five files before it, and nothing else new.
    std::set<std::string> added;
    for (const auto& [name, bytes] : Tree(folder.path())) {
        if (before.count(name) == 0 || before.at(name) != bytes)
            added.insert(name.substr(0, name.find('/', 4)));
    }
    EXPECT_EQ(added, (std::set<std::string>{"out/a0", "out/a1", "out/a2", "out/a3", "out/d"}));
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder.path()))
        EXPECT_NE(entry.path().filename().string()[0], '.') << entry.path();
}

// A file the split refuses gets no unit folder: missing, a FIFO, text that
// is not single-byte; a link at the unit folder's name is not written
// through.  The same on one job and on several.
TEST(ParallelSplit, RefusedFilesGetNoUnitFolder) {
    for (const char* jobs : {"1", "4"}) {
        SCOPED_TRACE(jobs);
        support::TempFolder folder("vornel-split-");
        const fs::path root = folder.path();
        support::write_file(root / "good.f90", "program good\nend program good\n");
        support::write_file(root / "lib.f90", "program lib\nend program lib\n");
        support::write_file(root / "u16.f90", std::string("\xff\xfep\0r\0\n\0", 8));
        fs::create_directory(root / "other");
        fs::create_directory_symlink("other", root / "lib");
        ASSERT_EQ(mkfifo((root / "fifo.f").c_str(), 0600), 0);
        const VornelResult result = RunVornel({"split", "--yes", "--jobs", jobs, "typo.f", "fifo.f",
                                               "u16.f90", "lib.f90", "good.f90"},
                                              root.string());
        EXPECT_EQ(result.exit_code, 3) << result.err;
        EXPECT_NE(result.err.find("Unit folder is a symbolic link"), std::string::npos)
            << result.err;
        for (const char* absent : {"typo", "fifo", "u16"})
            EXPECT_FALSE(fs::exists(fs::symlink_status(root / absent))) << absent;
        EXPECT_TRUE(fs::is_symlink(root / "lib"));
        EXPECT_TRUE(fs::is_empty(root / "other"));
        EXPECT_TRUE(fs::exists(root / "good" / "good.f90"));
    }
}

} // namespace
