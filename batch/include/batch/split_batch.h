#pragma once

#include "batch/batch_engines.h"
#include "batch/batch_host.h"
#include "batch/run_state.h"

namespace vornel {

// Splits every file of the host's source list into its program units;
// returns how the run ended.
RunOutcome RunSplitBatch(BatchHost& host, BatchSession& session);

// The same in a session of its own: the run's log is closed at its end.
RunOutcome RunSplitBatch(BatchHost& host);

} // namespace vornel
