// The files after the current one of a parallel renumbering run, renumbered
// ahead on worker threads.  The run asks for each file in list order and acts
// on it as on a file renumbered at its turn; a file that depends on an
// earlier one (the same source twice, a source that an earlier job writes)
// is left to be renumbered at its turn.  What was done ahead for files the
// run never reaches (a cancel, an interrupt) is removed again.
#pragma once

#include "batch/batch_host.h"
#include "batch/job_pool.h"
#include "batch/staged_renumbering.h"
#include "platform/folder_identities.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace vornel {

class RenumberingAhead {
public:
    // `form_for` gives the form of a file from its extension, called in list order.
    RenumberingAhead(BatchHost& host, StagingSettings settings, int jobs,
                     std::function<int(const std::string& extension)> form_for);
    ~RenumberingAhead();
    RenumberingAhead(const RenumberingAhead&) = delete;
    RenumberingAhead& operator=(const RenumberingAhead&) = delete;

    // Entry i of the list (from 0, each asked for once, in order): its path,
    // or nullopt for a position that holds no file.
    std::optional<std::string> ItemText(int i);
    // The job of the entry last returned by ItemText, finished.
    StagedRenumbering& Job();

private:
    void ScheduleUpTo(int last);
    // Prepares the job of entry i, in list order; nullptr for no file.
    StagedRenumbering* Schedule(int i);
    bool DependsOnEarlierFiles(const std::string& source);
    std::string Canonical(const std::string& path);
    const std::string& CanonicalFolder(const platform::PathParts& parts);
    void NoteWrittenFile(const std::string& path);

    BatchHost& host_;
    StagingSettings settings_;
    const int group_size_; // files per task
    const int window_;     // files scheduled ahead of the current one
    std::function<int(const std::string&)> form_for_;
    int count_;
    const std::string run_token_;
    int next_ = 0; // the next entry to schedule
    // The scheduled entries not yet handed out, in list order; nullptr for none.
    std::deque<std::unique_ptr<StagedRenumbering>> scheduled_;
    std::deque<std::optional<std::string>> paths_;
    std::unique_ptr<StagedRenumbering> current_;
    // By worker number; each used by its worker only while the run lasts.
    std::vector<std::unique_ptr<RenumberingWorker>> workers_;
    // Files that scheduled jobs read or write, by their canonical paths.
    std::unordered_set<std::string> touched_;
    std::unordered_map<std::string, std::string> canonical_folders_;
    // The folders that scheduled jobs write into at their turns, by their
    // canonical paths; true for one where a module file (".mod") is written.
    std::unordered_map<std::string, bool> written_folders_;
    platform::FolderIdentities folders_;
    std::mutex mutex_;
    std::condition_variable finished_;
    // Set when the run ends: verifications still running are given up.
    std::atomic<bool> abandoned_{false};
    std::unique_ptr<JobPool> pool_; // destroyed first: its workers use the jobs
};

} // namespace vornel
