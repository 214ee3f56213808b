#include "batch/split_batch.h"

#include "batch/batch_engines.h"
#include "batch/batch_steps.h"
#include "batch/run_state.h"
#include "platform/platform_path.h"
#include "split/split_source_file.h"

#include <exception>
#include <optional>
#include <string>
#include <string_view>

namespace vornel {

namespace {

constexpr std::string_view kCaption = "Split Error";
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
    default:
        return "Conversion Error.";
    }
}

// The folder that receives a source's units: named after its base name, in the
// destination folder, or beside the source when there is none or it is the
// source's own folder.  A file name that is all extension (".f") names the
// folder whole, so that the units never land in the source's own folder among
// other files they could replace.
std::string UnitFolderFor(const platform::PathParts& source) {
    const std::string parent = WritesBesideSource(source) ? source.folder() : destination_folder;
    const std::string name = source.base_name.empty() ? source.file_name() : source.base_name;
    return parent + name + platform::kPathSeparator;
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
    for (int i = 0; i < count; ++i) {
        // A position left empty by a list replaced during the run holds no file.
        const std::optional<std::string> path = host.ItemText(i);
        if (!path)
            continue;
        host.SelectItem(i);
        const platform::PathParts parts = platform::split_path(*path);
        const std::string prefix = "Error: " + parts.file_name() + " :\n";

        const std::string unit_folder = UnitFolderFor(parts);
        // Only a missing parent stops the run; an existing folder is used as it is.
        if (platform::make_directory(unit_folder) ==
            platform::MakeDirectoryResult::parent_missing) {
            host.ShowMessage("Unable to make Destination Folder.", kCaption, MessageButtons::Ok,
                             MessageIcon::Error);
            return FinishRun(host, RunKind::split, {RunEnd::folder_not_created, processed, errors});
        }
        ++processed;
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
