// An in-place renumbering over a tree of files, killed with SIGKILL at many
// points: after the kill every source must be untouched under its own name
// (perhaps with a ".old" copy beside it), or be under ".old" with its
// complete renumbered file under its own name.  The kill points are
// the steps of a traced run (every file operation counts, the renames above
// all) and a few moments picked at random on the clock.  The traced runs and
// the runs killed at one of their steps work on one job, so that the steps
// come in the same order every time; the runs killed on the clock work on
// one job per processor.
#include "tests/robustness/fortran_samples.h"
#include "tests/robustness/vornel_process.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace vornel::robustness {
namespace {

namespace fs = std::filesystem;

constexpr int kFolders = 4;
constexpr int kFilesPerFolder = 6;

struct SourceFile {
    fs::path path;
    std::string original;
    std::string renumbered;
};

class CrashSafety : public ::testing::Test {
protected:
    TempFolder root;
    const fs::path tree = root / "tree";
    const fs::path work = root / "work";
    std::vector<SourceFile> files;

    void SetUp() override {
        for (int f = 0; f < kFolders; ++f) {
            for (int i = 0; i < kFilesPerFolder; ++i) {
                const bool fixed = (f + i) % 2 == 0;
                const std::string name =
                    "p" + std::to_string(f) + "_" + std::to_string(i) + (fixed ? ".f" : ".f90");
                SourceFile file;
                file.path = tree / ("dir" + std::to_string(f)) / name;
                file.original = fixed ? FixedFormProgram(20 + 7 * i) : FreeFormProgram(20 + 7 * i);
                files.push_back(file);
            }
        }
        // The expected renumbered text of each file, from a run into a folder.
        const fs::path expected = root / "expected";
        fs::create_directories(expected);
        Lay();
        std::vector<std::string> arguments{"renumber", "--yes", "--dest", FolderArgument(expected)};
        for (const SourceFile& file : files) {
            arguments.push_back(file.path.string());
        }
        ProcessOptions options;
        options.working_directory = work;
        const ProcessResult result = RunVornel(arguments, options);
        ASSERT_EQ(result.exit_status, 0) << result.err;
        for (SourceFile& file : files) {
            file.renumbered = ReadFile(expected / file.path.filename()).value_or("");
            ASSERT_TRUE(file.renumbered != file.original) << "not renumbered: " << file.path;
        }
    }

    // A fresh copy of the tree and an empty current directory.
    void Lay() {
        fs::remove_all(tree);
        fs::remove_all(work);
        fs::create_directories(work);
        for (const SourceFile& file : files) {
            fs::create_directories(file.path.parent_path());
            WriteFile(file.path, file.original);
        }
    }

    enum class Jobs { one, four, per_processor };

    std::vector<std::string> InPlaceArguments(Jobs jobs) const {
        std::vector<std::string> arguments{"renumber", "--yes"};
        if (jobs != Jobs::per_processor) {
            arguments.insert(arguments.end(), {"--jobs", jobs == Jobs::one ? "1" : "4"});
        }
        for (const SourceFile& file : files) {
            arguments.push_back(file.path.string());
        }
        return arguments;
    }

    ProcessResult RunInPlace(const std::vector<std::string>& environment, Jobs jobs = Jobs::one,
                             double kill_after = -1) {
        ProcessOptions options;
        options.working_directory = work;
        options.environment = environment;
        options.kill_after_seconds = kill_after;
        return RunVornel(InPlaceArguments(jobs), options);
    }

    // Every source untouched, or under ".old" beside its complete renumbered file.
    void ExpectEverySourceSafe(const std::string& point) {
        std::string unsafe;
        for (const SourceFile& file : files) {
            fs::path old_path = file.path;
            old_path.replace_extension(".old");
            fs::path renumbered_path = file.path;
            renumbered_path.replace_extension(".f$$");
            const std::optional<std::string> under_name = ReadFile(file.path);
            const std::optional<std::string> old = ReadFile(old_path);
            // A kill between giving the source its ".old" name and moving the
            // renumbered file in leaves the source under both names.
            const bool untouched = under_name == file.original && (!old || old == file.original);
            const bool replaced = old == file.original && under_name == file.renumbered;
            if (untouched || replaced) {
                continue;
            }
            const std::optional<std::string> renumbered = ReadFile(renumbered_path);
            unsafe +=
                "\n  " + file.path.filename().string() + " " +
                (under_name ? (under_name == file.original     ? "holds the source"
                               : under_name == file.renumbered ? "holds the renumbered text"
                                                               : "holds other text")
                            : "is missing") +
                ", .old " +
                (old ? (old == file.original ? "holds the source" : "differs") : "is missing") +
                ", .f$$ " +
                (renumbered ? (renumbered == file.renumbered ? "complete" : "partial") : "missing");
        }
        EXPECT_TRUE(unsafe.empty()) << "killed " << point << ":" << unsafe;
    }

    // Nothing but the sources, their ".old" copies and the unit folders of a
    // split: no scratch file, no hidden work folder or temporary.
    void ExpectNothingElse(const fs::path& folder, const std::string& point) {
        std::string left;
        for (const auto& entry : fs::recursive_directory_iterator(folder)) {
            const std::string name = entry.path().filename().string();
            const std::string extension = entry.path().extension().string();
            if (name[0] == '.' || extension == ".f$$" || name.find(".vornel-") != std::string::npos)
                left += "\n  " + entry.path().string();
        }
        EXPECT_TRUE(left.empty()) << "left after " << point << ":" << left;
    }

    // The runs of `arguments` ended by `signal` after a spread of the steps
    // of `kind` of a whole run.
    std::vector<std::string> SignalPoints(const std::vector<std::string>& arguments,
                                          const std::string& signal, const std::string& kind) {
        Lay();
        const fs::path trace = root / "trace";
        fs::remove(trace);
        ProcessOptions options;
        options.working_directory = work;
        options.environment = FaultEnvironment("", trace);
        EXPECT_EQ(RunVornel(arguments, options).exit_status, 0);
        std::istringstream in(ReadFile(trace).value_or(""));
        int steps = 0;
        for (std::string line; std::getline(in, line);)
            steps += line.rfind(kind + "\t", 0) == 0;
        std::vector<std::string> points;
        for (int n = 1; n <= steps; n += std::max(1, steps / 12))
            points.push_back(signal + ":" + kind + ":" + std::to_string(n) + ":*");
        return points;
    }
};

// SIGTERM and SIGHUP end an in-place run as an interrupt does: each source
// old or new; the scratch files made ahead of their turns, and the current
// file's with its hidden temporary, gone.  On one job and on several.
TEST_F(CrashSafety, TerminatedInPlaceRunLeavesSourcesOldOrNewAndNothingElse) {
    for (const Jobs jobs : {Jobs::one, Jobs::four}) {
        const std::vector<std::string> arguments = InPlaceArguments(jobs);
        for (const auto& [signal, number] :
             {std::pair{"term", SIGTERM}, std::pair{"hup", SIGHUP}}) {
            for (const char* kind : {"rename", "write"}) {
                for (const std::string& point : SignalPoints(arguments, signal, kind)) {
                    Lay();
                    const ProcessResult result = RunInPlace(FaultEnvironment(point), jobs);
                    // Parallel runs take their steps in varying numbers: a
                    // run may end before its point.
                    ASSERT_TRUE(result.signal == number || result.exit_status == 0) << point << "\n"
                                                                                    << result.err;
                    ExpectEverySourceSafe("at " + point);
                    ExpectNothingElse(tree, point);
                    ExpectNothingElse(work, point);
                }
            }
        }
    }
}

// The same for a parallel split, and for a renumbering into a folder: the
// hidden folders of the files done ahead are gone with them.
TEST_F(CrashSafety, TerminatedParallelSplitOrCopyingRunLeavesNoWorkFolder) {
    const fs::path out = root / "out";
    std::vector<std::string> split{"split", "--yes", "--jobs", "4"};
    std::vector<std::string> copying{"renumber", "--yes",  "--jobs",
                                     "4",        "--dest", FolderArgument(out)};
    for (const SourceFile& file : files) {
        split.push_back(file.path.string());
        copying.push_back(file.path.string());
    }
    for (const auto& arguments : {split, copying}) {
        for (const auto& [signal, number] :
             {std::pair{"term", SIGTERM}, std::pair{"hup", SIGHUP}}) {
            fs::remove_all(out);
            fs::create_directories(out);
            for (const std::string& point : SignalPoints(arguments, signal, "mkdir")) {
                Lay();
                fs::remove_all(out);
                fs::create_directories(out);
                ProcessOptions options;
                options.working_directory = work;
                options.environment = FaultEnvironment(point);
                const ProcessResult result = RunVornel(arguments, options);
                ASSERT_TRUE(result.signal == number || result.exit_status == 0) << point << "\n"
                                                                                << result.err;
                for (const SourceFile& file : files)
                    EXPECT_EQ(ReadFile(file.path), file.original) << point;
                ExpectNothingElse(tree, arguments[0] + " " + point);
                ExpectNothingElse(out, arguments[0] + " " + point);
            }
        }
    }
}

TEST_F(CrashSafety, KilledInPlaceRunLeavesEverySourceSafe) {
    // Count the steps of a whole run.
    Lay();
    const fs::path trace = root / "trace";
    const ProcessResult clean = RunInPlace(FaultEnvironment("", trace));
    ASSERT_EQ(clean.exit_status, 0) << clean.err;
    std::istringstream in(ReadFile(trace).value_or(""));
    int steps = 0;
    int renames = 0;
    std::string line;
    while (std::getline(in, line)) {
        ++steps;
        renames += line.rfind("rename\t", 0) == 0;
    }
    // Per file: the finished scratch file takes its ".f$$" name, the source
    // gets its ".old" name, the renumbered file takes the source's name; and
    // once the new log takes its name.
    ASSERT_EQ(renames, 3 * static_cast<int>(files.size()) + 1);

    // Kill points: after each rename of a spread of files, and after steps
    // picked at random over the whole run.
    std::mt19937 random(20261220);
    std::vector<std::string> points;
    for (int r = 1; r <= renames; r += std::max(1, renames / 36)) {
        points.push_back("kill:rename:" + std::to_string(r) + ":*");
    }
    std::uniform_int_distribution<int> any_step(1, steps);
    while (points.size() < 56) {
        points.push_back("kill:any:" + std::to_string(any_step(random)) + ":*");
    }
    for (const std::string& point : points) {
        Lay();
        const ProcessResult result = RunInPlace(FaultEnvironment(point));
        ASSERT_EQ(result.signal, SIGKILL) << point << "\n" << result.err;
        ExpectEverySourceSafe("at " + point);
    }

    // Kills at random moments of a run, timed against the clean run.
    Lay();
    const auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(RunInPlace({}, Jobs::per_processor).exit_status, 0);
    const double duration =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::uniform_real_distribution<double> moment(0.0, duration);
    for (int k = 0; k < 8; ++k) {
        Lay();
        const double at = moment(random);
        RunInPlace({}, Jobs::per_processor, at);
        ExpectEverySourceSafe("after " + std::to_string(at) + " s");
    }
}

// Where hard links are refused the swap copies the source to ".old" before
// the renumbered file is renamed over it: killed at every rename and at any
// other step, every source is still whole under its name.
TEST_F(CrashSafety, FallbackSwapWithoutHardLinksLeavesEverySourceSafe) {
    std::vector<std::string> no_links = FaultEnvironment("");
    no_links.push_back("VORNEL_FAULT_NO_LINKS=1");
    Lay();
    const ProcessResult clean = RunInPlace(no_links);
    ASSERT_EQ(clean.exit_status, 0) << clean.err;
    ExpectEverySourceSafe("never");
    for (const SourceFile& file : files) {
        ASSERT_EQ(ReadFile(file.path), file.renumbered) << file.path;
    }

    const fs::path trace = root / "trace";
    Lay();
    std::vector<std::string> traced = FaultEnvironment("", trace);
    traced.push_back("VORNEL_FAULT_NO_LINKS=1");
    ASSERT_EQ(RunInPlace(traced).exit_status, 0);
    std::istringstream in(ReadFile(trace).value_or(""));
    int steps = 0;
    int renames = 0;
    for (std::string line; std::getline(in, line);) {
        ++steps;
        renames += line.rfind("rename\t", 0) == 0;
    }
    std::mt19937 random(20261221);
    std::vector<std::string> points;
    for (int r = 1; r <= renames; ++r) {
        points.push_back("kill:rename:" + std::to_string(r) + ":*");
    }
    std::uniform_int_distribution<int> any_step(1, steps);
    while (points.size() < static_cast<std::size_t>(renames) + 24) {
        points.push_back("kill:any:" + std::to_string(any_step(random)) + ":*");
    }
    for (const std::string& point : points) {
        Lay();
        std::vector<std::string> environment = FaultEnvironment(point);
        environment.push_back("VORNEL_FAULT_NO_LINKS=1");
        const ProcessResult result = RunInPlace(environment);
        ASSERT_EQ(result.signal, SIGKILL) << point << "\n" << result.err;
        ExpectEverySourceSafe("without hard links at " + point);
    }
}

} // namespace
} // namespace vornel::robustness
