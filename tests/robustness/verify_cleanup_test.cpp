// `--verify` with a compiler that misbehaves: one that prints without end,
// and one that starts background children (one of them in a session of its
// own) and then hangs.  Whether the run ends by itself, by SIGTERM, by a
// second Ctrl-C or by SIGKILL, no compiler process of the run is left
// running, no temporary folder stays (but after SIGKILL, which leaves no
// chance), and the source is whole under its name.
#include "support/process.h"
#include "tests/robustness/fortran_samples.h"
#include "tests/robustness/vornel_process.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace vornel::robustness {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

// A process that still runs (a zombie has ended).
bool Running(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) {
        return false;
    }
    const std::size_t close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z';
}

class VerifyCleanup : public ::testing::Test {
protected:
    TempFolder root;
    const fs::path src = root / "src";
    const fs::path temp = root / "tmp"; // TMPDIR of the run
    const fs::path pids = root / "pids";
    const fs::path compiler = root / "fake-fc";
    const std::string program = FixedFormProgram(2);

    void SetUp() override {
        fs::create_directories(src);
        fs::create_directories(temp);
        for (const fs::path& source : Sources(kMostJobs))
            WriteFile(source, program);
    }

    static constexpr int kMostJobs = 4;

    // prog.f, then prog1.f, prog2.f...: one source per job.
    std::vector<fs::path> Sources(int jobs) const {
        std::vector<fs::path> sources{src / "prog.f"};
        for (int i = 1; i < jobs; ++i)
            sources.push_back(src / ("prog" + std::to_string(i) + ".f"));
        return sources;
    }

    void ExpectSourcesAsTheyWere(int jobs) const {
        for (const fs::path& source : Sources(jobs))
            EXPECT_EQ(ReadFile(source), program) << source;
    }

    void WriteCompiler(const std::string& body) {
        WriteFile(compiler, "#!/bin/sh\n" + body);
        fs::permissions(compiler, fs::perms::owner_all);
    }

    // A compiler that records its pid and those of two background children,
    // one of them in a session of its own, and then hangs.
    void WriteHangingCompiler() {
        WriteCompiler("echo $$ >> '" + pids.string() +
                      "'\n"
                      "sleep 1000 & echo $! >> '" +
                      pids.string() +
                      "'\n"
                      "setsid sh -c 'echo $$ >> \"" +
                      pids.string() +
                      "\"; exec sleep 1000' &\n"
                      "exec sleep 1000\n");
    }

    test_support::ProcessOptions Options() const {
        test_support::ProcessOptions options;
        options.working_folder = root.path();
        options.environment = {"TMPDIR=" + temp.string()};
        options.kill_after = std::chrono::seconds(60);
        return options;
    }

    // prog.f alone on the default number of jobs; given jobs, that many
    // sources on that many jobs, each compiled on a worker of its own.
    std::vector<std::string> Arguments(int jobs = 0, std::vector<std::string> options = {}) const {
        std::vector<std::string> arguments{"renumber", "--yes", "--verify", "--compiler",
                                           compiler.string()};
        if (jobs > 0)
            options.insert(options.end(), {"--jobs", std::to_string(jobs)});
        arguments.insert(arguments.end(), options.begin(), options.end());
        for (const fs::path& source : Sources(std::max(jobs, 1)))
            arguments.push_back(source.string());
        return test_support::vornel_command(arguments);
    }

    std::vector<pid_t> RecordedPids(std::size_t at_least) const {
        std::vector<pid_t> found;
        for (int attempt = 0; attempt < 1000; ++attempt) {
            found.clear();
            std::istringstream in(ReadFile(pids).value_or(""));
            for (pid_t pid = 0; in >> pid;) {
                found.push_back(pid);
            }
            if (found.size() >= at_least) {
                break;
            }
            std::this_thread::sleep_for(milliseconds(10));
        }
        return found;
    }

    // No recorded process runs any more (allowing a moment for the killed
    // ones to be reaped).
    void ExpectNoneRunning(const std::vector<pid_t>& recorded) const {
        for (pid_t pid : recorded) {
            bool running = true;
            for (int attempt = 0; attempt < 200 && running; ++attempt) {
                running = Running(pid);
                if (running) {
                    std::this_thread::sleep_for(milliseconds(10));
                }
            }
            EXPECT_FALSE(running) << "compiler process " << pid << " outlived the run";
            if (running) {
                kill(pid, SIGKILL);
            }
        }
    }

    std::size_t TemporaryFolders() const {
        return static_cast<std::size_t>(
            std::distance(fs::directory_iterator(temp), fs::directory_iterator()));
    }
};

TEST_F(VerifyCleanup, EndlessOutputIsCutAndTheRunGoesOn) {
    // Megabytes of output, then a failure: the source "does not compile".
    WriteCompiler("head -c 20000000 /dev/zero | tr '\\0' 'x'\necho\nexit 1\n");
    WriteFile(src / "next.f", program);
    std::vector<std::string> arguments = Arguments();
    arguments.push_back((src / "next.f").string());
    const test_support::ProcessResult result = test_support::run_process(arguments, Options());
    EXPECT_EQ(result.exit_status, 3) << result.err;
    const std::string log = ReadFile(root / "$_ERROR_$.log").value_or("");
    // Per file the cut output and its first line, at most the head each.
    EXPECT_LT(log.size(), 4u * 70 * 1024) << "the log holds the whole output";
    EXPECT_NE(log.find("[compiler output cut after"), std::string::npos);
    EXPECT_NE(log.find("next.f"), std::string::npos) << "the next file was not processed";
    EXPECT_EQ(ReadFile(src / "prog.f"), program);
    EXPECT_EQ(TemporaryFolders(), 0u);
}

TEST_F(VerifyCleanup, BackgroundChildrenEndWithAVerificationThatTimesOut) {
    const std::string kStopped = "*** Not verified: The compiler did not finish on the source. ***";
    for (int jobs : {1, kMostJobs}) {
        SCOPED_TRACE(std::to_string(jobs) + " jobs");
        fs::remove(pids);
        WriteHangingCompiler();
        const test_support::ProcessResult result =
            test_support::run_process(Arguments(jobs, {"--verify-timeout", "1"}), Options());
        EXPECT_EQ(result.exit_status, 3) << result.err;
        // Each file's verdict is its own: a compiler stopped for its time.
        const std::string log = ReadFile(root / "$_ERROR_$.log").value_or("");
        std::size_t stopped = 0;
        for (std::size_t at = log.find(kStopped); at != std::string::npos;
             at = log.find(kStopped, at + 1))
            ++stopped;
        EXPECT_EQ(stopped, static_cast<std::size_t>(jobs)) << log;
        ExpectNoneRunning(RecordedPids(3u * jobs));
        EXPECT_EQ(TemporaryFolders(), 0u);
        ExpectSourcesAsTheyWere(jobs);
    }
}

TEST_F(VerifyCleanup, TerminationOrASecondCtrlCStopsTheCompilerAndRemovesItsFolder) {
    const struct {
        const char* name;
        std::vector<int> signals;
        int jobs;
    } cases[] = {{"SIGTERM", {SIGTERM}, 1},
                 {"second Ctrl-C", {SIGINT, SIGINT}, 1},
                 {"SIGTERM, compilers on several jobs", {SIGTERM}, kMostJobs},
                 {"second Ctrl-C, compilers on several jobs", {SIGINT, SIGINT}, kMostJobs}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(pids);
        WriteHangingCompiler();
        test_support::Process run(Arguments(c.jobs), Options());
        ASSERT_TRUE(run.started());
        const std::vector<pid_t> recorded = RecordedPids(3u * c.jobs);
        ASSERT_EQ(recorded.size(), 3u * c.jobs);
        EXPECT_EQ(TemporaryFolders(), static_cast<std::size_t>(c.jobs));
        for (int signal : c.signals) {
            run.send_signal(signal);
            std::this_thread::sleep_for(milliseconds(100));
        }
        const test_support::ProcessResult result = run.wait();
        EXPECT_NE(result.signal, 0) << result.err;
        EXPECT_FALSE(result.killed);
        ExpectNoneRunning(recorded);
        EXPECT_EQ(TemporaryFolders(), 0u);
        ExpectSourcesAsTheyWere(c.jobs);
    }
}

// SIGKILL leaves no chance to clean up; the compiler itself dies with vornel.
TEST_F(VerifyCleanup, CompilerDiesWithAKilledRun) {
    WriteHangingCompiler();
    test_support::Process run(Arguments(), Options());
    ASSERT_TRUE(run.started());
    const std::vector<pid_t> recorded = RecordedPids(3);
    ASSERT_EQ(recorded.size(), 3u);
    run.send_signal(SIGKILL);
    run.wait();
    ExpectNoneRunning({recorded[0]});
    for (pid_t pid : recorded) {
        kill(pid, SIGKILL); // the background children are the test's to end here
    }
    EXPECT_EQ(ReadFile(src / "prog.f"), program);
}

} // namespace
} // namespace vornel::robustness
