#pragma once

#include "batch/batch_host.h"

namespace vornel {

// Renumbers every file of the host's source list.
void RunRenumberBatch(BatchHost& host);

} // namespace vornel
