#pragma once

#include "batch/batch_engines.h"
#include "batch/batch_host.h"
#include "batch/run_state.h"

namespace vornel {

// Renumbers every file of the host's source list; returns how the run ended.
RunOutcome RunRenumberBatch(BatchHost& host, BatchSession& session);

// The same in a session of its own: the run's log is closed at its end.
RunOutcome RunRenumberBatch(BatchHost& host);

} // namespace vornel
