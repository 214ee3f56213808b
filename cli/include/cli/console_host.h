// The batch host of the console front end: the list of files and the options
// come from the command line, messages go to the diagnostic stream with their
// caption, questions are asked on the terminal when there is one (otherwise
// their first choice is taken), and Ctrl-C stands for the dialog's Quit.
#pragma once

#include "batch/batch_host.h"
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

class ConsoleHost : public BatchHost {
public:
    // `answers` supplies the replies to questions, `diagnostics` receives
    // messages, questions and progress.  With `guard_in_place_swap` an abrupt
    // end during an in-place swap completes it (see ArmInPlaceSwapGuard).
    ConsoleHost(ConsoleOptions options, ConsoleTerminal terminal, std::istream& answers,
                std::ostream& diagnostics, bool guard_in_place_swap);
    ~ConsoleHost() override;
    ConsoleHost(const ConsoleHost&) = delete;
    ConsoleHost& operator=(const ConsoleHost&) = delete;

    int ItemCount() override;
    std::optional<std::string> ItemText(int i) override;
    void SelectItem(int i) override;
    std::string DestinationText() override;
    std::string ItemSubfolder(int i) override;
    std::string StartText() override;
    std::optional<int> IncrementValue() override;
    FormOption FormChoice() override;
    bool DebugAsComment() override;
    bool Truncate73to80() override;
    int FixedLineLength() override;
    int MaxLabels() override;
    std::vector<std::string> IncludeFolders() override {
        return options_.renumbering.include_folders;
    }
    int Jobs() override;
    BackupChoice Backup() override;
    void Note(std::string_view text) override;
    bool PerUnit() override;
    std::string PerUnitHint() override;
    MessageAnswer ShowMessage(std::string_view text, std::optional<std::string_view> caption,
                              MessageButtons buttons, MessageIcon icon) override;
    bool DispatchPendingEvent() override;
    void EnableActions(bool on) override;
    void CloseMainWindow() override;
    verify::VerifySettings VerifyChoice() override;
    // Each diagnostic of the file's record once more, located, on a line of
    // its own: "vornel: PATH:LINE:COLUMN: error: text" (line and column 1
    // for what concerns the file as a whole).
    void FileDone(const FileRecord& record) override;
    // The located lines name `path` as `shown` (the stdin filter's copy by
    // the name the user knows it by).
    void ShowPathAs(std::string path, std::string shown) {
        hidden_path_ = std::move(path);
        shown_path_ = std::move(shown);
    }
    // The Ctrl-C guard is armed for the swap and for nothing else.
    void BeforeInPlaceSwap(const InPlaceSwap& swap) override;
    void AfterInPlaceSwap() override;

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
    MessageAnswer Ask(MessageButtons buttons);

    ConsoleOptions options_;
    ConsoleTerminal terminal_;
    std::istream& answers_;
    std::ostream& diagnostics_;
    bool guard_in_place_swap_;
    bool interrupt_taken_ = false;
    bool close_requested_ = false;
    bool problem_reported_ = false;
    bool summary_held_ = false;
    std::string hidden_path_;
    std::string shown_path_;
};

// "PATH:LINE:COLUMN: error: text", the form editors and build tools read.
std::string LocatedDiagnostic(const Diagnostic& diagnostic, std::string_view path);

// The whole number that `text` holds (blanks around it and a sign allowed);
// nullopt for any other text, or when it does not fit an int.
std::optional<int> WholeNumber(std::string_view text);

// kExitSuccess when every file completed and no error or warning was shown;
// kExitUsage for options the batch refused or a missing destination folder;
// kExitFailure for everything else (a file in error, a warning or a failed
// rename, a cancelled or interrupted run, a unit folder not made, no memory).
int ExitStatusFor(const RunOutcome& outcome, bool problem_reported);

} // namespace vornel::cli
