// Several runs at once in one working folder share its "$_ERROR_$.log": each
// keeps every line it writes, each job's lines stay together, and a run
// alone starts the log afresh.
#include "platform/shared_log.h"
#include "support/fortran_compiler.h"
#include "support/process.h"
#include "tests/robustness/fortran_samples.h"
#include "tests/robustness/vornel_process.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace vornel::robustness {
namespace {

namespace fs = std::filesystem;

constexpr double kHangLimit = 60; // seconds; a run that takes longer hangs
constexpr int kRuns = 4;
constexpr const char* kLogName = "$_ERROR_$.log";
constexpr const char* kSectionStart = "\n============ Renumbering ";

// The log cut before each job's header line: one piece per job.
std::vector<std::string> Sections(const std::string& log) {
    std::vector<std::string> sections;
    std::size_t start = 0;
    while (start < log.size()) {
        std::size_t next = log.find(kSectionStart, start + 1);
        if (next == std::string::npos)
            next = log.size();
        sections.push_back(log.substr(start, next - start));
        start = next;
    }
    return sections;
}

// The source path a section names; empty for text that is no job's section.
std::string SourceOf(const std::string& section) {
    if (section.compare(0, std::string(kSectionStart).size(), kSectionStart) != 0)
        return "";
    const std::size_t from = std::string(kSectionStart).size();
    const std::size_t end = section.find(" ==========\n", from);
    return end == std::string::npos ? "" : section.substr(from, end - from);
}

struct SharedLogCase {
    const char* name;
    std::vector<std::string> options;
    bool needs_compiler;
    int files_per_run;
    int trials;
};

void PrintTo(const SharedLogCase& runs, std::ostream* out) {
    *out << runs.name;
}

class ConcurrentRuns : public ::testing::TestWithParam<SharedLogCase> {
protected:
    TempFolder root;
    const fs::path work = root / "work";

    fs::path Source(int run, int file) const {
        return root / ("run" + std::to_string(run)) / ("prog" + std::to_string(file) + ".f");
    }

    // Fresh sources: each file of a run a different program, big enough for
    // the runs to overlap.
    void WriteSources() const {
        for (int run = 0; run < kRuns; ++run) {
            fs::remove_all(Source(run, 0).parent_path());
            fs::create_directories(Source(run, 0).parent_path());
            for (int file = 0; file < FilesOfRun(run); ++file)
                WriteFile(Source(run, file), FixedFormProgram(40 + 7 * (file % 8) + run));
        }
    }

    std::vector<std::string> Arguments(int run) const {
        std::vector<std::string> arguments{"renumber", "--yes",   "--max-labels",
                                           "100000",   "--start", std::to_string(100 + run)};
        arguments.insert(arguments.end(), GetParam().options.begin(), GetParam().options.end());
        for (int file = 0; file < FilesOfRun(run); ++file)
            arguments.push_back(Source(run, file).string());
        return arguments;
    }

    ProcessResult Run(int run, const fs::path& folder) const {
        ProcessOptions options;
        options.working_directory = folder;
        options.kill_after_seconds = kHangLimit;
        return RunVornel(Arguments(run), options);
    }

    // Each job's section as its run alone writes it, by source path, and
    // each run's sources in the order of their sections.
    struct Expected {
        std::map<std::string, std::string> sections;
        std::vector<std::vector<std::string>> order;
    };
    Expected ExpectedSections() {
        Expected expected;
        expected.order.resize(kRuns);
        for (int run = 0; run < kRuns; ++run) {
            const std::vector<std::string> sections = Sections(LogOfRunAlone(run));
            EXPECT_EQ(sections.size(), std::size_t(FilesOfRun(run)));
            for (const std::string& section : sections) {
                EXPECT_FALSE(SourceOf(section).empty()) << section;
                expected.order[run].push_back(SourceOf(section));
                expected.sections[SourceOf(section)] = section;
            }
        }
        return expected;
    }

    // Every job's section whole and once in the log, each run's in its order.
    void ExpectEverySectionOnce(const std::string& log, const Expected& expected) {
        std::map<std::string, int> seen;
        std::vector<std::vector<std::string>> found(kRuns);
        for (const std::string& section : Sections(log)) {
            const std::string source = SourceOf(section);
            const auto known = expected.sections.find(source);
            ASSERT_NE(known, expected.sections.end()) << "not a whole job's section:\n" << section;
            EXPECT_EQ(section, known->second) << "the section of " << source << " is cut";
            ++seen[source];
            for (int run = 0; run < kRuns; ++run) {
                if (fs::path(source).parent_path() == Source(run, 0).parent_path())
                    found[run].push_back(source);
            }
        }
        for (const auto& [source, section] : expected.sections)
            EXPECT_EQ(seen[source], 1) << source;
        EXPECT_EQ(found, expected.order) << "a run's sections are out of their order";
    }

    int FilesOfRun(int run) const {
        return GetParam().files_per_run + (run == 0 ? extra_files_of_first_run : 0);
    }

    int extra_files_of_first_run = 0;

    // The log a run writes alone in a working folder of its own.
    std::string LogOfRunAlone(int run) {
        const fs::path folder = root / ("alone" + std::to_string(run));
        fs::create_directories(folder);
        const ProcessResult result = Run(run, folder);
        EXPECT_EQ(result.exit_status, 0) << result.err;
        return ReadFile(folder / kLogName).value_or("");
    }
};

TEST_P(ConcurrentRuns, ConcurrentRunsKeepEveryJobsSectionWholeAndOnce) {
    if (GetParam().needs_compiler && test_support::gfortran_path().empty())
        GTEST_SKIP() << "gfortran is not installed";
    WriteSources();
    const Expected expected = ExpectedSections();

    for (int trial = 0; trial < GetParam().trials; ++trial) {
        SCOPED_TRACE(trial);
        WriteSources();
        fs::remove_all(work);
        fs::create_directories(work);
        // An earlier run's log, started afresh by a run that has the log
        // open all the while (so that every one of these runs, however
        // short, meets another one using it) and writes nothing itself.
        WriteFile(work / kLogName, "an earlier run's log\n");
        platform::SharedLog holder;
        ASSERT_EQ(holder.open((work / kLogName).string()), platform::SharedLog::Opened::fresh);
        std::vector<ProcessResult> results(kRuns);
        std::vector<std::thread> runs;
        for (int run = 0; run < kRuns; ++run)
            runs.emplace_back([&, run] { results[run] = Run(run, work); });
        for (std::thread& run : runs)
            run.join();
        holder.close();
        for (const ProcessResult& result : results)
            EXPECT_EQ(result.exit_status, 0) << result.err;
        ExpectEverySectionOnce(ReadFile(work / kLogName).value_or(""), expected);
    }

    // Alone again, a run starts the log afresh.
    WriteSources();
    const ProcessResult alone = Run(0, work);
    EXPECT_EQ(alone.exit_status, 0) << alone.err;
    std::string run_alone;
    for (const std::string& source : expected.order[0])
        run_alone += expected.sections.at(source);
    EXPECT_EQ(ReadFile(work / kLogName), run_alone);
}

// No test process holds the log here: the first run, stopped with its log
// open, is the run the others meet.
TEST_P(ConcurrentRuns, RunsStartedWhileAnotherIsStoppedContinueItsLog) {
    if (GetParam().needs_compiler)
        GTEST_SKIP() << "the cases without a compiler cover this";
    extra_files_of_first_run = 300; // long enough to be stopped midway
    WriteSources();
    const Expected expected = ExpectedSections();
    WriteSources();
    fs::create_directories(work);
    WriteFile(work / kLogName, "an earlier run's log\n");

    test_support::ProcessOptions options;
    options.working_folder = work;
    options.kill_after = std::chrono::seconds(60);
    test_support::Process first(test_support::vornel_command(Arguments(0)), options);
    ASSERT_TRUE(first.started());
    bool started = false;
    for (int attempt = 0; attempt < 5000 && !started; ++attempt) {
        started = ReadFile(work / kLogName).value_or("").find(kSectionStart) != std::string::npos;
        if (!started)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(started) << "the first run wrote no section";
    first.send_signal(SIGSTOP);
    const std::size_t sections_so_far = Sections(ReadFile(work / kLogName).value_or("")).size();
    ASSERT_LT(sections_so_far, std::size_t(FilesOfRun(0))) << "the first run ended too soon";

    std::vector<ProcessResult> results(kRuns);
    std::vector<std::thread> runs;
    for (int run = 1; run < kRuns; ++run)
        runs.emplace_back([&, run] { results[run] = Run(run, work); });
    // The others may wait for a section the first run was writing.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    first.send_signal(SIGCONT);
    for (std::thread& run : runs)
        run.join();
    results[0] = first.wait();
    for (const ProcessResult& result : results)
        EXPECT_EQ(result.exit_status, 0) << result.err;
    ExpectEverySectionOnce(ReadFile(work / kLogName).value_or(""), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, ConcurrentRuns,
    ::testing::Values(SharedLogCase{"OneJobEach", {"--jobs", "1"}, false, 6, 4},
                      SharedLogCase{"ParallelJobs", {"--jobs", "4"}, false, 6, 4},
                      SharedLogCase{"Verified", {"--jobs", "1", "--verify"}, true, 3, 2}),
    [](const ::testing::TestParamInfo<SharedLogCase>& info) { return info.param.name; });

} // namespace
} // namespace vornel::robustness
