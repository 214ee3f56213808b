#pragma once

#include "batch/batch_engines.h"
#include "batch/front_end.h"
#include "batch/run_state.h"

namespace vornel {

// Splits every file of the settings' list into its program units; returns
// how the run ended.  The run works on its own copy of the settings.
RunOutcome RunSplitBatch(RunSettings settings, const FrontEnd& front, BatchSession& session);

// The same in a session of its own: the run's log is closed at its end.
RunOutcome RunSplitBatch(RunSettings settings, const FrontEnd& front);

} // namespace vornel
