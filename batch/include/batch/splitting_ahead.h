// The files after the current one of a parallel splitting run, split ahead
// on worker threads through the run's look-ahead.  The run takes each file's
// job in list order and acts on it as on a file split at its turn; a file
// that depends on an earlier one (a source in an earlier file's unit folder,
// a unit folder an earlier file writes) is left to be split at its turn.
// What was done ahead for files the run never reaches (a cancel, an
// interrupt) is removed again.
#pragma once

#include "batch/front_end.h"
#include "batch/look_ahead.h"
#include "batch/staged_split.h"
#include "platform/folder_identities.h"
#include "platform/safe_files.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace vornel {

class SplittingAhead {
public:
    // `form_for` gives the form of a file from its extension, called in list
    // order; `destination_folder` is the run's (empty for none).
    SplittingAhead(const RunSettings& run, MessageSink& messages, std::string destination_folder,
                   int jobs, std::function<int(const std::string& extension)> form_for);
    ~SplittingAhead();
    SplittingAhead(const SplittingAhead&) = delete;
    SplittingAhead& operator=(const SplittingAhead&) = delete;

    // Entry i's job (from 0, each asked for once, in list order), finished.
    StagedSplit& Take(int i) { return *look_ahead_->Take(i); }

private:
    // Makes the job of entry i, in list order, and gives its worker's part.
    LookAhead<StagedSplit>::Scheduled Schedule(int i);
    std::string Canonical(const std::string& path);
    const std::string& CanonicalFolder(const platform::PathParts& parts);
    std::string CanonicalParent(const std::string& path, const platform::PathParts& parts);
    // The calling worker's staging folder in `parent` (ending with a
    // separator), made at its first use; empty when it cannot be made.  Each
    // worker has folders of its own: files made at once in one folder wait
    // for each other.
    std::string WorkerStagingFolder(const std::string& parent);

    const RunSettings& run_;
    const std::string destination_folder_;
    std::function<int(const std::string&)> form_for_;
    const std::string run_token_;
    // The unit folders of the scheduled entries, by their canonical paths.
    std::set<std::string> unit_folders_;
    std::map<std::string, std::string> canonical_folders_;
    // By canonical folder: the folder of a file's canonical path in it.
    std::map<std::string, std::string> canonical_parents_;
    platform::FolderIdentities folders_;
    // By worker and parent folder, as spelt.
    std::map<std::pair<std::thread::id, std::string>, std::string> staging_folders_;
    std::mutex staging_mutex_;
    // Their places in the stop's record, so that a signal ending the run
    // removes them (under staging_mutex_).
    std::vector<int> folder_places_;
    std::vector<std::unique_ptr<platform::FileLock>> folder_locks_;
    // Stopped first: its workers use the rest.
    std::unique_ptr<LookAhead<StagedSplit>> look_ahead_;
};

} // namespace vornel
