// The files after the current one of a parallel renumbering run, renumbered
// ahead on worker threads through the run's look-ahead.  The run takes each
// file's job in list order and acts on it as on a file renumbered at its
// turn; a file that depends on an earlier one (the same source twice, a
// source that an earlier job writes) is left to be renumbered at its turn.
// What was done ahead for files the run never reaches (a cancel, an
// interrupt) is removed again.
#pragma once

#include "batch/front_end.h"
#include "batch/look_ahead.h"
#include "batch/staged_renumbering.h"
#include "platform/folder_identities.h"
#include "platform/open_folder.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace vornel {

class RenumberingAhead {
public:
    // `form_for` gives the form of a file from its extension, called in list order.
    RenumberingAhead(const RunSettings& run, MessageSink& messages, StagingSettings settings,
                     int jobs, std::function<int(const std::string& extension)> form_for);
    ~RenumberingAhead();
    RenumberingAhead(const RenumberingAhead&) = delete;
    RenumberingAhead& operator=(const RenumberingAhead&) = delete;

    // Entry i's job (from 0, each asked for once, in list order), finished.
    StagedRenumbering& Take(int i) { return *look_ahead_->Take(i); }

private:
    // Makes the job of entry i, in list order, and gives its worker's part.
    LookAhead<StagedRenumbering>::Scheduled Schedule(int i);
    // What scheduled jobs do in one folder, the folder known by its
    // canonical path, so that two spellings of one file compare equal.
    struct FolderRecord {
        // The names of the files that scheduled jobs read or write there.
        std::unordered_set<std::string> touched;
        // Whether a scheduled job writes there at its turn, and whether one
        // of those files is a compiled module's (".mod").
        bool written = false;
        bool module_written = false;
    };
    // The record of a folder as spelled in a path (empty for the current
    // directory), resolved once per spelling.
    FolderRecord& RecordOf(const std::string& folder);
    static void NoteWrittenFile(FolderRecord& folder, std::string_view name);

    const RunSettings& run_;
    StagingSettings settings_;
    const int group_size_; // files per task
    std::function<int(const std::string&)> form_for_;
    const std::string run_token_;
    // By worker number; each used by its worker only while the run lasts.
    std::vector<std::unique_ptr<RenumberingWorker>> workers_;
    // By canonical path, and by spelling.
    std::unordered_map<std::string, FolderRecord> folder_records_;
    std::unordered_map<std::string, FolderRecord*> spelled_folders_;
    // The last folder of a source looked up, which the next file most often shares.
    std::string last_source_folder_;
    FolderRecord* last_source_record_ = nullptr;
    // The destination folder held open for the renames at the files' turns.
    platform::OpenFolder destination_;
    // The names it held when the run began, folded to lower case; nothing
    // where they are not known.
    std::optional<std::unordered_set<std::string>> names_at_start_;
    platform::FolderIdentities folders_;
    // The places of the hidden folders and of the scratch files made ahead
    // in the stop's record, so that a signal ending the run removes them;
    // the latter by job, under mutex_.
    std::vector<int> folder_places_;
    std::unordered_map<const StagedRenumbering*, int> scratch_places_;
    void ForgetScratchOf(const StagedRenumbering* job);
    std::mutex mutex_;                        // for scratch_places_
    std::atomic<int> verifications_ahead_{0}; // compilers running ahead, across the workers
    // Stopped first: its workers use the rest.
    std::unique_ptr<LookAhead<StagedRenumbering>> look_ahead_;
};

} // namespace vornel
