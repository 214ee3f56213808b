/*
 * Turns parsed command-line options into the settings of a batch run and acts as that run's
 * console, with messages, questions and progress on one diagnostic stream and replies read from
 * another. Ask and Show both end in Say, which records problems, drops plain notices and either
 * prompts through ReadAnswer or picks the answer itself. ExitStatusFor weighs such a recorded
 * problem together with the outcome of the run. Ctrl-C arrives through a shared interrupt request,
 * which DispatchPendingEvent passes to the batch and settles once the batch has cleared it.
 */
#include "cli/console_host.h"

#include "batch/job_pool.h"
#include "cli/interrupt_signal.h"
#include "platform/path_text.h"

#include <cctype>
#include <filesystem>
#include <istream>
#include <ostream>
#include <system_error>
#include <utility>

#ifdef _WIN32
#include <io.h>
#define VORNEL_ISATTY _isatty
#else
#include <unistd.h>
#define VORNEL_ISATTY isatty
#endif

namespace vornel::cli {

namespace {

constexpr std::string_view kApplicationName = "Vornel";

// The result is a view into the caller's text, so that text must outlive it; a text of blanks only
// gives an empty view.
std::string_view Trim(std::string_view text) {
    // std::isspace is undefined for negative values other than EOF, and a plain char above 127 can
    // be negative, hence the cast.
    const auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (!text.empty() && blank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && blank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

std::string_view AnswerName(MessageAnswer answer) {
    switch (answer) {
    case MessageAnswer::Ok:
        return "OK";
    case MessageAnswer::Cancel:
        return "Cancel";
    case MessageAnswer::Yes:
        return "Yes";
    case MessageAnswer::No:
        return "No";
    }
    return "";
}

} // namespace

ConsoleTerminal TerminalFor(const ConsoleOptions& options, bool stdin_is_terminal,
                            bool stderr_is_terminal) {
    const bool answered = options.assume_yes || options.assume_no;
    // The filter (FILE "-") counts as not writing here: its standard input carries the source, so
    // no reply could be read from it.
    const bool writes = !options.check && !options.diff && !options.reads_standard_input();
    // Progress does not depend on stdin, and -q wins over -v. With stderr sent to a file and -v
    // given, files are named but nothing is asked.
    return ConsoleTerminal{!answered && writes && stdin_is_terminal && stderr_is_terminal,
                           !options.quiet && (stderr_is_terminal || options.verbose)};
}

ConsoleTerminal DetectTerminal(const ConsoleOptions& options) {
    // Descriptors 0 and 2 are stdin and stderr; stdout plays no part, so redirecting it changes
    // neither decision.
    return TerminalFor(options, VORNEL_ISATTY(0) != 0, VORNEL_ISATTY(2) != 0);
}

RunSettings RunSettingsFor(const ConsoleOptions& options) {
    RunSettings settings;
    settings.files = options.files;
    settings.subfolders = options.subfolders;
    settings.destination = options.destination;
    settings.start = options.start_text;
    settings.increment = options.increment_text;
    settings.debug_as_comment = options.renumbering.debug_lines_as_comments;
    settings.truncate_73_80 = options.renumbering.truncate_73_80;
    settings.fixed_line_length = options.renumbering.fixed_line_length;
    settings.max_labels = options.renumbering.max_labels;
    settings.include_folders = options.renumbering.include_folders;
    settings.per_unit = options.renumbering.per_unit;
    settings.per_unit_hint = "Each program unit can be renumbered on its own with --per-unit.";
    settings.verify.enabled = options.verify;
    settings.verify.compiler = options.compiler;
    settings.verify.time_limit = std::chrono::seconds(options.verify_timeout);
    settings.verify.compiler_flags = options.compiler_flags;
    settings.backup = options.backup;
    // Zero and negative counts both fall back to the number of online processors.
    settings.jobs = options.jobs > 0 ? options.jobs : OnlineProcessors();
    return settings;
}

int ExitStatusFor(const RunOutcome& outcome, bool problem_reported) {
    switch (outcome.end) {
    case RunEnd::invalid_options:
    case RunEnd::missing_destination:
        return kExitUsage;
    case RunEnd::completed:
        // A run with no file in error still fails once a problem was shown, so zero errors plus
        // one warning gives 3.
        return outcome.errors == 0 && !problem_reported ? kExitSuccess : kExitFailure;
    // Any other end lands here, so a newly added RunEnd value counts as a failure until it gets
    // its own case.
    default:
        return kExitFailure;
    }
}

// Both streams are kept by reference and must outlive the host.
ConsoleHost::ConsoleHost(ConsoleOptions options, ConsoleTerminal terminal, std::istream& answers,
                         std::ostream& diagnostics, bool guard_in_place_swap)
    : options_(std::move(options)), terminal_(terminal), answers_(answers),
      diagnostics_(diagnostics), guard_in_place_swap_(guard_in_place_swap) {}

ConsoleHost::~ConsoleHost() {
    SettleInterruptRequest(); // the run is over: a later press starts afresh
}

void ConsoleHost::FileStarted(int index, std::string_view path) {
    if (terminal_.show_progress) {
        // The index counts from zero: index 1 of 5 files prints [2/5]. The total comes from
        // RunStarted, which has to be called first. std::endl flushes, so the name is visible
        // while the file is being worked on.
        diagnostics_ << '[' << index + 1 << '/' << files_ << "] " << path << std::endl;
    }
}

void ConsoleHost::BeforeInPlaceSwap(const InPlaceSwap& swap) {
    if (guard_in_place_swap_) {
        ArmInPlaceSwapGuard(swap.source, swap.old_copy, swap.renumbered);
    }
}

void ConsoleHost::AfterInPlaceSwap() {
    // Runs whatever guard_in_place_swap_ says, so disarming has to cope with a guard that was
    // never armed.
    DisarmInPlaceSwapGuard();
}

void ConsoleHost::Note(std::string_view text) {
    // Bypasses Say, so neither -q nor a held summary drops a note, and it does not count as a
    // problem.
    diagnostics_ << "vornel: " << text << '\n';
}

MessageAnswer ConsoleHost::Ask(const Message& message, MessageButtons buttons) {
    return Say(message, buttons);
}

void ConsoleHost::Show(const Message& message) {
    Say(message, MessageButtons::Ok);
}

MessageAnswer ConsoleHost::Say(const Message& message, MessageButtons buttons) {
    const MessageIcon icon = message.icon;
    // The interrupt question carries a warning icon but reports no problem.
    if ((icon == MessageIcon::Error || icon == MessageIcon::Warning) &&
        buttons != MessageButtons::YesNo) {
        // Nothing in this class resets the flag, so one warning marks every later batch run
        // through the same host.
        problem_reported_ = true;
    }
    // -q keeps what is a problem or asks; a plain notice (the summary) is dropped.
    const bool notice = buttons == MessageButtons::Ok && icon == MessageIcon::Information;
    // A question with an information icon is not a notice and still appears under -q.
    if ((options_.quiet || summary_held_) && notice)
        return MessageAnswer::Ok;
    diagnostics_ << (message.caption ? *message.caption : kApplicationName) << ": " << message.text
                 << '\n';
    // Unasked, a file's question goes on (OK) or, with --no, stops the run
    // (Cancel); the interrupt question is always Yes: Ctrl-C was pressed.
    MessageAnswer answer = buttons == MessageButtons::YesNo ? MessageAnswer::Yes
                           : options_.assume_no             ? MessageAnswer::Cancel
                                                            : MessageAnswer::Ok;
    // A typed reply replaces the default chosen above. Without a terminal the default is written
    // out, such as "-> Cancel" under --no, so the output shows what was decided.
    if (buttons != MessageButtons::Ok) {
        if (terminal_.ask_questions) {
            answer = ReadAnswer(buttons);
        } else {
            diagnostics_ << "-> " << AnswerName(answer) << '\n';
        }
    }
    diagnostics_.flush();
    return answer;
}

std::string LocatedDiagnostic(const Diagnostic& diagnostic, std::string_view path) {
    std::string line(path);
    line += ':' + std::to_string(diagnostic.line > 0 ? diagnostic.line : 1);
    line += ':' + std::to_string(diagnostic.column > 0 ? diagnostic.column : 1);
    // Every severity other than warning is labelled an error.
    line += diagnostic.severity == Severity::warning ? ": warning: " : ": error: ";
    line += diagnostic.text;
    return line;
}

void ConsoleHost::FileDone(const FileRecord& record) {
    for (const Diagnostic& diagnostic : record.diagnostics) {
        // The empty test keeps a diagnostic without a file name from matching a hidden path that
        // was never set. Only the displayed name changes; the folder test below uses the real one.
        const std::string& path = !hidden_path_.empty() && diagnostic.file == hidden_path_
                                      ? shown_path_
                                      : diagnostic.file;
        diagnostics_ << "vornel: " << LocatedDiagnostic(diagnostic, path);
        // A folder is read only as a tree.
        std::error_code error;
        // With the error_code argument is_directory does not throw for a path it cannot examine;
        // it returns false and the hint is left out.
        if (diagnostic.id == "source-not-opened" && !options_.recursive &&
            std::filesystem::is_directory(platform::native_path(diagnostic.file), error)) {
            diagnostics_ << " (use -r for the files below it)";
        }
        diagnostics_ << '\n';
    }
    diagnostics_.flush();
}

// Reads replies until one names a choice; an empty reply or the end of the
// input takes the first choice.
MessageAnswer ConsoleHost::ReadAnswer(MessageButtons buttons) {
    // Every button set but YesNo is treated as OK/Cancel; Say does not come here for a lone OK
    // button.
    const bool yes_no = buttons == MessageButtons::YesNo;
    const MessageAnswer first = yes_no ? MessageAnswer::Yes : MessageAnswer::Ok;
    const MessageAnswer second = yes_no ? MessageAnswer::No : MessageAnswer::Cancel;
    const std::string_view prompt =
        yes_no ? "[Y]es / [N]o (Enter: Yes)? " : "[O]K / [C]ancel (Enter: OK)? ";
    for (;;) {
        diagnostics_ << prompt << std::flush;
        std::string reply;
        // Once the input has ended, getline would fail on every further round and the loop would
        // prompt forever, so the first choice is taken and written out.
        if (!std::getline(answers_, reply)) {
            diagnostics_ << '\n' << "-> " << AnswerName(first) << '\n';
            return first;
        }
        // Case and surrounding blanks do not matter: "  YES " is compared as "yes".
        const std::string word = platform::ascii_lowered(Trim(reply));
        if (word.empty()) {
            return first;
        }
        // A word of the other question matches nothing: "y" to an OK/Cancel prompt only repeats
        // the prompt.
        if (yes_no ? (word == "y" || word == "yes") : (word == "o" || word == "ok")) {
            return first;
        }
        if (yes_no ? (word == "n" || word == "no") : (word == "c" || word == "cancel")) {
            return second;
        }
    }
}

bool ConsoleHost::DispatchPendingEvent() {
    // interrupt_taken_ remembers that a press was handed to the batch; only then does a lowered
    // interrupt_requested mean that the batch has dealt with it. This comes before the next
    // request is taken, so the old press is settled first.
    if (interrupt_taken_ && !interrupt_requested) {
        // The batch cleared the request: the interrupt question was answered No.
        interrupt_taken_ = false;
        SettleInterruptRequest();
    }
    if (TakeInterruptRequest()) {
        interrupt_taken_ = true;
        // Raised for the batch to read; it stays up until the batch clears it, which the test at
        // the top looks for.
        interrupt_requested = true;
        return true;
    }
    return false;
}

void ConsoleHost::RunAbandoned() {
    close_requested_ = true;
}

} // namespace vornel::cli
