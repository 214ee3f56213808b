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
    bool ask_questions = false; // stdin and stderr are terminals and --yes was not given
    bool show_progress = false; // stderr is a terminal
};

// Looks at the process's stdin and stderr.
ConsoleTerminal DetectTerminal(bool assume_yes);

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
    std::string StartText() override;
    std::optional<int> IncrementValue() override;
    FormOption FormChoice() override;
    bool DebugAsComment() override;
    bool Truncate73to80() override;
    int FixedLineLength() override;
    int MaxLabels() override;
    std::vector<std::string> IncludeFolders() override { return options_.include_path; }
    int Jobs() override;
    BackupChoice Backup() override;
    bool PerUnit() override;
    std::string PerUnitHint() override;
    MessageAnswer ShowMessage(std::string_view text, std::optional<std::string_view> caption,
                              MessageButtons buttons, MessageIcon icon) override;
    bool DispatchPendingEvent() override;
    void EnableActions(bool on) override;
    void CloseMainWindow() override;
    verify::VerifySettings VerifyChoice() override;
    // The Ctrl-C guard is armed for the swap and for nothing else.
    void BeforeInPlaceSwap(const InPlaceSwap& swap) override;
    void AfterInPlaceSwap() override;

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
};

// The whole number that `text` holds (blanks around it and a sign allowed);
// nullopt for any other text, or when it does not fit an int.
std::optional<int> WholeNumber(std::string_view text);

// 0 when every file completed and no error or warning was shown; 2 for
// options the batch refused or a missing destination folder; 1 for everything
// else (a file in error, a warning or a failed rename, a cancelled or
// interrupted run, a unit folder not made, no memory).
int ExitStatusFor(const RunOutcome& outcome, bool problem_reported);

} // namespace vornel::cli
