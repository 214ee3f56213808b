// The console host driving the real batch runs over stand-in engines: the
// answers taken with and without a terminal, and Ctrl-C between files.
#include "batch/batch_engines.h"
#include "batch/renumber_batch.h"
#include "batch/run_state.h"
#include "batch/split_batch.h"
#include "cli/console_host.h"
#include "cli/interrupt_signal.h"

#include <csignal>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace vornel::cli {
namespace {

// What the stand-in engines do, per call: the result, and whether Ctrl-C is
// pressed while the file is being processed.
struct Script {
    // Return values by call number; a call past the end gives 0, so an empty list lets the whole
    // run succeed.
    std::vector<int> results;
    int interrupt_at_call = -1;
    std::vector<std::string> calls;
};
Script* script = nullptr;

// The number of paths recorded so far is the number of this call, read before the path is added:
// with two paths recorded, the third file gets results[2].
int Next(std::string_view source_path) {
    const int call = static_cast<int>(script->calls.size());
    script->calls.emplace_back(source_path);
    if (call == script->interrupt_at_call) {
        // The handler runs on this thread before raise returns, so the press is already pending
        // when the engine hands back its result, as if it had come in the middle of the file.
        std::raise(SIGINT);
    }
    return call < static_cast<int>(script->results.size()) ? script->results[call] : 0;
}

int FakeRenumber(renumber::RenumberEngine&, const renumber::RenumberJob& job,
                 renumber::ColumnReport&) {
    return Next(job.source_path);
}

int FakeSplit(split::SplitEngine&, std::string_view source_path, std::string_view, SourceForm) {
    return Next(source_path);
}

class ConsoleBatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Without the handler, the SIGINT raised in Next would take its default action and end the
        // test process.
        InstallInterruptHandler();
        script = &script_;
        // Destination "." keeps the stand-ins' files out of any renaming.
        options_.destination = ".";
        options_.files = {"a/one.f", "a/two.f", "a/three.f", "a/four.f", "a/five.f"};
    }
    void TearDown() override { script = nullptr; }

    // Runs a renumbering (or splitting) over the files and returns what was shown.
    std::string Run(bool split, ConsoleTerminal terminal, const std::string& answers) {
        std::istringstream input(answers);
        std::ostringstream output;
        ConsoleHost host(options_, terminal, input, output, false);
        BatchSession session{{}, {FakeRenumber, FakeSplit}};
        if (split) {
            outcome_ = RunSplitBatch(RunSettingsFor(options_), host.front_end(), session);
        } else {
            outcome_ = RunRenumberBatch(RunSettingsFor(options_), host.front_end(), session);
        }
        // The host is destroyed on return, so its flag is copied out; ExitStatusFor needs it
        // together with outcome_.
        problem_reported_ = host.problem_reported();
        return output.str();
    }

    Script script_;
    ConsoleOptions options_;
    bool problem_reported_ = false;
    RunOutcome outcome_;
};

TEST_F(ConsoleBatchTest, WithoutATerminalEveryFailureIsPassedWithOK) {
    // The failures fall on the second and fourth files, so three of the five complete and two
    // count as errors.
    script_.results = {0, -3, 0, -1, 0};
    // The input offers two cancels, which would end the run at two.f if they were read. With no
    // terminal they are not: each question is followed by "-> OK" and the run goes on.
    const std::string shown = Run(false, ConsoleTerminal{}, "c\nc\n");
    EXPECT_EQ(script_.calls.size(), 5u);
    // Each message, then its located line (a fake engine tells no line).
    EXPECT_EQ(shown, "Renumber Error: Error: <<two.f>>\nAbort due to Duplicate Definition of "
                     "Statement Label in Source Program.\n-> OK\n"
                     "vornel: a/two.f:1:1: error: Abort due to Duplicate Definition of Statement "
                     "Label in Source Program.\n"
                     "Renumber Error: Error: <<four.f>>\nSource file cannot be opened.\n-> OK\n"
                     "vornel: a/four.f:1:1: error: cannot open the source: No such file or "
                     "directory\n"
                     "Vornel: 3 Files Completed ! (Error on 2 files)\n");
    EXPECT_EQ(outcome_.end, RunEnd::completed);
    EXPECT_EQ(ExitStatusFor(outcome_, problem_reported_), 3);
}

TEST_F(ConsoleBatchTest, OnATerminalCancelStopsTheRun) {
    // Only the second file fails; the "cancel" typed at its message ends the run there, leaving
    // one completed file and one error out of five.
    script_.results = {0, -3, 0};
    const std::string shown = Run(false, ConsoleTerminal{true, true}, "cancel\n");
    EXPECT_EQ(script_.calls.size(), 2u) << "the third file is not touched";
    EXPECT_NE(shown.find("[2/5] a/two.f\n"), std::string::npos) << shown;
    EXPECT_NE(shown.find("Vornel: 1 Files Completed ! (Error on 1 files)\n"), std::string::npos)
        << shown;
    EXPECT_EQ(outcome_.end, RunEnd::cancelled);
}

TEST_F(ConsoleBatchTest, CtrlCIsAskedAboutAfterTheCurrentFile) {
    const struct {
        const char* name;
        bool split;
        ConsoleTerminal terminal;
        const char* answers;
        size_t calls;
        RunEnd end;
        const char* summary;
    } cases[] = {
        {"no terminal: Yes", false, ConsoleTerminal{}, "", 2, RunEnd::interrupted,
         "Vornel: 2 Files Completed ! (Error on 0 files)\n"},
        {"terminal, answered Yes", false, ConsoleTerminal{true, false}, "y\n", 2,
         RunEnd::interrupted, "Vornel: 2 Files Completed ! (Error on 0 files)\n"},
        {"terminal, answered No", false, ConsoleTerminal{true, false}, "n\n", 5, RunEnd::completed,
         "Vornel: 5 Files Completed ! (Error on 0 files)\n"},
        {"split, no terminal", true, ConsoleTerminal{}, "", 2, RunEnd::interrupted,
         "Vornel: 2 Files Completed ! (Error on 0 files)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The global pointer keeps pointing at script_, so assigning a new value resets the
        // results, the press and the recorded calls without setting the pointer again.
        script_ = Script{};
        // The press comes during the second file. That file is still finished and counted, so a
        // confirmed abort shows 2 completed files, while No lets the remaining three run and the
        // summary reaches 5.
        script_.interrupt_at_call = 1;
        const std::string shown = Run(c.split, c.terminal, c.answers);
        EXPECT_EQ(script_.calls.size(), c.calls);
        EXPECT_NE(shown.find("BREAK: Interrupted by User.\nAre you sure to abort ?\n"),
                  std::string::npos)
            << shown;
        EXPECT_NE(shown.find(c.summary), std::string::npos) << shown;
        EXPECT_EQ(outcome_.end, c.end);
        EXPECT_EQ(ExitStatusFor(outcome_, problem_reported_), c.end == RunEnd::completed ? 0 : 3);
    }
    // A refused interrupt is settled: one more press is a first press again.
    script_ = Script{};
    script_.interrupt_at_call = 0;
    Run(false, ConsoleTerminal{}, "");
    EXPECT_EQ(outcome_.end, RunEnd::interrupted);
}

TEST_F(ConsoleBatchTest, AWarningMakesTheStatusAFailure) {
    // -9 is shown as a warning and not counted as an error, so the outcome alone looks like a
    // success. The status 3 comes from problem_reported_, which the host raised when it showed the
    // warning.
    script_.results = {-9};
    options_.files = {"a/one.f"};
    const std::string shown = Run(false, ConsoleTerminal{}, "");
    EXPECT_NE(shown.find("(Warning) Possible Statement Label Conversion Error"), std::string::npos);
    EXPECT_EQ(outcome_.errors, 0);
    EXPECT_EQ(ExitStatusFor(outcome_, problem_reported_), 3);
}

TEST_F(ConsoleBatchTest, OptionsRefusedByTheBatchGiveStatusTwo) {
    const struct {
        const char* start;
        const char* increment;
    } cases[] = {{"0", "10"},  {"90001", "10"}, {"abc", "10"}, {"100", ""},
                 {"100", "0"}, {"100", "9001"}, {"100", "ten"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.start) + " / " + c.increment);
        script_ = Script{};
        options_.start_text = c.start;
        options_.increment_text = c.increment;
        // The whole output is compared: the texts are refused before any engine is called, so the
        // message stands alone, with no summary line after it.
        EXPECT_EQ(Run(false, ConsoleTerminal{}, ""),
                  "Error Information: Invalid Start No. or Increment No.!\n");
        EXPECT_TRUE(script_.calls.empty());
        EXPECT_EQ(ExitStatusFor(outcome_, problem_reported_), 2);
    }
}

} // namespace
} // namespace vornel::cli
