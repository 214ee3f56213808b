#include "cli/console_host.h"

#include "batch/job_pool.h"
#include "cli/interrupt_signal.h"
#include "platform/path_text.h"

#include <cctype>
#include <charconv>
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

std::string_view Trim(std::string_view text) {
    const auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (!text.empty() && blank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && blank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

std::string Lower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return lower;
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
    const bool writes = !options.check && !options.diff && !options.reads_standard_input();
    return ConsoleTerminal{!answered && writes && stdin_is_terminal && stderr_is_terminal,
                           !options.quiet && (stderr_is_terminal || options.verbose)};
}

ConsoleTerminal DetectTerminal(const ConsoleOptions& options) {
    return TerminalFor(options, VORNEL_ISATTY(0) != 0, VORNEL_ISATTY(2) != 0);
}

std::optional<int> WholeNumber(std::string_view text) {
    text = Trim(text);
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-') {
            return std::nullopt;
        }
    }
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc{} || stop != end) {
        return std::nullopt;
    }
    return value;
}

int ExitStatusFor(const RunOutcome& outcome, bool problem_reported) {
    switch (outcome.end) {
    case RunEnd::invalid_options:
    case RunEnd::missing_destination:
        return kExitUsage;
    case RunEnd::completed:
        return outcome.errors == 0 && !problem_reported ? kExitSuccess : kExitFailure;
    default:
        return kExitFailure;
    }
}

ConsoleHost::ConsoleHost(ConsoleOptions options, ConsoleTerminal terminal, std::istream& answers,
                         std::ostream& diagnostics, bool guard_in_place_swap)
    : options_(std::move(options)), terminal_(terminal), answers_(answers),
      diagnostics_(diagnostics), guard_in_place_swap_(guard_in_place_swap) {}

ConsoleHost::~ConsoleHost() {
    SettleInterruptRequest(); // the run is over: a later press starts afresh
}

int ConsoleHost::ItemCount() {
    return static_cast<int>(options_.files.size());
}

std::optional<std::string> ConsoleHost::ItemText(int i) {
    if (i < 0 || i >= ItemCount()) {
        return std::nullopt;
    }
    return options_.files[static_cast<std::size_t>(i)];
}

void ConsoleHost::SelectItem(int i) {
    const std::optional<std::string> path = ItemText(i);
    if (!path) {
        return;
    }
    if (terminal_.show_progress) {
        diagnostics_ << '[' << i + 1 << '/' << ItemCount() << "] " << *path << std::endl;
    }
}

void ConsoleHost::BeforeInPlaceSwap(const InPlaceSwap& swap) {
    if (guard_in_place_swap_) {
        ArmInPlaceSwapGuard(swap.source, swap.old_copy, swap.renumbered);
    }
}

void ConsoleHost::AfterInPlaceSwap() {
    DisarmInPlaceSwapGuard();
}

std::string ConsoleHost::DestinationText() {
    return options_.destination;
}

std::string ConsoleHost::ItemSubfolder(int i) {
    if (i < 0 || i >= static_cast<int>(options_.subfolders.size()))
        return {};
    return options_.subfolders[static_cast<std::size_t>(i)];
}

std::string ConsoleHost::StartText() {
    return options_.start_text;
}

std::optional<int> ConsoleHost::IncrementValue() {
    return WholeNumber(options_.increment_text);
}

FormOption ConsoleHost::FormChoice() {
    return options_.form;
}

bool ConsoleHost::DebugAsComment() {
    return options_.renumbering.debug_lines_as_comments;
}

bool ConsoleHost::Truncate73to80() {
    return options_.renumbering.truncate_73_80;
}

int ConsoleHost::FixedLineLength() {
    return options_.renumbering.fixed_line_length;
}

verify::VerifySettings ConsoleHost::VerifyChoice() {
    verify::VerifySettings settings;
    settings.enabled = options_.verify;
    settings.compiler = options_.compiler;
    settings.time_limit = std::chrono::seconds(options_.verify_timeout);
    settings.compiler_flags = options_.compiler_flags;
    return settings;
}

int ConsoleHost::MaxLabels() {
    return options_.renumbering.max_labels;
}

int ConsoleHost::Jobs() {
    return options_.jobs > 0 ? options_.jobs : OnlineProcessors();
}

BackupChoice ConsoleHost::Backup() {
    return options_.backup;
}

void ConsoleHost::Note(std::string_view text) {
    diagnostics_ << "vornel: " << text << '\n';
}

bool ConsoleHost::PerUnit() {
    return options_.renumbering.per_unit;
}

std::string ConsoleHost::PerUnitHint() {
    return "Each program unit can be renumbered on its own with --per-unit.";
}

MessageAnswer ConsoleHost::ShowMessage(std::string_view text,
                                       std::optional<std::string_view> caption,
                                       MessageButtons buttons, MessageIcon icon) {
    // The interrupt question carries a warning icon but reports no problem.
    if ((icon == MessageIcon::Error || icon == MessageIcon::Warning) &&
        buttons != MessageButtons::YesNo) {
        problem_reported_ = true;
    }
    // -q keeps what is a problem or asks; a plain notice (the summary) is dropped.
    const bool notice = buttons == MessageButtons::Ok && icon == MessageIcon::Information;
    if ((options_.quiet || summary_held_) && notice)
        return MessageAnswer::Ok;
    diagnostics_ << (caption ? *caption : kApplicationName) << ": " << text << '\n';
    // Unasked, a file's question goes on (OK) or, with --no, stops the run
    // (Cancel); the interrupt question is always Yes: Ctrl-C was pressed.
    MessageAnswer answer = buttons == MessageButtons::YesNo ? MessageAnswer::Yes
                           : options_.assume_no             ? MessageAnswer::Cancel
                                                            : MessageAnswer::Ok;
    if (buttons != MessageButtons::Ok) {
        if (terminal_.ask_questions) {
            answer = Ask(buttons);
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
    line += diagnostic.severity == Severity::warning ? ": warning: " : ": error: ";
    line += diagnostic.text;
    return line;
}

void ConsoleHost::FileDone(const FileRecord& record) {
    for (const Diagnostic& diagnostic : record.diagnostics) {
        const std::string& path = !hidden_path_.empty() && diagnostic.file == hidden_path_
                                      ? shown_path_
                                      : diagnostic.file;
        diagnostics_ << "vornel: " << LocatedDiagnostic(diagnostic, path);
        // A folder is read only as a tree.
        std::error_code error;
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
MessageAnswer ConsoleHost::Ask(MessageButtons buttons) {
    const bool yes_no = buttons == MessageButtons::YesNo;
    const MessageAnswer first = yes_no ? MessageAnswer::Yes : MessageAnswer::Ok;
    const MessageAnswer second = yes_no ? MessageAnswer::No : MessageAnswer::Cancel;
    const std::string_view prompt =
        yes_no ? "[Y]es / [N]o (Enter: Yes)? " : "[O]K / [C]ancel (Enter: OK)? ";
    for (;;) {
        diagnostics_ << prompt << std::flush;
        std::string reply;
        if (!std::getline(answers_, reply)) {
            diagnostics_ << '\n' << "-> " << AnswerName(first) << '\n';
            return first;
        }
        const std::string word = Lower(Trim(reply));
        if (word.empty()) {
            return first;
        }
        if (yes_no ? (word == "y" || word == "yes") : (word == "o" || word == "ok")) {
            return first;
        }
        if (yes_no ? (word == "n" || word == "no") : (word == "c" || word == "cancel")) {
            return second;
        }
    }
}

bool ConsoleHost::DispatchPendingEvent() {
    if (interrupt_taken_ && !interrupt_requested) {
        // The batch cleared the request: the interrupt question was answered No.
        interrupt_taken_ = false;
        SettleInterruptRequest();
    }
    if (TakeInterruptRequest()) {
        interrupt_taken_ = true;
        interrupt_requested = true;
        return true;
    }
    return false;
}

void ConsoleHost::EnableActions(bool /*on*/) {}

void ConsoleHost::CloseMainWindow() {
    close_requested_ = true;
}

} // namespace vornel::cli
