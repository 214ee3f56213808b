#pragma once

#include "batch/batch_host.h"

namespace vornel {

// Splits every file of the host's source list into its program units.
void RunSplitBatch(BatchHost& host);

} // namespace vornel
