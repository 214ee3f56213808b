/*
 * Holds the steps around a batch run: working out the destination and the source form, asking
 * about an interrupt between files, and closing the run with a summary. StartRun raises run_active
 * and FinishRun lowers it again, directly or through EndRun. PumpBetweenFiles polls
 * interrupt_requested, which may be set from outside. Messages, questions and progress go through
 * the FrontEnd passed in.
 */
#include "batch/batch_steps.h"

#include "batch/run_state.h"
#include "fortran/source_form.h"
#include "platform/path_text.h"
#include "renumber/column_report.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace vornel {

namespace {

bool is_white_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && is_white_space(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && is_white_space(text.back()))
        text.remove_suffix(1);
    return text;
}

// Stops at one character so that a root such as "/" survives; "out//" becomes "out".
std::string_view without_trailing_separators(std::string_view path) {
    while (path.size() > 1 && platform::is_path_separator(path.back()))
        path.remove_suffix(1);
    return path;
}

char lower_ascii(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

bool equal_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lower_ascii(a[i]) != lower_ascii(b[i]))
            return false;
    }
    return true;
}

} // namespace

// With '/' as the separator, " out " becomes "out/" and "out/" stays as it is. Blank text gives an
// empty string without a separator, which WritesBesideSource and DestinationFor take to mean that
// no destination folder was given.
std::string DestinationFolderOf(std::string_view typed) {
    std::string folder(trimmed(typed));
    if (!folder.empty() && !platform::ends_with_separator(folder))
        folder += platform::kPathSeparator;
    return folder;
}

// An empty string in the result is a success, so callers must test the optional itself and not the
// text; only nullopt means that the user was told of a missing folder.
std::optional<std::string> PrepareDestinationFolder(const RunSettings& settings,
                                                    const FrontEnd& front,
                                                    std::string_view caption) {
    const std::string folder = DestinationFolderOf(settings.destination);
    // The name as typed is looked up: an existing entry of any kind passes, and
    // the engine reports what it cannot write there.
    if (folder.empty() || platform::entry_exists(without_trailing_separators(folder)))
        return folder;
    const std::string text = "Destination Folder (" + folder + ") does not exist !";
    front.messages.Show({text, caption, MessageIcon::None});
    return std::nullopt;
}

// The extension is compared with its dot and in any letter case: ".F" is fixed form, while ".f90"
// and an empty extension are free form.
int FormForFile(std::string_view extension) {
    // .ftn and .fpp are fixed form too, as compilers take them.
    for (std::string_view fixed : {".f", ".for", ".f77", ".ftn", ".fpp"}) {
        if (equal_ignoring_case(extension, fixed))
            return FIXED_FORM;
    }
    return FREE_FORM;
}

// A Yes returns with interrupt_requested still set, and EndRun clears it later. Any other answer
// clears it here and the loop goes on, so that a new request raised by a later event is asked
// about again. The loop ends once DispatchPendingEvent returns false.
bool PumpBetweenFiles(const FrontEnd& front) {
    // The flag is looked at before the first event as well: a front end may set
    // it outside any event (the console's Ctrl-C), and the question must follow.
    do {
        if (interrupt_requested) {
            const MessageAnswer answer =
                front.questions.Ask({kInterruptQuestion, kInterruptCaption, MessageIcon::Warning},
                                    MessageButtons::YesNo);
            if (answer == MessageAnswer::Yes)
                return true;
            interrupt_requested = false;
        }
    } while (front.questions.DispatchPendingEvent());
    return false;
}

void StartRun(const RunSettings& settings, const FrontEnd& front) {
    run_active = true;
    front.progress.RunStarted(int(settings.files.size()));
}

void EndRun(const FrontEnd& front) {
    run_active = false;
    interrupt_requested = false;
    front.progress.RunEnded();
}

// Gives the text to add to an open failure, or an empty string when the descriptor limit is not to
// blame. If the error number passed in does not settle it, the source is opened once more just to
// see which error comes back, and a descriptor gained that way is closed at once.
std::string OpenFailureCause(int error_number, const std::string& source) {
    constexpr const char* kTooMany = " (too many open files)";
    if (error_number == EMFILE || error_number == ENFILE)
        return kTooMany;
#ifdef _WIN32
    const int descriptor = _wopen(platform::wide_path(source).c_str(), _O_RDONLY | _O_BINARY);
    if (descriptor >= 0) {
        _close(descriptor);
        return {};
    }
    if (errno == EMFILE)
        return kTooMany;
#else
    // O_NONBLOCK keeps the trial from waiting for a writer when the source is a named pipe, and
    // O_NOCTTY keeps a terminal from becoming the controlling one.
    const int descriptor = ::open(source.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor >= 0) {
        ::close(descriptor);
        return {};
    }
    if (errno == EMFILE || errno == ENFILE)
        return kTooMany;
#endif
    return {};
}

// The order differs by kind. A split ends the run before its summary and shows one for every
// outcome; a renumbering shows the summary while run_active is still set, and shows none after
// running out of memory, invalid options or a missing destination. The outcome is handed back
// unchanged.
RunOutcome FinishRun(const FrontEnd& front, RunKind kind, const RunOutcome& outcome) {
    if (kind == RunKind::split) {
        EndRun(front);
        ShowSummary(front, outcome);
        return outcome;
    }
    switch (outcome.end) {
    case RunEnd::out_of_memory:
        run_active = false;
        front.progress.RunAbandoned();
        break;
    case RunEnd::invalid_options:
    case RunEnd::missing_destination:
        EndRun(front);
        break;
    default:
        ShowSummary(front, outcome);
        EndRun(front);
        break;
    }
    return outcome;
}

// Auto leaves form_ empty, so that ForFile takes the form from each extension.
RunForm::RunForm(UserQuestions& questions) {
    switch (questions.FormChoice()) {
    case FormOption::Fixed:
        form_ = FIXED_FORM;
        break;
    case FormOption::Free:
        form_ = FREE_FORM;
        break;
    case FormOption::Auto:
        break;
    }
}

// Under Auto each file replaces form_. If the choice leaves Auto during a run, the last form found
// stays in force: after "a.f" under Auto, a following ".f90" file is still read as fixed form. The
// extension decides at the end only when form_ was never set.
int RunForm::ForFile(UserQuestions& questions, std::string_view extension) {
    if (questions.FormChoice() == FormOption::Auto)
        form_ = FormForFile(extension);
    return form_ ? *form_ : FormForFile(extension);
}

bool WritesBesideSource(const platform::PathParts& source, const std::string& destination,
                        platform::FolderIdentities* folders) {
    if (destination.empty())
        return true;
    // A path without a folder names a file of the current directory.
    std::string folder = source.folder();
    if (folder.empty())
        folder = ".";
    return folders != nullptr ? folders->same_directory(folder, destination)
                              : platform::same_directory(folder, destination);
}

// Joins the run's folder with the subfolder of file i: "out/" and "a" give "out/a/". A negative i,
// or one past the end of subfolders, gives "out/" alone. The folder must already end in a
// separator, as DestinationFolderOf leaves it, since none is added between the two.
std::string DestinationFor(const RunSettings& settings, const std::string& destination_folder,
                           int i) {
    if (destination_folder.empty())
        return {};
    std::string below =
        i >= 0 && std::size_t(i) < settings.subfolders.size() ? settings.subfolders[i] : "";
    if (!below.empty() && !platform::ends_with_separator(below))
        below += platform::kPathSeparator;
    return destination_folder + below;
}

bool MakeDestinationSubfolder(const std::string& folder, std::string& reason) {
    const std::filesystem::path path = platform::native_path(without_trailing_separators(folder));
    std::error_code error;
    std::filesystem::create_directories(path, error);
    std::error_code looked;
    // The folder's presence decides, not the error of the creation, so one that exists by now
    // passes in any case. The error only supplies the reason.
    if (std::filesystem::is_directory(path, looked))
        return true;
    reason = error ? error.message() : "not a folder";
    return false;
}

// Files with errors count as processed, so 10 processed with 3 errors reads "7 Files Completed !
// (Error on 3 files)".
std::string SummaryText(int files_processed, int errors) {
    char text[96];
    std::snprintf(text, sizeof text, "%d Files Completed ! (Error on %d files)",
                  files_processed - errors, errors);
    return text;
}

void ShowSummary(const FrontEnd& front, const RunOutcome& outcome) {
    std::string text = SummaryText(outcome.files_processed, outcome.errors);
    if (outcome.lines_cut > 0)
        text += "\n" + renumber::lines_cut_text(outcome.lines_cut, outcome.fixed_line_length);
    front.messages.Show({text, std::nullopt, MessageIcon::Information, MessageKind::summary});
}

} // namespace vornel
