#include "batch/renumber_batch.h"

#include "batch/batch_engines.h"
#include "batch/batch_steps.h"
#include "batch/leading_number.h"
#include "batch/run_state.h"
#include "platform/platform_path.h"
#include "renumber/in_place_paths.h"
#include "renumber/renumber_source_file.h"
#include "verify/verify_step.h"

#include <exception>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vornel {

namespace {

constexpr std::string_view kCaption = "Renumber Error";

constexpr int kMinStart = 1;
constexpr int kMaxStart = 90000;
constexpr int kMinIncrement = 1;
constexpr int kMaxIncrement = 9000;

// A fault of the batch itself, not of the file.
constexpr std::string_view kInternalErrorText = "Internal Error while Renumbering this File.";

struct RenumberOptions {
    bool debug_as_comment;
    bool truncate_73_80;
    std::optional<int> increment;
    int start;
    bool per_unit;
};

RenumberOptions ReadOptions(BatchHost& host) {
    RenumberOptions options;
    options.debug_as_comment = host.DebugAsComment();
    options.truncate_73_80 = host.Truncate73to80();
    options.increment = host.IncrementValue();
    options.start = LeadingNumber(host.StartText());
    options.per_unit = host.PerUnit();
    return options;
}

bool OptionsValid(const RenumberOptions& options) {
    return options.start >= kMinStart && options.start <= kMaxStart && options.increment &&
           *options.increment >= kMinIncrement && *options.increment <= kMaxIncrement;
}

struct ResultMessage {
    std::string text; // follows the file's prefix
    MessageIcon icon;
    bool counts_as_error;
};

// The message for a failed file; result 0 and -10 have none of this kind.
ResultMessage MessageForResult(int result) {
    switch (result) {
    case RENUMBER_SOURCE_NOT_OPENED:
        return {"Source file cannot be opened.", MessageIcon::Error, true};
    case RENUMBER_OUTPUT_NOT_CREATED:
        return {"Desination file cannot be created.", MessageIcon::Error, true};
    case RENUMBER_DUPLICATE_LABEL:
        return {"Abort due to Duplicate Definition of Statement Label in Source Program.",
                MessageIcon::Error, true};
    case RENUMBER_TOO_MANY_LABELS:
        return {"Abort due to excess of Statement Labels over Max. Allowable Number (" +
                    std::to_string(max_labels) + ").",
                MessageIcon::Error, true};
    case RENUMBER_LABEL_OVERFLOW:
        return {"New Statement Label exceeds Max. Value in Destination Program.",
                MessageIcon::Error, true};
    case RENUMBER_LOG_NOT_OPENED:
        return {"Open Error for Log File.", MessageIcon::Error, true};
    case RENUMBER_DEBUG_COLUMN_OVERFLOW:
        return {"Column Overflow at Debug Line.", MessageIcon::Error, true};
    case RENUMBER_UNDEFINED_LABEL:
        return {"Statement Label is not defined.\n Please check Source Program.",
                MessageIcon::Error, true};
    case RENUMBER_NOT_SINGLE_BYTE_TEXT:
        return {"Source file is not single-byte text (UTF-16 or UTF-32).", MessageIcon::Error,
                true};
    case RENUMBER_POSSIBLE_CONVERSION_ERROR:
        return {"(Warning) Possible Statement Label Conversion Error\n Please check Destination "
                "File.",
                MessageIcon::Warning, false};
    // An engine's internal error (RENUMBER_INTERNAL_ERROR), which the engine
    // has written into the log, falls here too: an error of that file only.
    default:
        return {"Unknown Error", MessageIcon::Error, true};
    }
}

void ReportRenameFailure(BatchHost& host, const std::string& from, const std::string& to) {
    host.ShowMessage("Error : Can't rename from " + from + " to " + to + ".", kCaption,
                     MessageButtons::Ok, MessageIcon::Error);
}

struct RenameFailure {
    std::string from;
    std::string to;
};

// After an in-place renumbering: the source becomes base name + ".old" and the
// engine's base name + ".f$$" takes the source's name.  Neither step replaces
// a file that is not the source itself.  Where the file system allows it the
// source first gets ".old" as a second name and the renumbered file is then
// renamed over the source in one step, so that the source's name holds the
// old or the complete new text at every moment, even if the process dies in
// between.  Elsewhere two renames that never replace do the same; when the
// first fails the second finds the source still there and fails too, so the
// source stays as it was.  Returns the renames that failed.
std::vector<RenameFailure> SwapInPlace(const InPlaceSwap& swap) {
    std::vector<RenameFailure> failures;
    if (platform::link_no_replace(swap.source, swap.old_copy)) {
        if (!platform::rename_replacing(swap.renumbered, swap.source)) {
            // Back to where we started: the source under its own name only.
            platform::remove_file(swap.old_copy);
            failures.push_back({swap.renumbered, swap.source});
        }
        return failures;
    }
    if (platform::entry_exists(swap.old_copy) ||
        !platform::rename_no_replace(swap.source, swap.old_copy))
        failures.push_back({swap.source, swap.old_copy});
    if (!platform::rename_no_replace(swap.renumbered, swap.source))
        failures.push_back({swap.renumbered, swap.source});
    return failures;
}

// The swap between the host's two hooks, then a message for each failed
// rename; false when the renumbered file did not take the source's place.
bool PutRenumberedFileInPlace(BatchHost& host, const InPlaceSwap& swap) {
    host.BeforeInPlaceSwap(swap);
    const std::vector<RenameFailure> failures = SwapInPlace(swap);
    host.AfterInPlaceSwap();
    for (const RenameFailure& failure : failures)
        ReportRenameFailure(host, failure.from, failure.to);
    return failures.empty();
}

InPlaceSwap InPlaceSwapFor(const std::string& source_path) {
    InPlacePaths names = in_place_paths(source_path);
    return {source_path, std::move(names.old), std::move(names.scratch)};
}

// Where the engine has written the renumbered text of the current file.
std::string RenumberedPath(const std::string& source_path, const platform::PathParts& parts) {
    if (in_place)
        return InPlaceSwapFor(source_path).renumbered;
    return destination_folder + parts.file_name();
}

// The results after which the engine has written the whole renumbered file.
bool WroteRenumberedFile(int result) {
    return result == RENUMBER_OK || result == RENUMBER_LABEL_OVERFLOW ||
           result == RENUMBER_DEBUG_COLUMN_OVERFLOW || result == RENUMBER_UNDEFINED_LABEL ||
           result == RENUMBER_POSSIBLE_CONVERSION_ERROR;
}

// The batch's own lines after the job's lines in the renumbering log, which
// is still open; nothing when no log is open.
void AppendToRenumberingLog(const std::vector<std::string>& lines) {
    append_to_renumbering_log(lines);
}

// What a run holds from its start to its end.
struct RenumberRun {
    BatchHost& host;
    RenumberOptions options;
    RunForm form;
    verify::VerifySettings verification;
    BatchEngines engines;
    RunOutcome outcome;
};

// What the run does after a file.
enum class AfterFile { go_on, cancel, out_of_memory };

AfterFile AskToGoOn(BatchHost& host, const std::string& text, MessageIcon icon) {
    return host.ShowMessage(text, kCaption, MessageButtons::OkCancel, icon) == MessageAnswer::Cancel
               ? AfterFile::cancel
               : AfterFile::go_on;
}

AfterFile ReportNoMemory(BatchHost& host) {
    host.ShowMessage("Memory Allocation Error or Insufficient Memory\n for Renumbering Work Area.",
                     kCaption, MessageButtons::OkCancel, MessageIcon::Warning);
    return AfterFile::out_of_memory;
}

// A file renumbered without complaint: with verification it replaces the
// source only when both compile to the same program; with a destination
// folder the outcome is only reported.
AfterFile FinishRenumberedFile(RenumberRun& run, const std::string& path,
                               const platform::PathParts& parts, int form,
                               const std::string& prefix) {
    bool replace = in_place;
    if (run.verification.enabled) {
        const verify::VerifyStepOutcome checked =
            verify::VerifyRenumberedFile(run.verification, path, RenumberedPath(path, parts), form,
                                         run.options.debug_as_comment);
        AppendToRenumberingLog(checked.log_lines);
        replace = replace && checked.may_replace;
        if (checked.counts_as_error)
            ++run.outcome.errors;
        if (!checked.message.empty() &&
            AskToGoOn(run.host, prefix + checked.message,
                      checked.warning ? MessageIcon::Warning : MessageIcon::Error) ==
                AfterFile::cancel)
            return AfterFile::cancel;
    }
    // A file left unreplaced is not done as asked.
    if (replace && !PutRenumberedFileInPlace(run.host, InPlaceSwapFor(path)))
        ++run.outcome.errors;
    return AfterFile::go_on;
}

AfterFile ReportFailedFile(RenumberRun& run, const std::string& path, int form, int result,
                           const std::string& prefix) {
    ResultMessage message = MessageForResult(result);
    if (result == RENUMBER_DUPLICATE_LABEL && !run.options.per_unit && run.engines.fits_per_unit) {
        const std::string hint = run.host.PerUnitHint();
        if (!hint.empty() && run.engines.fits_per_unit(path, form, run.options.debug_as_comment))
            message.text += "\n" + hint;
    }
    if (message.counts_as_error)
        ++run.outcome.errors;
    return AskToGoOn(run.host, prefix + message.text, message.icon);
}

// One file of the list: the engine call and what its result asks for.
AfterFile RenumberFile(RenumberRun& run, const std::string& path) {
    const platform::PathParts parts = platform::split_path(path);
    in_place = WritesBesideSource(parts);
    const std::string prefix = "Error: <<" + parts.file_name() + ">>\n";
    const int form = run.form.ForFile(run.host, parts.extension);

    per_unit = run.options.per_unit;
    const int result =
        run.engines.renumber(path, destination_folder, run.options.start, *run.options.increment,
                             form, run.options.debug_as_comment, run.options.truncate_73_80);
    if (result == RENUMBER_NO_MEMORY)
        return ReportNoMemory(run.host);
    if (WroteRenumberedFile(result))
        run.host.FileRenumbered(path, RenumberedPath(path, parts), result);
    if (result == RENUMBER_OK)
        return FinishRenumberedFile(run, path, parts, form, prefix);
    return ReportFailedFile(run, path, form, result, prefix);
}

// The same, with a fault of the batch itself told apart: only an allocation
// failure ends the run as lack of memory; any other is an error of this file.
AfterFile RenumberFileSafely(RenumberRun& run, const std::string& path) {
    try {
        return RenumberFile(run, path);
    } catch (const std::bad_alloc&) {
        return ReportNoMemory(run.host);
    } catch (const std::exception&) {
        ++run.outcome.errors;
        return AskToGoOn(run.host,
                         "Error: <<" + platform::split_path(path).file_name() + ">>\n" +
                             std::string(kInternalErrorText),
                         MessageIcon::Error);
    }
}

} // namespace

RunOutcome RunRenumberBatch(BatchHost& host) {
    run_active = true;
    host.EnableActions(false);

    RenumberRun run{host, ReadOptions(host), RunForm(host), {}, CurrentBatchEngines(), {}};
    if (!OptionsValid(run.options)) {
        host.ShowMessage("Invalid Start No. or Increment No.!", "Error Information",
                         MessageButtons::Ok, MessageIcon::Error);
        return FinishRun(host, RunKind::renumber, {RunEnd::invalid_options, 0, 0});
    }
    if (!PrepareDestinationFolder(host, kCaption))
        return FinishRun(host, RunKind::renumber, {RunEnd::missing_destination, 0, 0});
    max_labels = host.MaxLabels();
    run.verification = host.VerifyChoice();

    const int count = host.ItemCount();
    for (int i = 0; i < count; ++i) {
        // A position left empty by a list replaced during the run holds no file.
        const std::optional<std::string> path = host.ItemText(i);
        if (!path)
            continue;
        host.SelectItem(i);
        ++run.outcome.files_processed;
        switch (RenumberFileSafely(run, *path)) {
        case AfterFile::out_of_memory:
            run.outcome.end = RunEnd::out_of_memory;
            return FinishRun(host, RunKind::renumber, run.outcome);
        case AfterFile::cancel:
            run.outcome.end = RunEnd::cancelled;
            return FinishRun(host, RunKind::renumber, run.outcome);
        case AfterFile::go_on:
            break;
        }
        if (PumpBetweenFiles(host)) {
            run.outcome.end = RunEnd::interrupted;
            return FinishRun(host, RunKind::renumber, run.outcome);
        }
    }
    run.outcome.end = RunEnd::completed;
    return FinishRun(host, RunKind::renumber, run.outcome);
}

} // namespace vornel
