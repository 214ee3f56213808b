// The console front end of a batch run: the list of files and the options
// come from the command line, messages go to the diagnostic stream with their
// caption, questions are asked on the terminal when there is one (otherwise
// their first choice is taken), and Ctrl-C stands for the dialog's Quit.
#pragma once

#include "batch/front_end.h"
#include "batch/run_state.h"
#include "cli/command_line.h"

#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

namespace vornel::cli {

struct ConsoleTerminal {
    bool ask_questions = false; // someone at a terminal can answer (see TerminalFor)
    bool show_progress = false; // each file is named: stderr is a terminal, or -v
};

// Whether a run asks and names each file, from what stdin and stderr are: it
// asks only when both are terminals, the run writes (no --check, no --diff)
// and neither --yes nor --no answered up front; -q shows no progress, -v
// shows it on any stderr.
ConsoleTerminal TerminalFor(const ConsoleOptions& options, bool stdin_is_terminal,
                            bool stderr_is_terminal);

// TerminalFor with the process's stdin and stderr.
ConsoleTerminal DetectTerminal(const ConsoleOptions& options);

// The settings of a run as the command line gives them.
RunSettings RunSettingsFor(const ConsoleOptions& options);

class ConsoleHost : public ProgressSink, public UserQuestions, public MessageSink {
public:
    // `answers` supplies the replies to questions, `diagnostics` receives
    // messages, questions and progress.  With `guard_in_place_swap` an abrupt
    // end during an in-place swap completes it (see ArmInPlaceSwapGuard).
    ConsoleHost(ConsoleOptions options, ConsoleTerminal terminal, std::istream& answers,
                std::ostream& diagnostics, bool guard_in_place_swap);
    ~ConsoleHost() override;
    ConsoleHost(const ConsoleHost&) = delete;
    ConsoleHost& operator=(const ConsoleHost&) = delete;

    // The run's three ways to its front end, all this console.
    FrontEnd front_end() { return {*this, *this, *this}; }

    // ProgressSink: each file named on a line of its own when progress is
    // shown ("[2/5] path").
    void RunStarted(int files) override { files_ = files; }
    void RunAbandoned() override;
    void FileStarted(int index, std::string_view path) override;
    // Each diagnostic of the file's record once more, located, on a line of
    // its own: "vornel: PATH:LINE:COLUMN: error: text" (line and column 1
    // for what concerns the file as a whole).
    void FileDone(const FileRecord& record) override;
    // The Ctrl-C guard is armed for the swap and for nothing else.
    void BeforeInPlaceSwap(const InPlaceSwap& swap) override;
    void AfterInPlaceSwap() override;

    // UserQuestions: asked on the terminal when there is one, else the
    // first choice (with --no a file's Cancel); Ctrl-C stands for Quit.
    MessageAnswer Ask(const Message& message, MessageButtons buttons) override;
    FormOption FormChoice() override { return options_.form; }
    bool DispatchPendingEvent() override;

    // MessageSink: "caption: text" on the diagnostic stream.
    void Show(const Message& message) override;
    void Note(std::string_view text) override;

    // The located lines name `path` as `shown` (the stdin filter's copy by
    // the name the user knows it by).
    void ShowPathAs(std::string path, std::string shown) {
        hidden_path_ = std::move(path);
        shown_path_ = std::move(shown);
    }
    // With `held` the closing summary is not shown: a run made of several
    // batches shows one summary of them all at its end.
    void HoldSummary(bool held) { summary_held_ = held; }

    // True once the batch asked to end the application (result -10).
    bool close_requested() const { return close_requested_; }
    // True once an error or a warning (not a question) was shown: a file that does not count
    // as an error may still not have been renumbered in place (a failed
    // rename, a possible conversion error).
    bool problem_reported() const { return problem_reported_; }

private:
    MessageAnswer Say(const Message& message, MessageButtons buttons);
    MessageAnswer ReadAnswer(MessageButtons buttons);

    ConsoleOptions options_;
    ConsoleTerminal terminal_;
    std::istream& answers_;
    std::ostream& diagnostics_;
    bool guard_in_place_swap_;
    bool interrupt_taken_ = false;
    bool close_requested_ = false;
    bool problem_reported_ = false;
    bool summary_held_ = false;
    int files_ = 0;
    std::string hidden_path_;
    std::string shown_path_;
};

// "PATH:LINE:COLUMN: error: text", the form editors and build tools read.
std::string LocatedDiagnostic(const Diagnostic& diagnostic, std::string_view path);

// kExitSuccess when every file completed and no error or warning was shown;
// kExitUsage for options the batch refused or a missing destination folder;
// kExitFailure for everything else (a file in error, a warning or a failed
// rename, a cancelled or interrupted run, a unit folder not made, no memory).
int ExitStatusFor(const RunOutcome& outcome, bool problem_reported);

} // namespace vornel::cli
