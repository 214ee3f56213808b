// Renumbering with several jobs at once gives what a run on one job gives:
// the same messages in the same order, the same log byte for byte, the same
// files, the same exit status; and a run stopped after a file leaves the
// later files as they were, with nothing of ours left behind.
#include "support/files.h"
#include "support/fortran_compiler.h"
#include "support/temp_folder.h"
#include "tests/cli/file_trees.h"
#include "tests/cli/vornel_process.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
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

std::string Program(int first_label, bool duplicate) {
    std::string text;
    text += "      PROGRAM P\n";
    text += "      I = 0\n";
    text += "      GO TO " + std::to_string(first_label) + "\n";
    text += std::to_string(first_label) + "    I = I + 1\n";
    text += "      IF (I .LT. 3) GO TO " + std::to_string(first_label) + "\n";
    if (duplicate)
        text += std::to_string(first_label) + "    CONTINUE\n";
    text += "      WRITE (6, 900) I\n";
    text += "  900 FORMAT (I5)\n";
    text += "      END\n";
    return text;
}

// A tree of sources (named relative to it): plain files, one refused for a duplicate label, one
// named twice in the list, and one that is the output of an earlier file.
struct Sources {
    explicit Sources(const fs::path& root) : root(root) {
        fs::create_directories(root / "src" / "sub");
        fs::create_directories(root / "out");
        for (int i = 0; i < 12; ++i) {
            const std::string file = "src/p" + std::to_string(i) + ".f";
            support::write_file(root / file, Program(10 + i, i == 5));
            list.push_back(file);
        }
        support::write_file(root / "src" / "sub" / "p3.f", Program(70, false));
        list.push_back("src/sub/p3.f");
        list.push_back(list[2]);
    }
    fs::path root;
    std::vector<std::string> list;
};

std::vector<std::string> Arguments(std::vector<std::string> options,
                                   const std::vector<std::string>& files) {
    options.push_back("--");
    options.insert(options.end(), files.begin(), files.end());
    return options;
}

// A run on one job and one on `jobs`, each in a fresh folder that `prepare`
// fills, giving the list of sources; `options` are the command and its
// options.
struct RunsOnOneAndMoreJobs {
    VornelResult results[2];
    std::map<std::string, std::string> trees[2];
};
RunsOnOneAndMoreJobs
RunOnOneAndMoreJobs(const std::vector<std::string>& options, const char* jobs,
                    const std::function<std::vector<std::string>(const fs::path&)>& prepare) {
    RunsOnOneAndMoreJobs runs;
    const char* counts[2] = {"1", jobs};
    for (int k = 0; k < 2; ++k) {
        support::TempFolder folder("vornel-parallel-");
        std::vector<std::string> with_jobs = options;
        with_jobs.insert(with_jobs.begin() + 1, {"--jobs", counts[k]});
        runs.results[k] =
            RunVornel(Arguments(with_jobs, prepare(folder.path())), folder.path().string());
        runs.trees[k] = Tree(folder.path());
    }
    return runs;
}

// What a user or a script sees is what the run on one job gives.
void ExpectTheSame(const RunsOnOneAndMoreJobs& runs) {
    EXPECT_EQ(runs.results[1].exit_code, runs.results[0].exit_code);
    EXPECT_EQ(runs.results[1].out, runs.results[0].out);
    EXPECT_EQ(runs.results[1].err, runs.results[0].err);
    EXPECT_EQ(Differences(runs.trees[0], runs.trees[1]), "");
}

std::vector<std::string> PrepareSources(const fs::path& root) {
    return Sources(root).list;
}

struct Case {
    const char* name;
    std::vector<std::string> options;
    std::string also_shown = {}; // a text that the run on one job shows too
};

// A compiler script in `folder` that runs `case_arms` on the file it is
// given (its last argument, $last), then compiles with gfortran.
std::string WriteCompilerAroundGfortran(const fs::path& folder, const std::string& case_arms) {
    const fs::path script = folder / "fc";
    support::write_file(script, "#!/bin/sh\n"
                                "for last in \"$@\"; do :; done\n"
                                "case \"$last\" in " +
                                    case_arms +
                                    " esac\n"
                                    "exec '" +
                                    support::gfortran_path() + "' \"$@\"\n");
    fs::permissions(script, fs::perms::owner_all);
    return script.string();
}

// A compiler that compiles with gfortran, but changes the renumbered copy of
// p7.f first: that file fails its verification among files that pass.
std::string WriteCompilerThatChangesP7(const fs::path& folder) {
    return WriteCompilerAroundGfortran(folder, "*/2/p7.f) sed -i 's/I + 1/I + 2/' \"$last\";;");
}

TEST(ParallelRuns, SeveralJobsGiveWhatOneJobGives) {
    // One compiler for both runs, so that its name in the logs is the same.
    support::TempFolder compiler_folder("vornel-parallel-fc-");
    const std::string changing_compiler = WriteCompilerThatChangesP7(compiler_folder.path());
    const std::vector<Case> cases = {
        {"into a destination", {"renumber", "--yes", "--dest", "out"}},
        {"in place", {"renumber", "--yes"}},
        {"per unit, from 1 by 1",
         {"renumber", "--yes", "--per-unit", "--start", "1", "--increment", "1", "--dest", "out"}},
        {"destination that holds a later source", {"renumber", "--yes", "--dest", "src/sub"}},
        {"diff", {"renumber", "--yes", "--diff"}},
        {"in place, verified with the compiler", {"renumber", "--yes", "--verify"}},
        {"verified, one file failing",
         {"renumber", "--yes", "--verify", "--compiler", changing_compiler},
         "<<p7.f>>\nVerification failed"},
        {"into a destination, verified, one file failing",
         {"renumber", "--yes", "--verify", "--compiler", changing_compiler, "--dest", "out"},
         "<<p7.f>>\nVerification failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RunsOnOneAndMoreJobs runs = RunOnOneAndMoreJobs(c.options, "4", PrepareSources);
        ExpectTheSame(runs);
        const std::string& err = runs.results[0].err;
        EXPECT_NE(err.find("Error on "), std::string::npos) << err;
        EXPECT_NE(err.find(c.also_shown), std::string::npos) << err;
    }
}

// A source that the file before it replaces, its folder spelled otherwise
// than the destination: it is renumbered as the earlier turn left it, not
// ahead of it.
TEST(ParallelRuns, ASourceWrittenByAnEarlierFileUnderAnotherSpellingWaitsForIt) {
    const RunsOnOneAndMoreJobs runs = RunOnOneAndMoreJobs(
        {"renumber", "--yes", "--dest", "./src//sub/"}, "4", [](const fs::path& root) {
            const std::vector<std::string> all = Sources(root).list;
            return std::vector<std::string>{all[3], all[12]};
        });
    ExpectTheSame(runs);
}

// Output names in the destination that lead to their sources (a hard link,
// a symbolic link) fail those files as on one job.
TEST(ParallelRuns, OutputNamesThatAreTheirSourcesFailAsOnOneJob) {
    const RunsOnOneAndMoreJobs runs =
        RunOnOneAndMoreJobs({"renumber", "--yes", "--dest", "out"}, "4", [](const fs::path& root) {
            Sources sources(root);
            fs::create_hard_link(root / "src" / "p4.f", root / "out" / "p4.f");
            fs::create_symlink(fs::path("..") / "src" / "p6.f", root / "out" / "p6.f");
            return sources.list;
        });
    ExpectTheSame(runs);
    EXPECT_NE(runs.results[0].err.find("<<p4.f>>"), std::string::npos) << runs.results[0].err;
}

// Output names that hold what a run never replaces (a FIFO, a folder) fail
// those files as on one job: the files renumbered ahead are not moved over
// them, and the logs tell the same.
TEST(ParallelRuns, OutputNamesThatHoldNoFileFailAsOnOneJob) {
    const RunsOnOneAndMoreJobs runs =
        RunOnOneAndMoreJobs({"renumber", "--yes", "--dest", "out"}, "4", [](const fs::path& root) {
            Sources sources(root);
            EXPECT_EQ(mkfifo((root / "out" / "p3.f").c_str(), 0644), 0);
            fs::create_directory(root / "out" / "p4.f");
            return sources.list;
        });
    ExpectTheSame(runs);
    const VornelResult(&results)[2] = runs.results;
    EXPECT_EQ(runs.trees[1].at("out/p3.f"), "(not a regular file)");
    EXPECT_NE(results[0].err.find("<<p4.f>>\nDesination file cannot be created."),
              std::string::npos)
        << results[0].err;
}

// What the destination "out" holds after a run that is cancelled at its
// first question (the one file of the list with an undefined label).
std::set<std::string> EntriesAfterCancelling(const fs::path& root,
                                             const std::vector<std::string>& arguments) {
    VornelProcess run(arguments, root.string(), true);
    EXPECT_TRUE(run.started());
    EXPECT_TRUE(run.Answer("[O]K / [C]ancel (Enter: OK)? ", "c\n")) << "no question";
    EXPECT_EQ(run.Wait().exit_code, 3);
    std::set<std::string> entries;
    for (const fs::directory_entry& entry : fs::directory_iterator(root / "out"))
        entries.insert(entry.path().filename().string());
    return entries;
}

// A run into a destination, cancelled while later files were renumbered
// ahead: the destination holds the outputs of the files before and the log,
// and nothing of the run's own.
TEST(ParallelRuns, ACancelledRunIntoADestinationLeavesOnlyTheEarlierOutputs) {
    support::TempFolder folder("vornel-parallel-");
    Sources sources(folder.path());
    EXPECT_EQ(
        EntriesAfterCancelling(
            folder.path(), Arguments({"renumber", "--jobs", "4", "--dest", "out"}, sources.list)),
        (std::set<std::string>{"$_ERROR_$.log", "p0.f", "p1.f", "p2.f", "p3.f", "p4.f"}));
}

// A list long enough that each task of a worker renumbers several files:
// the run gives what one job gives, and a run cancelled in the middle of a
// task leaves only the outputs of the files before.
TEST(ParallelRuns, TasksOfSeveralFilesActInListOrder) {
    const auto make_sources = [](const fs::path& root) {
        fs::create_directories(root / "src");
        fs::create_directories(root / "out");
        std::vector<std::string> list;
        for (int i = 0; i < 70; ++i) {
            const std::string file = "src/m" + std::to_string(i) + ".f";
            support::write_file(root / file, Program(10 + i, i == 29));
            list.push_back(file);
        }
        return list;
    };
    ExpectTheSame(RunOnOneAndMoreJobs({"renumber", "--yes", "--dest", "out"}, "2", make_sources));

    support::TempFolder folder("vornel-parallel-");
    const std::vector<std::string> list = make_sources(folder.path());
    std::set<std::string> expected = {"$_ERROR_$.log"};
    for (int i = 0; i < 29; ++i)
        expected.insert("m" + std::to_string(i) + ".f");
    EXPECT_EQ(EntriesAfterCancelling(folder.path(),
                                     Arguments({"renumber", "--jobs", "2", "--dest", "out"}, list)),
              expected);
}

// A file that includes a file of its folder, which an earlier file of the
// list replaces at its turn: the included text is read as that turn left it,
// with one job and with several.  (Its labels refuse the file.)
TEST(ParallelRuns, IncludedTextIsReadAsEarlierTurnsLeftIt) {
    std::map<std::string, std::string> trees[2];
    VornelResult results[2];
    const char* jobs[2] = {"1", "4"};
    for (int k = 0; k < 2; ++k) {
        support::TempFolder folder("vornel-parallel-");
        fs::create_directories(folder.path() / "src");
        support::write_file(folder.path() / "src" / "inc.f", "      SUBROUTINE S\n"
                                                             "   10 CONTINUE\n"
                                                             "      GO TO 10\n"
                                                             "      END\n");
        support::write_file(folder.path() / "src" / "main.f", "      PROGRAM M\n"
                                                              "   20 CALL S\n"
                                                              "      END\n"
                                                              "      INCLUDE 'inc.f'\n");
        results[k] =
            RunVornel({"renumber", "--yes", "--jobs", jobs[k], "--", "src/inc.f", "src/main.f"},
                      folder.path().string());
        trees[k] = Tree(folder.path());
    }
    EXPECT_EQ(results[0].exit_code, 3) << results[0].err;
    EXPECT_NE(results[0].err.find("included text defines label 100: inc.f line 2"),
              std::string::npos)
        << results[0].err;
    EXPECT_EQ(results[1].exit_code, results[0].exit_code);
    EXPECT_EQ(results[1].err, results[0].err);
    EXPECT_EQ(Differences(trees[0], trees[1]), "");
    EXPECT_EQ(trees[1].count("src/main.old"), 0u) << "main.f was replaced";
}

// The files after p5.f verify with a compiler that hangs.
std::string WriteCompilerThatHangsAfterP5(const fs::path& folder) {
    return WriteCompilerAroundGfortran(folder, "*/p[6-9].f|*/p1[0-9].f|*/sub/*) exec sleep 1000;;");
}

TEST(ParallelRuns, AnInterruptedRunLeavesTheLaterFilesAsTheyWere) {
    support::TempFolder compiler_folder("vornel-parallel-fc-");
    const Case cases[] = {
        {"renumbered", {}},
        // The compilers still running for later files are stopped, not
        // waited for until their time limit.
        {"verified",
         {"--verify", "--verify-timeout", "60", "--compiler",
          WriteCompilerThatHangsAfterP5(compiler_folder.path())}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        support::TempFolder folder("vornel-parallel-");
        Sources sources(folder.path());
        const std::map<std::string, std::string> before = Tree(folder.path());
        // The file refused for its duplicate label asks on the terminal whether
        // to go on; Cancel ends the run there, while later files were being
        // renumbered ahead.
        std::vector<std::string> options = {"renumber", "--jobs", "4"};
        options.insert(options.end(), c.options.begin(), c.options.end());
        const auto start = std::chrono::steady_clock::now();
        VornelProcess run(Arguments(options, sources.list), folder.path().string(), true);
        ASSERT_TRUE(run.started());
        ASSERT_TRUE(run.Answer("[O]K / [C]ancel (Enter: OK)? ", "c\n")) << "no question about p5.f";
        const VornelResult result = run.Wait();
        EXPECT_EQ(result.exit_code, 3) << result.err;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));

        const std::map<std::string, std::string> after = Tree(folder.path());
        for (int i = 0; i < 12; ++i) {
            const std::string name = "src/p" + std::to_string(i) + ".f";
            SCOPED_TRACE(name);
            if (i < 5) {
                EXPECT_NE(after.at(name), before.at(name));
                EXPECT_EQ(after.count(name.substr(0, name.size() - 2) + ".old"), 1u);
            } else {
                EXPECT_EQ(after.at(name), before.at(name));
                EXPECT_EQ(after.count(name.substr(0, name.size() - 2) + ".old"), 0u);
            }
        }
        // Nothing but the sources, the previous versions and the log.
        for (const auto& [name, bytes] : after) {
            const bool ours = name.size() > 4 && name.substr(name.size() - 4) == ".old";
            EXPECT_TRUE(before.count(name) == 1 || ours || name == "$_ERROR_$.log") << name;
        }
    }
}

} // namespace
