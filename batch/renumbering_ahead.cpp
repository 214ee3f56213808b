#include "batch/renumbering_ahead.h"

#include "batch/batch_steps.h"
#include "batch/run_state.h"
#include "fortran/characters.h"
#include "platform/folder_listing.h"
#include "platform/path_text.h"
#include "renumber/in_place_paths.h"
#include "renumber/renumber_log.h"
#include "verify/emergency_stop.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <new>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

namespace vornel {

namespace {

bool IsAscii(std::string_view name) {
    return std::all_of(name.begin(), name.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The names a folder holds, folded; nothing when it cannot be read, or when a
// name is not ASCII (whose case folding a file system may do its own way).
std::optional<std::unordered_set<std::string>> NamesIn(const std::string& folder) {
    std::unordered_set<std::string> names;
    const platform::FolderListing listing = platform::list_folder(folder);
    if (!listing.listed)
        return std::nullopt;
    for (const platform::ListedEntry& entry : listing.entries) {
        if (!IsAscii(entry.name))
            return std::nullopt;
        names.insert(platform::ascii_lowered(entry.name));
    }
    return names;
}

// How many files one task renumbers: one where each file is compiled, which
// takes long enough on its own.
int GroupSize(int files, int jobs, bool verifying) {
    return verifying ? 1 : FilesPerTask(files, jobs);
}

} // namespace

// A folder's record, under the folder as the file system resolves it (the
// spelling when it cannot be resolved); each spelling is resolved once.
RenumberingAhead::FolderRecord& RenumberingAhead::RecordOf(const std::string& folder) {
    auto known = spelled_folders_.find(folder);
    if (known == spelled_folders_.end()) {
        const std::string spelled = folder.empty() ? "." : folder;
        std::error_code error;
        std::filesystem::path resolved =
            std::filesystem::weakly_canonical(platform::native_path(spelled), error);
        std::string canonical = error ? spelled : platform::path_text(resolved);
        // One key for "/a/b" and "/a/b/".
        while (canonical.size() > 1 && platform::is_path_separator(canonical.back()))
            canonical.pop_back();
        known = spelled_folders_.emplace(folder, &folder_records_[canonical]).first;
    }
    return *known->second;
}

void RenumberingAhead::NoteWrittenFile(FolderRecord& folder, std::string_view name) {
    constexpr std::string_view kModule = ".mod";
    const bool is_module = name.size() > kModule.size() &&
                           std::equal(kModule.begin(), kModule.end(), name.end() - kModule.size(),
                                      [](char a, char b) { return a == fortran::to_lower(b); });
    folder.written = true;
    folder.module_written = folder.module_written || is_module;
}

RenumberingAhead::RenumberingAhead(const RunSettings& run, MessageSink& messages,
                                   StagingSettings settings, int jobs,
                                   std::function<int(const std::string&)> form_for)
    : run_(run), settings_(std::move(settings)),
      group_size_(GroupSize(int(run.files.size()), jobs, settings_.verification.enabled)),
      form_for_(std::move(form_for)), run_token_(RunToken()),
      destination_(settings_.destination_folder) {
    settings_.verifications_ahead = &verifications_ahead_;
    // As many workers as memory allows, at least one, and as many threads
    // for them as the system gives.
    for (int k = 0; k < jobs; ++k) {
        try {
            workers_.push_back(std::make_unique<RenumberingWorker>(settings_.renumbering));
        } catch (const std::bad_alloc&) {
            if (workers_.empty())
                throw;
            break;
        }
        for (int f = 0; f < RenumberingWorker::kStagingFolders; ++f)
            workers_.back()->staging[f].path = settings_.destination_folder + "." + run_token_ +
                                               "-" + std::to_string(k) + "-" + std::to_string(f) +
                                               platform::kPathSeparator;
        if (!settings_.in_memory)
            for (const StagingFolder& folder : workers_.back()->staging)
                folder_places_.push_back(verify::record_work_folder(folder.path.c_str()));
    }
    LookAhead<StagedRenumbering>::Plan plan;
    plan.count = int(run.files.size());
    plan.group_size = group_size_;
    plan.window = 2 * jobs * group_size_;
    plan.reach_while_waiting = 2 * plan.window;
    plan.schedule = [this](int i) { return Schedule(i); };
    plan.discard = DiscardStagedRenumbering;
    plan.released = [this](StagedRenumbering& job) { ForgetScratchOf(&job); };
    look_ahead_ =
        std::make_unique<LookAhead<StagedRenumbering>>(int(workers_.size()), std::move(plan));
    // Verifications still running when the run ends are given up.
    settings_.verification.abandon = &look_ahead_->abandoned_flag();
    if (const std::string note = FewerJobsNote(look_ahead_->pool(), jobs); !note.empty())
        messages.Note(note);
    if (!settings_.destination_folder.empty() && !settings_.in_memory)
        names_at_start_ = NamesIn(settings_.destination_folder);
}

RenumberingAhead::~RenumberingAhead() {
    // The jobs still running are for files the run does not reach.
    look_ahead_->Stop();
    // Empty now, unless a file of ours could not be removed.
    for (const std::unique_ptr<RenumberingWorker>& worker : workers_) {
        for (const StagingFolder& folder : worker->staging) {
            std::error_code error;
            if (folder.made && !std::filesystem::remove(folder.path, error))
                platform::remove_tree(folder.path);
        }
    }
    for (int place : folder_places_)
        verify::forget_work_path(place);
    for (const auto& [job, place] : scratch_places_)
        verify::forget_work_path(place);
}

void RenumberingAhead::ForgetScratchOf(const StagedRenumbering* job) {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto known = scratch_places_.find(job);
    if (known == scratch_places_.end())
        return;
    verify::forget_work_path(known->second);
    scratch_places_.erase(known);
}

LookAhead<StagedRenumbering>::Scheduled RenumberingAhead::Schedule(int i) {
    auto job = std::make_unique<StagedRenumbering>();
    job->source_path = run_.files[std::size_t(i)];
    job->parts = platform::split_path(job->source_path);
    const platform::PathParts& parts = job->parts;
    // Below the destination folder where the source keeps its place in a tree.
    const std::string output_folder = DestinationFor(run_, settings_.destination_folder, i);
    job->in_place = !settings_.in_memory && WritesBesideSource(parts, output_folder, &folders_);
    job->form = form_for_(parts.extension);
    const std::string file_name = parts.file_name();
    if (job->in_place) {
        InPlacePaths names = in_place_paths(job->source_path);
        job->log_path = renumber::LOG_FILE_NAME;
        job->output_path = std::move(names.scratch);
        job->in_place_output = parts.folder() + "." + run_token_ + "-" + std::to_string(i);
    } else {
        job->log_path = settings_.destination_folder + renumber::LOG_FILE_NAME;
        job->output_path = output_folder + file_name;
        // A folder below the destination may be made only at the file's
        // turn: its file is renamed by its path then.
        if (output_folder == settings_.destination_folder) {
            job->output_folder = &destination_;
            job->output_absent_at_start =
                names_at_start_ && IsAscii(file_name) &&
                names_at_start_->count(platform::ascii_lowered(file_name)) == 0;
        }
    }
    // Files of one folder mostly follow each other in a list.
    const std::string source_folder = parts.folder();
    if (last_source_record_ == nullptr || source_folder != last_source_folder_) {
        last_source_record_ = &RecordOf(source_folder);
        last_source_folder_ = source_folder;
    }
    FolderRecord& source = *last_source_record_;
    // In place the output and the log go to the source's folder and the
    // current directory; otherwise the output to the source's destination
    // and the log to the destination folder.
    FolderRecord& outputs = job->in_place ? source : RecordOf(output_folder);
    FolderRecord& log = RecordOf(job->in_place ? std::string() : settings_.destination_folder);
    // Cases where the job's own checks look at the real log, and files that
    // an earlier job writes or reads: renumbered at their turn.  (The worker
    // looks up whether the output or the log is the source itself.)
    job->at_turn = source.touched.count(file_name) > 0 || file_name == renumber::LOG_FILE_NAME;
    // What the compiler may read from the source's folder when this file is
    // verified, as earlier files leave it at their turns.
    job->folder_written_before = source.written;
    job->module_written_before = source.written && source.module_written;
    // The source, its output, the log and the two names an in-place swap
    // uses beside the source (base name + ".old", + ".f$$").
    const std::string output_name = job->in_place ? parts.base_name + ".f$$" : file_name;
    const std::string old_name = parts.base_name + ".old";
    source.touched.insert(file_name);
    outputs.touched.insert(output_name);
    log.touched.insert(std::string(renumber::LOG_FILE_NAME));
    source.touched.insert(old_name);
    source.touched.insert(parts.base_name + ".f$$");
    NoteWrittenFile(outputs, output_name);
    NoteWrittenFile(log, renumber::LOG_FILE_NAME);
    if (job->in_place) {
        NoteWrittenFile(source, file_name);
        NoteWrittenFile(source, old_name);
    }
    StagedRenumbering* staged = job.get();
    return {std::move(job), [this, staged, i](int worker) {
                // A run that has ended reaches none of these files.
                if (look_ahead_->abandoned())
                    staged->at_turn = true;
                // The hidden file beside the source that the job writes
                // ahead: a signal that ends the run removes it until the
                // file's turn is over.
                if (staged->in_place && !staged->at_turn) {
                    const int place = verify::record_work_file(staged->in_place_output.c_str());
                    std::lock_guard<std::mutex> lock(mutex_);
                    if (place >= 0)
                        scratch_places_.emplace(staged, place);
                }
                StageRenumbering(*staged, settings_, *workers_[static_cast<std::size_t>(worker)], i,
                                 i / group_size_);
            }};
}

} // namespace vornel
