#include "batch/split_batch.h"

#include "batch/batch_engines.h"
#include "batch/batch_steps.h"
#include "platform/platform_path.h"
#include "batch/run_state.h"
#include "split/split_source_file.h"

#include <optional>
#include <string>
#include <string_view>

namespace vornel {

namespace {

constexpr std::string_view kCaption = "Split Error";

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

// Buttons go back on before the summary shows.
void EndSplitRun(BatchHost& host, RunEnd end, int files_processed, int errors) {
    last_run_outcome = {end, files_processed, errors};
    EndRun(host);
    ShowSummary(host, files_processed, errors);
}

} // namespace

void RunSplitBatch(BatchHost& host) {
    run_active = true;
    last_run_outcome = RunOutcome{};
    host.EnableActions(false);

    RunForm run_form(host);
    const int count = host.ItemCount();
    if (!PrepareDestinationFolder(host, kCaption)) {
        EndSplitRun(host, RunEnd::missing_destination, 0, 0);
        return;
    }

    const SplitEngine split = CurrentBatchEngines().split;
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
            EndSplitRun(host, RunEnd::folder_not_created, processed, errors);
            return;
        }
        ++processed;
        const int form = run_form.ForFile(host, parts.extension);

        const int result = split(*path, unit_folder, form);
        if (result != SPLIT_OK) {
            ++errors;
            if (host.ShowMessage(prefix + std::string(MessageForResult(result)), kCaption,
                                 MessageButtons::OkCancel,
                                 MessageIcon::Error) == MessageAnswer::Cancel) {
                EndSplitRun(host, RunEnd::cancelled, processed, errors);
                return;
            }
        }
        if (PumpBetweenFiles(host)) {
            EndSplitRun(host, RunEnd::interrupted, processed, errors);
            return;
        }
    }
    EndSplitRun(host, RunEnd::completed, processed, errors);
}

} // namespace vornel
