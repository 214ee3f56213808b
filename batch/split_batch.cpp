#include "batch/split_batch.h"

#include "batch/batch_engines.h"
#include "batch/batch_steps.h"
#include "batch/run_state.h"
#include "platform/output_registry.h"
#include "platform/platform_path.h"
#include "split/split_source_file.h"

#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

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
    default:
        return "Conversion Error.";
    }
}

// The name of a source's unit folder: its base name, or, where that would be
// no folder of its own (a base name of dots only, which names the folder
// itself or the one above, or a file without an extension, whose base name
// is the file itself), the whole file name with ".units".
std::string UnitFolderName(const platform::PathParts& source) {
    const bool only_dots = source.base_name.find_first_not_of('.') == std::string::npos;
    if (only_dots || source.extension.empty())
        return source.file_name() + ".units";
    return source.base_name;
}

// The folder that receives a source's units: named after it, in the
// destination folder, or beside the source when there is none or it is the
// source's own folder.
std::string UnitFolderFor(const platform::PathParts& source) {
    const std::string parent = WritesBesideSource(source) ? source.folder() : destination_folder;
    return parent + UnitFolderName(source) + platform::kPathSeparator;
}

// True when the existing folder is the source's own folder or one above it,
// where units and log would land among the user's files.
bool HoldsTheSource(const std::string& unit_folder, const platform::PathParts& source) {
    const std::optional<platform::FileIdentity> unit = platform::file_identity(unit_folder);
    if (!unit)
        return false;
    std::error_code error;
    std::filesystem::path folder = std::filesystem::absolute(
        std::filesystem::path(source.folder().empty() ? "." : source.folder()), error);
    if (error)
        return false;
    folder = folder.lexically_normal();
    for (;;) {
        if (platform::file_identity(folder.string()) == unit)
            return true;
        if (!folder.has_relative_path())
            return false;
        folder = folder.parent_path();
    }
}

// Splits one file into its unit folder; false with the text of the message
// when the file failed.  A fault of the batch itself is an error of this file.
bool SplitFile(BatchHost& host, RunForm& run_form, const std::string& path,
               const platform::PathParts& parts, const std::string& unit_folder,
               std::string& failure_text) {
    try {
        const int form = run_form.ForFile(host, parts.extension);
        const int result = CurrentBatchEngines().split(path, unit_folder, form);
        if (result == SPLIT_OK)
            return true;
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

    int processed = 0;
    int errors = 0;
    platform::OutputRegistry outputs; // the unit folders written into
    for (int i = 0; i < count; ++i) {
        // A position left empty by a list replaced during the run holds no file.
        const std::optional<std::string> path = host.ItemText(i);
        if (!path)
            continue;
        host.SelectItem(i);
        const platform::PathParts parts = platform::split_path(*path);
        const std::string prefix = "Error: " + parts.file_name() + " :\n";

        const std::string unit_folder = UnitFolderFor(parts);
        // A unit folder holding the source, or one that an earlier file of
        // the run has written, is not written into.
        if (HoldsTheSource(unit_folder, parts) || outputs.contains(unit_folder)) {
            ++processed;
            ++errors;
            const std::string_view text =
                outputs.contains(unit_folder) ? kWrittenBeforeText : kHoldsTheSourceText;
            if (host.ShowMessage(prefix + std::string(text), kCaption, MessageButtons::OkCancel,
                                 MessageIcon::Error) == MessageAnswer::Cancel) {
                return FinishRun(host, RunKind::split, {RunEnd::cancelled, processed, errors});
            }
            if (PumpBetweenFiles(host)) {
                return FinishRun(host, RunKind::split, {RunEnd::interrupted, processed, errors});
            }
            continue;
        }
        // Only a missing parent stops the run; an existing folder is used as it is.
        if (platform::make_directory(unit_folder) ==
            platform::MakeDirectoryResult::parent_missing) {
            host.ShowMessage("Unable to make Destination Folder.", kCaption, MessageButtons::Ok,
                             MessageIcon::Error);
            return FinishRun(host, RunKind::split, {RunEnd::folder_not_created, processed, errors});
        }
        ++processed;
        outputs.claim(unit_folder);
        if (std::string failure_text;
            !SplitFile(host, run_form, *path, parts, unit_folder, failure_text)) {
            ++errors;
            if (host.ShowMessage(prefix + failure_text, kCaption, MessageButtons::OkCancel,
                                 MessageIcon::Error) == MessageAnswer::Cancel) {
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
