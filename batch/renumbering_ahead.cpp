#include "batch/renumbering_ahead.h"

#include "batch/batch_steps.h"
#include "batch/run_state.h"
#include "renumber/in_place_paths.h"
#include "renumber/renumber_log.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

namespace vornel {

namespace {

// A token that names this run's files apart from everybody else's.
std::string RunToken() {
    std::random_device random;
    char text[32];
    std::snprintf(text, sizeof text, "vornel-%08x%08x", random(), random());
    return text;
}

// How many files one task renumbers: one where each file is compiled, which
// takes long enough on its own.
int GroupSize(int files, int jobs, bool verifying) {
    return verifying ? 1 : FilesPerTask(files, jobs);
}

} // namespace

// A path as the file system resolves it, so that two spellings of one file
// compare equal; the path as given when it cannot be resolved.  The folder is
// resolved once for all the files in it.
std::string RenumberingAhead::Canonical(const std::string& path) {
    const platform::PathParts parts = platform::split_path(path);
    std::string canonical = CanonicalFolder(parts);
    if (canonical.empty() || !platform::is_path_separator(canonical.back()))
        canonical += platform::kPathSeparator;
    return canonical + parts.file_name();
}

const std::string& RenumberingAhead::CanonicalFolder(const platform::PathParts& parts) {
    const std::string folder = parts.folder().empty() ? "." : parts.folder();
    auto known = canonical_folders_.find(folder);
    if (known == canonical_folders_.end()) {
        std::error_code error;
        std::filesystem::path resolved = std::filesystem::weakly_canonical(folder, error);
        known = canonical_folders_.emplace(folder, error ? folder : resolved.string()).first;
    }
    return known->second;
}

void RenumberingAhead::NoteWrittenFile(const std::string& path) {
    const platform::PathParts parts = platform::split_path(path);
    const std::string name = parts.file_name();
    constexpr std::string_view kModule = ".mod";
    const bool is_module =
        name.size() > kModule.size() &&
        std::equal(kModule.begin(), kModule.end(), name.end() - kModule.size(),
                   [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
    bool& module_written = written_folders_[CanonicalFolder(parts)];
    module_written = module_written || is_module;
}

RenumberingAhead::RenumberingAhead(BatchHost& host, StagingSettings settings, int jobs,
                                   std::function<int(const std::string&)> form_for)
    : host_(host), settings_(std::move(settings)),
      group_size_(GroupSize(host.ItemCount(), jobs, settings_.verification.enabled)),
      window_(2 * jobs * group_size_), form_for_(std::move(form_for)), count_(host.ItemCount()),
      run_token_(RunToken()), pool_(std::make_unique<JobPool>(jobs)) {
    settings_.verification.abandon = &abandoned_;
    for (int k = 0; k < jobs; ++k) {
        workers_.push_back(std::make_unique<RenumberingWorker>());
        workers_.back()->staging_folder = settings_.destination_folder + "." + run_token_ + "-" +
                                          std::to_string(k) + platform::kPathSeparator;
    }
}

RenumberingAhead::~RenumberingAhead() {
    // The jobs still running are for files the run does not reach.
    abandoned_.store(true);
    pool_.reset(); // waits for the jobs that are running
    for (std::unique_ptr<StagedRenumbering>& job : scheduled_) {
        if (job)
            DiscardStagedRenumbering(*job);
    }
    // Empty now, unless a file of ours could not be removed.
    for (const std::unique_ptr<RenumberingWorker>& worker : workers_) {
        std::error_code error;
        if (worker->staging_folder_made && !std::filesystem::remove(worker->staging_folder, error))
            std::filesystem::remove_all(worker->staging_folder, error);
    }
}

std::optional<std::string> RenumberingAhead::ItemText(int i) {
    ScheduleUpTo(i + window_);
    current_.reset();
    if (scheduled_.empty() || i >= next_)
        return host_.ItemText(i);
    current_ = std::move(scheduled_.front());
    scheduled_.pop_front();
    std::optional<std::string> path = std::move(paths_.front());
    paths_.pop_front();
    return path;
}

StagedRenumbering& RenumberingAhead::Job() {
    std::unique_lock<std::mutex> lock(mutex_);
    finished_.wait(lock, [this] { return current_->done.load(std::memory_order_acquire); });
    return *current_;
}

void RenumberingAhead::ScheduleUpTo(int last) {
    // A group of files in list order is one task: a worker that has to be
    // woken for it then renumbers several files, not one.
    SubmitInGroups(
        *pool_, next_, count_, last, group_size_, [this](int i) -> std::function<void(int)> {
            StagedRenumbering* job = Schedule(i);
            if (job == nullptr)
                return nullptr;
            return [this, job, i](int worker) {
                // A run that has ended reaches none of these files.
                if (abandoned_.load())
                    job->at_turn = true;
                StageRenumbering(*job, settings_, *workers_[static_cast<std::size_t>(worker)], i);
                std::lock_guard<std::mutex> lock(mutex_);
                finished_.notify_all();
            };
        });
}

bool RenumberingAhead::DependsOnEarlierFiles(const std::string& source) {
    return touched_.count(Canonical(source)) > 0;
}

StagedRenumbering* RenumberingAhead::Schedule(int i) {
    std::optional<std::string> path = host_.ItemText(i);
    paths_.push_back(path);
    if (!path) {
        scheduled_.push_back(nullptr);
        return nullptr;
    }
    auto job = std::make_unique<StagedRenumbering>();
    job->source_path = *path;
    job->parts = platform::split_path(*path);
    job->in_place = WritesBesideSource(job->parts, &folders_);
    job->form = form_for_(job->parts.extension);
    const InPlacePaths names = in_place_paths(*path);
    job->log_path = job->in_place ? std::string(renumber::LOG_FILE_NAME)
                                  : settings_.destination_folder + renumber::LOG_FILE_NAME;
    job->output_path =
        job->in_place ? names.scratch : settings_.destination_folder + job->parts.file_name();
    // Cases where the job's own checks look at the real log, and files that
    // an earlier job writes or reads: renumbered at their turn.  (The worker
    // looks up whether the output or the log is the source itself.)
    job->at_turn =
        DependsOnEarlierFiles(*path) || job->parts.file_name() == renumber::LOG_FILE_NAME;
    // What the compiler may read from the source's folder when this file is
    // verified, as earlier files leave it at their turns.
    const auto written = written_folders_.find(CanonicalFolder(job->parts));
    job->folder_written_before = written != written_folders_.end();
    job->module_written_before = job->folder_written_before && written->second;
    for (const std::string& touched :
         {*path, job->output_path, job->log_path, names.old, names.scratch})
        touched_.insert(Canonical(touched));
    NoteWrittenFile(job->output_path);
    NoteWrittenFile(job->log_path);
    if (job->in_place) {
        NoteWrittenFile(*path);
        NoteWrittenFile(names.old);
    }
    StagedRenumbering* staged = job.get();
    scheduled_.push_back(std::move(job));
    return staged;
}

} // namespace vornel
