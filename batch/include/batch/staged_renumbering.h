// Renumbering a file ahead of its turn: a job of a parallel run, done on an
// engine of its own while earlier files are still being acted on.  Nothing
// the user sees changes before the file's turn: the renumbered text goes to
// a file of a name of our own in a folder of the run's in the destination
// folder (or, in place, to a hidden file of the run's beside the source), the
// log lines into memory.
// At its turn the run puts the log lines into the real log and the
// renumbered file where the job would have written it.
#pragma once

#include "batch/look_ahead.h"
#include "platform/open_folder.h"
#include "platform/platform_path.h"
#include "platform/safe_files.h"
#include "renumber/renumber_engine.h"
#include "verify/verify_step.h"

#include <atomic>
#include <optional>
#include <string>

namespace vornel {

// What is the same for every job of a run.
struct StagingSettings {
    std::string destination_folder; // empty or ending with a separator
    renumber::RenumberSettings renumbering;
    verify::VerifySettings verification;
    // The compilers that the run's workers have running ahead at once; none:
    // no file is verified ahead.
    std::atomic<int>* verifications_ahead = nullptr;
    // A preview's run, which keeps the renumbered texts in memory: no file
    // is renumbered in place, no folder is made, each text goes into
    // staged_text (and the run does not verify).
    bool in_memory = false;
};

struct StagedRenumbering : StagedJob {
    // Set when the job is scheduled.
    bool in_place = false;
    std::string log_path;    // the real log of this job
    std::string output_path; // where the job would write the renumbered file
    // The destination folder held open by the run, for the rename at the
    // file's turn; nullptr in place.
    const platform::OpenFolder* output_folder = nullptr;
    // Whether the destination held no entry of the output's name when the
    // run began.
    bool output_absent_at_start = false;
    // In place: a hidden name of the run's own beside the source, where the
    // worker writes the renumbered file.  At the file's turn, once the run
    // has claimed the in-place names, the file replaces the source from
    // there, or takes the scratch name where it is to stay beside it.
    std::string in_place_output;
    // Set by the worker: where it writes the renumbered file instead, or, in
    // memory, the renumbered text.
    std::string staged_output;
    std::string staged_text;
    // Set by the worker: what the source was just before it was read.
    std::optional<platform::FileVersion> read_version;
    // Outside the source's folder: the worker's folder held open, and the
    // file's name in it.
    const platform::OpenFolder* staging_folder = nullptr;
    std::string staged_name;
    // Whether an earlier file's turn writes into this source's folder, and
    // whether one of those files is a compiled module's (".mod"): the
    // compiler may read them (INCLUDE, USE) when it verifies this file.
    bool folder_written_before = false;
    bool module_written_before = false;

    // Set by the worker.
    int result = 0;
    renumber::ColumnReport columns;
    bool log_written = false;
    std::string log_text;
    // The verification of the renumbered file, when the worker could make it
    // as it would be made at the file's turn; else it is made at the turn.
    std::optional<verify::VerifyStepOutcome> verified;
};

// A folder of a worker's for renumbered files: in the destination folder,
// on the same file system, named for the run, the worker and its number;
// made at its first use.
struct StagingFolder {
    std::string path; // ending with a separator
    platform::OpenFolder open;
    // Held while the run lasts: a later run that finds the folder left by a
    // killed one, its lock free, removes it.
    platform::FileLock lock;
    bool made = false;
    bool failed = false;
};

// What one worker keeps from job to job: its engine, whose work areas serve
// every job it runs, and its folders for the renumbered files, so that files
// made at once by several workers do not wait for each other's folder.  The
// worker takes the other of its folders for each task, so that the files
// the run moves out of one folder at their turns are mostly not in the
// folder the worker is writing into (each would wait for the other's hold
// of it).  Two, not more: removing each folder at the end of the run frees
// its block, which on a file system that discards freed blocks at once
// costs the run's end about a millisecond.
struct RenumberingWorker {
    static constexpr int kStagingFolders = 2;
    // The run's settings, its log kept in memory for the file's turn.
    explicit RenumberingWorker(const renumber::RenumberSettings& settings);
    renumber::RenumberEngine engine;
    StagingFolder staging[kStagingFolders];
    int current_folder = 0;
    int last_task = -1;
};

// The results after which a renumbering job has written the whole renumbered file.
bool WroteRenumberedFile(int result);

// The worker's part: runs the job on the worker's engine, and verifies the
// renumbered file when the run verifies.  `index` names the job's file in
// the worker's folder; `task` is the number of the task it belongs to.
// Never throws; the scheduler marks the job done when it returns.
void StageRenumbering(StagedRenumbering& job, const StagingSettings& settings,
                      RenumberingWorker& worker, int index, int task);

// Removes what the worker wrote for a job that will not be acted on.
void DiscardStagedRenumbering(StagedRenumbering& job);

} // namespace vornel
