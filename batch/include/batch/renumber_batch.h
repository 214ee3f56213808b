#pragma once

#include "batch/front_end.h"
#include "batch/run_state.h"

namespace vornel {

// Renumbers every file of the settings' list; returns how the run ended.
// The run works on its own copy of the settings.
RunOutcome RunRenumberBatch(RunSettings settings, const FrontEnd& front);

} // namespace vornel
