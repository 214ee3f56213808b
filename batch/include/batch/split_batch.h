#pragma once

#include "batch/batch_host.h"
#include "batch/run_state.h"

namespace vornel {

// Splits every file of the host's source list into its program units;
// returns how the run ended.
RunOutcome RunSplitBatch(BatchHost& host);

} // namespace vornel
