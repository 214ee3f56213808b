#include "batch/staged_split.h"

#include "platform/safe_files.h"
#include "split/result_codes.h"
#include "split/split_engine.h"

#include <cstddef>
#include <exception>
#include <filesystem>
#include <system_error>
#include <utility>

namespace vornel {

namespace {

// The results whose files stand for what the job gives at its turn: the
// others depend on the moment (a file that cannot be opened or written) or
// on the jobs before (SPLIT_NEEDS_ITS_TURN) and are found again at the turn.
bool MayBeTakenOver(int result) {
    return result == SPLIT_OK || result == SPLIT_UNITS_INCOMPLETE ||
           result == SPLIT_NO_UNIT_FOUND || result == SPLIT_SOURCE_NOT_TEXT;
}

// Gives a staged file its name in the unit folder: at once where the name is
// free, else over what the job itself would have replaced there.
bool MoveIn(const std::string& staged, const std::string& target) {
    switch (platform::rename_to_free_name(staged, target)) {
    case platform::FreeNameRename::renamed:
        return true;
    case platform::FreeNameRename::failed:
        return false;
    case platform::FreeNameRename::name_taken:
    case platform::FreeNameRename::not_supported:
        break;
    }
    return platform::may_replace_entry(target) && platform::rename_replacing(staged, target);
}

void Stage(StagedSplit& job) {
    split::SplitSettings settings;
    settings.staging_prefix = job.staging_prefix;
    split::SplitEngine engine(std::move(settings));
    job.result =
        engine.split_source_file(job.source_path, job.unit_folder, source_form_of(job.form));
    job.staged_files = engine.staged_files();
    job.unlogged_text = engine.take_unlogged_text();
    if (!MayBeTakenOver(job.result)) {
        DiscardStagedSplit(job);
        job.at_turn = true;
    }
}

} // namespace

void StageSplit(StagedSplit& job) {
    if (!job.at_turn) {
        try {
            Stage(job);
        } catch (const std::exception&) {
            DiscardStagedSplit(job);
            job.at_turn = true;
        }
    }
}

// The job's folder, empty once its files are moved or removed.
void RemoveJobFolder(StagedSplit& job) {
    std::error_code error;
    if (!job.job_folder.empty())
        std::filesystem::remove(job.job_folder, error);
    job.job_folder.clear();
}

bool MoveInStagedUnitFolder(StagedSplit& job) {
    std::string unit_folder = job.unit_folder;
    while (unit_folder.size() > 1 && platform::is_path_separator(unit_folder.back()))
        unit_folder.pop_back();
    if (job.job_folder.empty() || platform::rename_to_free_name(job.job_folder, unit_folder) !=
                                      platform::FreeNameRename::renamed)
        return false;
    job.job_folder.clear();
    job.staged_files.clear();
    return true;
}

bool TakeOverStagedSplit(StagedSplit& job) {
    job.taken_over = true;
    for (std::size_t i = 0; i < job.staged_files.size(); ++i) {
        const std::string& name = job.staged_files[i];
        const std::string target = job.unit_folder + name;
        if (!MoveIn(job.staging_prefix + name, target)) {
            job.staged_files.erase(job.staged_files.begin(),
                                   job.staged_files.begin() + static_cast<std::ptrdiff_t>(i));
            DiscardStagedSplit(job);
            return false;
        }
    }
    job.staged_files.clear();
    RemoveJobFolder(job);
    split::write_unlogged_text(job.unlogged_text);
    return true;
}

void DiscardStagedSplit(StagedSplit& job) {
    for (const std::string& name : job.staged_files)
        platform::remove_file(job.staging_prefix + name);
    job.staged_files.clear();
    RemoveJobFolder(job);
}

} // namespace vornel
