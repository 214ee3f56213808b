#include "batch/renumber_batch.h"

#include "batch/batch_engines.h"
#include "batch/batch_steps.h"
#include "batch/leading_number.h"
#include "platform/platform_path.h"
#include "batch/run_state.h"
#include "verify/verify_step.h"
#include "renumber/renumber_source_file.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vornel {

namespace {

constexpr std::string_view kCaption = "Renumber Error";

constexpr int kMinStart = 1;
constexpr int kMaxStart = 90000;
constexpr int kMinIncrement = 1;
constexpr int kMaxIncrement = 9000;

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
    case RENUMBER_POSSIBLE_CONVERSION_ERROR:
        return {"(Warning) Possible Statement Label Conversion Error\n Please check Destination "
                "File.",
                MessageIcon::Warning, false};
    default:
        return {"Unknown Error", MessageIcon::Error, true};
    }
}

void ReportRenameFailure(BatchHost& host, const std::string& from, const std::string& to) {
    host.ShowMessage("Error : Can't rename from " + from + " to " + to + ".", kCaption,
                     MessageButtons::Ok, MessageIcon::Error);
}

// After an in-place renumbering: the source becomes base name + ".old" and the
// engine's base name + ".f$$" takes the source's name.  Neither step replaces
// a file that is not the source itself.  Where the file system allows it the
// source first gets ".old" as a second name and the renumbered file is then
// renamed over the source in one step, so that the source's name holds the
// old or the complete new text at every moment, even if the process dies in
// between.  Elsewhere two renames that never replace do the same; when the
// first fails the second finds the source still there and fails too, so the
// source stays as it was.
void PutRenumberedFileInPlace(BatchHost& host, const std::string& source_path,
                              const platform::PathParts& parts) {
    const InPlacePaths names = in_place_paths(parts.path());
    const std::string& old_path = names.old;
    const std::string& renumbered_path = names.scratch;
    if (platform::link_no_replace(source_path, old_path)) {
        if (!platform::rename_replacing(renumbered_path, source_path)) {
            // Back to where we started: the source under its own name only.
            platform::remove_file(old_path);
            ReportRenameFailure(host, renumbered_path, source_path);
        }
        return;
    }
    if (platform::entry_exists(old_path) || !platform::rename_no_replace(source_path, old_path))
        ReportRenameFailure(host, source_path, old_path);
    if (!platform::rename_no_replace(renumbered_path, source_path))
        ReportRenameFailure(host, renumbered_path, source_path);
}

// Where the engine has written the renumbered text of the current file.
std::string RenumberedPath(const platform::PathParts& parts) {
    if (in_place)
        return in_place_paths(parts.path()).scratch;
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

void StopRun(BatchHost& host, RunEnd end, int files_processed, int errors) {
    last_run_outcome = {end, files_processed, errors};
    ShowSummary(host, files_processed, errors);
    EndRun(host);
}

} // namespace

void RunRenumberBatch(BatchHost& host) {
    run_active = true;
    last_run_outcome = RunOutcome{};
    host.EnableActions(false);

    const RenumberOptions options = ReadOptions(host);
    RunForm run_form(host);
    if (!OptionsValid(options)) {
        last_run_outcome.end = RunEnd::invalid_options;
        host.ShowMessage("Invalid Start No. or Increment No.!", "Error Information",
                         MessageButtons::Ok, MessageIcon::Error);
        EndRun(host);
        return;
    }
    if (!PrepareDestinationFolder(host, kCaption)) {
        last_run_outcome.end = RunEnd::missing_destination;
        EndRun(host);
        return;
    }
    max_labels = MaxLabelsFromFirstArgument();
    const verify::VerifySettings verification = host.VerifyChoice();

    const RenumberEngine renumber = CurrentBatchEngines().renumber;
    const PerUnitProbe fits_per_unit = CurrentBatchEngines().fits_per_unit;
    const int count = host.ItemCount();
    int processed = 0;
    int errors = 0;
    for (int i = 0; i < count; ++i) {
        // A position left empty by a list replaced during the run holds no file.
        const std::optional<std::string> path = host.ItemText(i);
        if (!path)
            continue;
        host.SelectItem(i);
        ++processed;
        const platform::PathParts parts = platform::split_path(*path);
        in_place = WritesBesideSource(parts);
        const std::string prefix = "Error: <<" + parts.file_name() + ">>\n";
        const int form = run_form.ForFile(host, parts.extension);

        per_unit = options.per_unit;
        const int result = renumber(*path, destination_folder, options.start, *options.increment,
                                    form, options.debug_as_comment, options.truncate_73_80);
        if (result == RENUMBER_NO_MEMORY) {
            host.ShowMessage(
                "Memory Allocation Error or Insufficient Memory\n for Renumbering Work Area.",
                kCaption, MessageButtons::OkCancel, MessageIcon::Warning);
            run_active = false;
            last_run_outcome = {RunEnd::out_of_memory, processed, errors};
            host.CloseMainWindow();
            return;
        }
        if (WroteRenumberedFile(result))
            host.FileRenumbered(*path, RenumberedPath(parts), result);
        if (result == RENUMBER_OK) {
            // With verification the renumbered file replaces the source only
            // when both compile to the same program; with a destination
            // folder the outcome is only reported.
            bool replace = in_place;
            if (verification.enabled) {
                const verify::VerifyStepOutcome checked = verify::VerifyRenumberedFile(
                    verification, *path, RenumberedPath(parts), form, options.debug_as_comment);
                AppendToRenumberingLog(checked.log_lines);
                replace = replace && checked.may_replace;
                if (checked.counts_as_error)
                    ++errors;
                if (!checked.message.empty() &&
                    host.ShowMessage(prefix + checked.message, kCaption, MessageButtons::OkCancel,
                                     checked.warning ? MessageIcon::Warning : MessageIcon::Error) ==
                        MessageAnswer::Cancel) {
                    StopRun(host, RunEnd::cancelled, processed, errors);
                    return;
                }
            }
            if (replace)
                PutRenumberedFileInPlace(host, *path, parts);
        } else {
            ResultMessage message = MessageForResult(result);
            if (result == RENUMBER_DUPLICATE_LABEL && !options.per_unit && fits_per_unit) {
                const std::string hint = host.PerUnitHint();
                if (!hint.empty() && fits_per_unit(*path, form, options.debug_as_comment))
                    message.text += "\n" + hint;
            }
            if (message.counts_as_error)
                ++errors;
            if (host.ShowMessage(prefix + message.text, kCaption, MessageButtons::OkCancel,
                                 message.icon) == MessageAnswer::Cancel) {
                StopRun(host, RunEnd::cancelled, processed, errors);
                return;
            }
        }
        if (PumpBetweenFiles(host)) {
            StopRun(host, RunEnd::interrupted, processed, errors);
            return;
        }
    }
    StopRun(host, RunEnd::completed, processed, errors);
}

} // namespace vornel
