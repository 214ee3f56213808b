#include "batch/split_batch.h"

#include "batch/batch_engines.h"
#include "batch/batch_steps.h"
#include "batch/run_state.h"
#include "batch/splitting_ahead.h"
#include "batch/staged_split.h"
#include "batch/unit_folders.h"
#include "platform/folder_listing.h"
#include "platform/failure_reason.h"
#include "platform/output_registry.h"
#include "platform/platform_path.h"
#include "platform/safe_files.h"
#include "split/split_engine.h"

#include <cerrno>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace vornel {

namespace {

constexpr std::string_view kCaption = "Split Error";
constexpr std::string_view kHoldsTheSourceText =
    "Unit folder would be the source's own folder or one above it: nothing written.";
constexpr std::string_view kLinkText =
    "Unit folder is a symbolic link: nothing written through it.";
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

// A failed split in its record: the result, its stable identifier and the
// located text, with the system's reason where a file could not be opened.
void NoteFailure(FileRecord& record, int result, std::string_view shown) {
    std::string_view id = "internal-error";
    std::string text(shown);
    Severity severity = Severity::error;
    record.result = FileResult::error;
    switch (result) {
    case SPLIT_SOURCE_NOT_OPENED: {
        id = "source-not-opened";
        const std::string reason = platform::reading_failure(record.path);
        text = "cannot open the source" + (reason.empty() ? "" : ": " + reason);
        break;
    }
    case SPLIT_SCRATCH_NOT_CREATED:
        id = "scratch-not-created";
        break;
    case SPLIT_LOG_NOT_CREATED:
        id = "log-not-created";
        break;
    case SPLIT_NAME_SPACE_EXHAUSTED:
        id = "name-space-exhausted";
        record.result = FileResult::refused;
        break;
    case SPLIT_UNIT_FILE_NOT_WRITTEN:
        id = "unit-file-not-written";
        break;
    case SPLIT_UNITS_INCOMPLETE:
        id = "units-incomplete";
        record.result = FileResult::refused;
        break;
    case SPLIT_SOURCE_NOT_TEXT:
        id = "not-single-byte-text";
        text = "the source is not single-byte text (UTF-16 or UTF-32)";
        record.result = FileResult::refused;
        break;
    case SPLIT_NO_UNIT_FOUND:
        id = "no-unit-found";
        text = "no program unit found: all lines kept in one file";
        record.result = FileResult::completed;
        severity = Severity::warning;
        break;
    default:
        break;
    }
    if (!text.empty() && text.back() == '.')
        text.pop_back();
    record.diagnostics.push_back({record.path, 0, 0, std::string(id), text, severity});
}

// Splits one file into its unit folder, or takes over what was done for it
// ahead of its turn; false with the text of the message when the file
// failed or, with `warning` set, was split with a warning.  A fault of the
// batch itself is an error of this file.
bool SplitFile(const BatchEngines& engines, split::SplitEngine& engine, const std::string& path,
               int form, const std::string& unit_folder, StagedSplit* staged,
               std::string& failure_text, FileRecord& record, bool& warning) {
    record.code = SPLIT_INTERNAL_ERROR;
    try {
        const bool take_over = staged != nullptr && TakeOverStagedSplit(*staged);
        errno = 0;
        const int result = take_over
                               ? staged->result
                               : engines.split(engine, path, unit_folder, source_form_of(form));
        const int error_number = errno;
        record.code = result;
        if (result == SPLIT_OK)
            return true;
        warning = result == SPLIT_NO_UNIT_FOUND;
        failure_text = std::string(MessageForResult(result));
        if (result == SPLIT_SOURCE_NOT_OPENED || result == SPLIT_SCRATCH_NOT_CREATED ||
            result == SPLIT_LOG_NOT_CREATED || result == SPLIT_UNIT_FILE_NOT_WRITTEN)
            failure_text += OpenFailureCause(error_number, path);
        NoteFailure(record, result, failure_text);
    } catch (const std::exception&) {
        failure_text = kInternalErrorText;
        NoteFailure(record, SPLIT_INTERNAL_ERROR, failure_text);
    }
    return false;
}

std::string WithoutTrailingSeparator(std::string path) {
    while (path.size() > 1 && platform::is_path_separator(path.back()))
        path.pop_back();
    return path;
}

// Removes a unit folder that this turn made, after a split that wrote no
// usable units into it: nothing half done stays.  A folder that stood
// before, or one whose units are kept with a log that tells what is
// missing, stays.
void RemoveFailedUnitFolder(const std::string& unit_folder, bool made_now, int result) {
    if (!made_now || result == SPLIT_OK || result == SPLIT_UNITS_INCOMPLETE ||
        result == SPLIT_NO_UNIT_FOUND)
        return;
    const std::string folder = WithoutTrailingSeparator(unit_folder);
    if (platform::entry_kind(folder) != platform::EntryKind::directory)
        return;
    platform::remove_tree(folder);
}

} // namespace

RunOutcome RunSplitBatch(RunSettings settings, const FrontEnd& front) {
    BatchSession session;
    return RunSplitBatch(std::move(settings), front, session);
}

RunOutcome RunSplitBatch(RunSettings settings, const FrontEnd& front, BatchSession& session) {
    StartRun(settings, front);

    RunForm run_form(front.questions);
    const int count = int(settings.files.size());
    const std::optional<std::string> prepared = PrepareDestinationFolder(settings, front, kCaption);
    if (!prepared) {
        return FinishRun(front, RunKind::split, {RunEnd::missing_destination, 0, 0});
    }
    const std::string& destination_folder = *prepared;
    const BatchEngines& engines = session.engines;
    split::SplitEngine engine;

    // With several jobs, the files after the current one are split ahead,
    // each by an engine of its own; the real engine only.  Their forms come
    // from a form of their own, asked in list order.
    RunForm ahead_form(front.questions);
    std::unique_ptr<SplittingAhead> ahead;
    if (settings.jobs > 1 && count > 1 && engines.real) {
        ahead = std::make_unique<SplittingAhead>(
            settings, front.messages, destination_folder, settings.jobs,
            [&front, &ahead_form](const std::string& extension) {
                return ahead_form.ForFile(front.questions, extension);
            });
    }

    int processed = 0;
    int errors = 0;
    platform::OutputRegistry outputs;   // the unit folders written into
    platform::FolderIdentities folders; // the folders of the sources and the destination
    for (int i = 0; i < count; ++i) {
        const std::string& path = settings.files[std::size_t(i)];
        front.progress.FileStarted(i, path);
        StagedSplit* staged = ahead ? &ahead->Take(i) : nullptr;
        FileRecord record;
        record.path = path;
        // Told whatever became of the file, on every way out of its turn.
        struct Done {
            ProgressSink& progress;
            const FileRecord& record;
            ~Done() { progress.FileDone(record); }
        } done{front.progress, record};
        const platform::PathParts parts = platform::split_path(path);
        const std::string prefix = "Error: " + parts.file_name() + " :\n";

        const std::string destination = DestinationFor(settings, destination_folder, i);
        const std::string unit_folder = UnitFolderFor(parts, destination, &folders);
        if (!WritesBesideSource(parts, destination, &folders))
            record.output = WithoutTrailingSeparator(unit_folder);
        // A unit folder holding the source, one that an earlier file of the
        // run has written, or a link in its place is not written into.
        const bool link = platform::entry_kind(WithoutTrailingSeparator(unit_folder)) ==
                          platform::EntryKind::link;
        if (link || HoldsTheSource(unit_folder, parts) || outputs.contains(unit_folder)) {
            ++processed;
            ++errors;
            const bool written_before = outputs.contains(unit_folder);
            const std::string_view text = link             ? kLinkText
                                          : written_before ? kWrittenBeforeText
                                                           : kHoldsTheSourceText;
            if (staged != nullptr)
                DiscardStagedSplit(*staged);
            record.result = FileResult::error;
            record.diagnostics.push_back({record.path, 0, 0,
                                          link             ? "unit-folder-is-link"
                                          : written_before ? "written-before"
                                                           : "unit-folder-holds-source",
                                          std::string(text.substr(0, text.size() - 1)),
                                          Severity::error});
            record.messages.push_back(prefix + std::string(text));
            if (front.questions.Ask({record.messages.back(), kCaption, MessageIcon::Error,
                                     MessageKind::file, &record},
                                    MessageButtons::OkCancel) == MessageAnswer::Cancel) {
                return FinishRun(front, RunKind::split, {RunEnd::cancelled, processed, errors});
            }
            if (PumpBetweenFiles(front)) {
                return FinishRun(front, RunKind::split, {RunEnd::interrupted, processed, errors});
            }
            continue;
        }
        // What was split ahead stands for this file when it was split in the
        // same form into the same folder; where no unit folder stands yet,
        // the job's folder becomes it.
        const int form = run_form.ForFile(front.questions, parts.extension);
        if (staged != nullptr &&
            (staged->at_turn || staged->form != form || staged->unit_folder != unit_folder)) {
            DiscardStagedSplit(*staged);
            staged = nullptr;
        }
        // The folders of the source's place in its tree, below the
        // destination folder, are made as the first file in each needs them.
        std::string subfolder_failure;
        const bool subfolder_made = destination == destination_folder ||
                                    WritesBesideSource(parts, destination, &folders) ||
                                    MakeDestinationSubfolder(destination, subfolder_failure);
        const bool moved_in =
            subfolder_made && staged != nullptr && MoveInStagedUnitFolder(*staged);
        // Only a missing parent stops the run; an existing folder is used as
        // it is.  (One made here goes again when the split fails.)
        const platform::MakeDirectoryResult made =
            !subfolder_made ? platform::MakeDirectoryResult::parent_missing
            : moved_in      ? platform::MakeDirectoryResult::already_exists
                            : platform::make_directory(unit_folder);
        if (made == platform::MakeDirectoryResult::parent_missing) {
            record.result = FileResult::error;
            record.messages.emplace_back("Unable to make Destination Folder.");
            record.diagnostics.push_back(
                {record.path, 0, 0, "unit-folder-not-made",
                 "cannot make the unit folder " + unit_folder + ": " +
                     (subfolder_made ? platform::writing_failure(unit_folder)
                                     : "cannot make " + destination + ": " + subfolder_failure),
                 Severity::error});
            front.messages.Show(
                {record.messages.back(), kCaption, MessageIcon::Error, MessageKind::file, &record});
            return FinishRun(front, RunKind::split,
                             {RunEnd::folder_not_created, processed, errors});
        }
        ++processed;
        outputs.claim(unit_folder);
        std::string failure_text;
        bool warning = false;
        const bool split = SplitFile(engines, engine, path, form, unit_folder, staged, failure_text,
                                     record, warning);
        const int result = record.code.value_or(SPLIT_INTERNAL_ERROR);
        if (staged != nullptr && !staged->taken_over)
            DiscardStagedSplit(*staged);
        RemoveFailedUnitFolder(unit_folder,
                               moved_in || made == platform::MakeDirectoryResult::created, result);
        if (!split) {
            errors += warning ? 0 : 1;
            record.messages.push_back(prefix + failure_text);
            if (front.questions.Ask({record.messages.back(), kCaption,
                                     warning ? MessageIcon::Warning : MessageIcon::Error,
                                     MessageKind::file, &record},
                                    MessageButtons::OkCancel) == MessageAnswer::Cancel) {
                return FinishRun(front, RunKind::split, {RunEnd::cancelled, processed, errors});
            }
        }
        if (PumpBetweenFiles(front)) {
            return FinishRun(front, RunKind::split, {RunEnd::interrupted, processed, errors});
        }
    }
    return FinishRun(front, RunKind::split, {RunEnd::completed, processed, errors});
}

} // namespace vornel
