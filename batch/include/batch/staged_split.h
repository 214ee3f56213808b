// Splitting a file ahead of its turn: a job of a parallel run, done on an
// engine of its own while earlier files are still being acted on.  Nothing
// the user sees changes before the file's turn: the log and the unit files
// go to a folder of the job's own in a folder of the run's beside the unit
// folder, under the names they get in the unit folder, and the messages the
// job gives before its log is open are kept.  At its turn the job's folder
// becomes the unit folder, or, where a unit folder stands already, the run
// moves the files into it.
#pragma once

#include "batch/look_ahead.h"
#include "platform/platform_path.h"

#include <atomic>
#include <string>
#include <vector>

namespace vornel {

struct StagedSplit : StagedJob {
    // Set when the job is scheduled.
    std::string unit_folder; // the real one, ending with a separator
    // Set by the worker: the job's own folder, in the run's folder beside the
    // unit folder, and the same ending with a separator.
    std::string job_folder;
    std::string staging_prefix;

    // Set by the worker.
    int result = 0;
    std::vector<std::string> staged_files; // names after the staging prefix, the log first
    std::string unlogged_text;
};

// The worker's part: runs the job on an engine of its own.  Never throws;
// the scheduler marks the job done when it returns.
void StageSplit(StagedSplit& job);

// At the file's turn, where no unit folder stands yet: the job's folder
// becomes the unit folder, with all its files, in one step.  False when the
// name is taken (or the folder cannot be moved); the files are then moved
// one by one by TakeOverStagedSplit.
bool MoveInStagedUnitFolder(StagedSplit& job);

// At the file's turn, once its unit folder exists: moves the job's files
// into it, in the order the job wrote them, each only over what the job
// itself would have replaced.  False, with the rest of the job discarded,
// when the job's results cannot stand for a split at its turn; the file is
// then split at its turn (whatever was moved, the job at its turn writes
// again in the same way).
bool TakeOverStagedSplit(StagedSplit& job);

// Removes what the worker wrote for a job that will not be acted on.
void DiscardStagedSplit(StagedSplit& job);

} // namespace vornel
