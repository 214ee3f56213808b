#include "batch/splitting_ahead.h"

#include "batch/batch_steps.h"
#include "batch/run_state.h"
#include "batch/unit_folders.h"
#include "platform/folder_listing.h"
#include "platform/path_text.h"
#include "platform/safe_files.h"
#include "verify/emergency_stop.h"

#include <exception>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

namespace vornel {

namespace {

std::string WithoutTrailingSeparator(std::string path) {
    while (path.size() > 1 && platform::is_path_separator(path.back()))
        path.pop_back();
    return path;
}

} // namespace

// A path as the file system resolves it, so that two spellings of one entry
// compare equal (a link in the last part followed too); the path as given
// when it cannot be resolved.  The folder is resolved once for all the
// entries in it.
std::string SplittingAhead::Canonical(const std::string& path) {
    std::error_code error;
    if (platform::entry_kind(path) == platform::EntryKind::link) {
        const std::filesystem::path resolved =
            std::filesystem::weakly_canonical(platform::native_path(path), error);
        if (!error)
            return platform::path_text(resolved);
    }
    const platform::PathParts parts = platform::split_path(path);
    return platform::path_text(platform::native_path(CanonicalFolder(parts)) /
                               platform::native_path(parts.file_name()));
}

const std::string& SplittingAhead::CanonicalFolder(const platform::PathParts& parts) {
    const std::string folder = parts.folder().empty() ? "." : parts.folder();
    auto known = canonical_folders_.find(folder);
    if (known == canonical_folders_.end()) {
        std::error_code error;
        std::filesystem::path resolved =
            std::filesystem::weakly_canonical(platform::native_path(folder), error);
        known = canonical_folders_.emplace(folder, error ? folder : platform::path_text(resolved))
                    .first;
    }
    return known->second;
}

// The folder of Canonical(path): for a file that is not a link, the same for
// every file of its folder, and worked out once for them.
std::string SplittingAhead::CanonicalParent(const std::string& path,
                                            const platform::PathParts& parts) {
    if (parts.file_name().empty() || platform::entry_kind(path) == platform::EntryKind::link)
        return platform::path_text(platform::native_path(Canonical(path)).parent_path());
    const std::string& folder = CanonicalFolder(parts);
    auto known = canonical_parents_.find(folder);
    if (known == canonical_parents_.end()) {
        const std::string parent = platform::path_text(
            (platform::native_path(folder) / platform::native_path(parts.file_name()))
                .parent_path());
        known = canonical_parents_.emplace(folder, parent).first;
    }
    return known->second;
}

SplittingAhead::SplittingAhead(const RunSettings& run, MessageSink& messages,
                               std::string destination_folder, int jobs,
                               std::function<int(const std::string&)> form_for)
    : run_(run), destination_folder_(std::move(destination_folder)), form_for_(std::move(form_for)),
      run_token_(RunToken()) {
    LookAhead<StagedSplit>::Plan plan;
    plan.count = int(run.files.size());
    plan.group_size = FilesPerTask(plan.count, jobs);
    plan.window = 2 * jobs * plan.group_size;
    plan.reach_while_waiting = 2 * plan.window;
    plan.schedule = [this](int i) { return Schedule(i); };
    plan.discard = DiscardStagedSplit;
    plan.discard_current_at_end = true;
    look_ahead_ = std::make_unique<LookAhead<StagedSplit>>(jobs, std::move(plan));
    if (const std::string note = FewerJobsNote(look_ahead_->pool(), jobs); !note.empty())
        messages.Note(note);
}

SplittingAhead::~SplittingAhead() {
    look_ahead_->Stop();
    // Empty now, unless a job failed to remove a file of its own.
    for (const auto& [worker, folder] : staging_folders_) {
        std::error_code error;
        if (!folder.empty() && !std::filesystem::remove(folder, error))
            platform::remove_tree(folder);
    }
    for (int place : folder_places_)
        verify::forget_work_path(place);
}

std::string SplittingAhead::WorkerStagingFolder(const std::string& parent) {
    std::lock_guard<std::mutex> lock(staging_mutex_);
    const auto key = std::make_pair(std::this_thread::get_id(), parent);
    auto known = staging_folders_.find(key);
    if (known == staging_folders_.end()) {
        std::string folder = parent + "." + run_token_ + "-" +
                             std::to_string(staging_folders_.size()) + platform::kPathSeparator;
        // Recorded before it is made: a signal may come in between.
        const int place = verify::record_work_folder(folder.c_str());
        std::error_code error;
        if (!std::filesystem::create_directory(folder, error)) {
            folder.clear();
            verify::forget_work_path(place);
        } else {
            folder_places_.push_back(place);
            // Held while the run lasts: a later run that finds the folder
            // left by a killed one, its lock free, removes it.
            folder_locks_.push_back(std::make_unique<platform::FileLock>());
            folder_locks_.back()->lock(WithoutTrailingSeparator(folder));
        }
        known = staging_folders_.emplace(key, std::move(folder)).first;
    }
    return known->second;
}

LookAhead<StagedSplit>::Scheduled SplittingAhead::Schedule(int i) {
    const std::string& path = run_.files[std::size_t(i)];
    auto job = std::make_unique<StagedSplit>();
    job->source_path = path;
    job->parts = platform::split_path(path);
    job->form = form_for_(job->parts.extension);
    job->unit_folder =
        UnitFolderFor(job->parts, DestinationFor(run_, destination_folder_, i), &folders_);
    const std::string unit_folder = WithoutTrailingSeparator(job->unit_folder);
    const platform::PathParts unit_parts = platform::split_path(unit_folder);
    // A source that an earlier file's units may replace, a unit folder that
    // an earlier file writes, and a file refused at its turn: split at its turn.
    const std::string source_folder = CanonicalParent(path, job->parts);
    const std::string canonical_unit_folder = Canonical(unit_folder);
    job->at_turn = unit_folders_.count(source_folder) > 0 ||
                   unit_folders_.count(canonical_unit_folder) > 0 ||
                   HoldsTheSource(job->unit_folder, job->parts);
    unit_folders_.insert(canonical_unit_folder);
    StagedSplit* staged = job.get();
    // Beside the unit folder, on the same file system, in a folder of the
    // job's own in a folder of this run's; in the destination folder where
    // the folder of the unit folder is yet to be made at the file's turn.
    std::string parent = unit_parts.folder();
    if (!destination_folder_.empty() && !parent.empty() &&
        platform::entry_kind(WithoutTrailingSeparator(parent)) != platform::EntryKind::directory)
        parent = destination_folder_;
    return {std::move(job), [this, staged, parent = std::move(parent), i](int) {
                // A run that has ended reaches none of these files.
                if (look_ahead_->abandoned())
                    staged->at_turn = true;
                if (!staged->at_turn) {
                    try {
                        const std::string folder = WorkerStagingFolder(parent);
                        std::error_code error;
                        if (!folder.empty() &&
                            std::filesystem::create_directory(folder + std::to_string(i), error)) {
                            staged->job_folder = folder + std::to_string(i);
                            staged->staging_prefix = staged->job_folder + platform::kPathSeparator;
                        } else {
                            staged->at_turn = true;
                        }
                    } catch (const std::exception&) {
                        staged->at_turn = true;
                    }
                }
                StageSplit(*staged);
            }};
}

} // namespace vornel
