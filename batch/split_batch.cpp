#include "batch/split_batch.h"

#include "batch/batch_engines.h"
#include "batch/batch_steps.h"
#include "batch/run_state.h"
#include "batch/splitting_ahead.h"
#include "batch/staged_split.h"
#include "batch/unit_folders.h"
#include "platform/output_registry.h"
#include "platform/platform_path.h"
#include "split/split_source_file.h"

#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace vornel {

namespace {

constexpr std::string_view kCaption = "Split Error";
constexpr std::string_view kHoldsTheSourceText =
    "Unit folder would be the source's own folder or one above it: nothing written.";
constexpr std::string_view kWrittenBeforeText =
    "Unit folder was already written in this run: not written again.";
// A fault of the batch itself, not of the file.
constexpr const char* kInternalErrorText = "Internal Error while Splitting this File.";

std::string_view MessageForResult(int result) {
    switch (result) {
    case SPLIT_SOURCE_NOT_OPENED:
        return "Source file cannot be opened.";
    case SPLIT_SCRATCH_NOT_CREATED:
        return "Temporary file cannot be created.";
    case SPLIT_LOG_NOT_CREATED:
        return "Log file cannot be created.";
    case SPLIT_NAME_SPACE_EXHAUSTED:
        return "Name space exhausted.";
    case SPLIT_UNIT_FILE_NOT_WRITTEN:
        return "Unable to write Destination file.";
    case SPLIT_UNITS_INCOMPLETE:
        return "Units incomplete or out of place: see the split log.";
    case SPLIT_NO_UNIT_FOUND:
        return "(Warning) No program unit found: all lines kept in one file.";
    default:
        return "Conversion Error.";
    }
}

// Splits one file into its unit folder, or takes over what was done for it
// ahead of its turn; false with the text of the message when the file
// failed or, with `warning` set, was split with a warning.  A fault of the
// batch itself is an error of this file.
bool SplitFile(const std::string& path, int form, const std::string& unit_folder,
               StagedSplit* staged, std::string& failure_text, bool& warning) {
    try {
        const bool take_over = staged != nullptr && TakeOverStagedSplit(*staged);
        const int result =
            take_over ? staged->result : CurrentBatchEngines().split(path, unit_folder, form);
        if (result == SPLIT_OK)
            return true;
        warning = result == SPLIT_NO_UNIT_FOUND;
        failure_text = std::string(MessageForResult(result));
    } catch (const std::exception&) {
        failure_text = kInternalErrorText;
    }
    return false;
}

} // namespace

RunOutcome RunSplitBatch(BatchHost& host) {
    run_active = true;
    host.EnableActions(false);

    RunForm run_form(host);
    const int count = host.ItemCount();
    if (!PrepareDestinationFolder(host, kCaption)) {
        return FinishRun(host, RunKind::split, {RunEnd::missing_destination, 0, 0});
    }

    // With several jobs, the files after the current one are split ahead,
    // each by an engine of its own; the real engine only.  Their forms come
    // from a form of their own, asked in list order.
    RunForm ahead_form(host);
    std::unique_ptr<SplittingAhead> ahead;
    if (host.Jobs() > 1 && count > 1 && CurrentBatchEngines().split == &split_source_file) {
        ahead = std::make_unique<SplittingAhead>(
            host, host.Jobs(), [&host, &ahead_form](const std::string& extension) {
                return ahead_form.ForFile(host, extension);
            });
    }

    int processed = 0;
    int errors = 0;
    platform::OutputRegistry outputs;   // the unit folders written into
    platform::FolderIdentities folders; // the folders of the sources and the destination
    for (int i = 0; i < count; ++i) {
        // A position left empty by a list replaced during the run holds no file.
        const std::optional<std::string> path = ahead ? ahead->ItemText(i) : host.ItemText(i);
        if (!path)
            continue;
        host.SelectItem(i);
        StagedSplit* staged = ahead ? &ahead->Job() : nullptr;
        const platform::PathParts parts = platform::split_path(*path);
        const std::string prefix = "Error: " + parts.file_name() + " :\n";

        const std::string unit_folder = UnitFolderFor(parts, &folders);
        // A unit folder holding the source, or one that an earlier file of
        // the run has written, is not written into.
        if (HoldsTheSource(unit_folder, parts) || outputs.contains(unit_folder)) {
            ++processed;
            ++errors;
            const std::string_view text =
                outputs.contains(unit_folder) ? kWrittenBeforeText : kHoldsTheSourceText;
            if (staged != nullptr)
                DiscardStagedSplit(*staged);
            if (host.ShowMessage(prefix + std::string(text), kCaption, MessageButtons::OkCancel,
                                 MessageIcon::Error) == MessageAnswer::Cancel) {
                return FinishRun(host, RunKind::split, {RunEnd::cancelled, processed, errors});
            }
            if (PumpBetweenFiles(host)) {
                return FinishRun(host, RunKind::split, {RunEnd::interrupted, processed, errors});
            }
            continue;
        }
        // What was split ahead stands for this file when it was split in the
        // same form into the same folder; where no unit folder stands yet,
        // the job's folder becomes it.
        const int form = run_form.ForFile(host, parts.extension);
        if (staged != nullptr &&
            (staged->at_turn || staged->form != form || staged->unit_folder != unit_folder)) {
            DiscardStagedSplit(*staged);
            staged = nullptr;
        }
        const bool moved_in = staged != nullptr && MoveInStagedUnitFolder(*staged);
        // Only a missing parent stops the run; an existing folder is used as it is.
        if (!moved_in && platform::make_directory(unit_folder) ==
                             platform::MakeDirectoryResult::parent_missing) {
            host.ShowMessage("Unable to make Destination Folder.", kCaption, MessageButtons::Ok,
                             MessageIcon::Error);
            return FinishRun(host, RunKind::split, {RunEnd::folder_not_created, processed, errors});
        }
        ++processed;
        outputs.claim(unit_folder);
        std::string failure_text;
        bool warning = false;
        const bool split = SplitFile(*path, form, unit_folder, staged, failure_text, warning);
        if (staged != nullptr && !staged->taken_over)
            DiscardStagedSplit(*staged);
        if (!split) {
            errors += warning ? 0 : 1;
            if (host.ShowMessage(prefix + failure_text, kCaption, MessageButtons::OkCancel,
                                 warning ? MessageIcon::Warning : MessageIcon::Error) ==
                MessageAnswer::Cancel) {
                return FinishRun(host, RunKind::split, {RunEnd::cancelled, processed, errors});
            }
        }
        if (PumpBetweenFiles(host)) {
            return FinishRun(host, RunKind::split, {RunEnd::interrupted, processed, errors});
        }
    }
    return FinishRun(host, RunKind::split, {RunEnd::completed, processed, errors});
}

} // namespace vornel
