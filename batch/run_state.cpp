#include "batch/run_state.h"

namespace vornel {

bool run_active = false;
bool interrupt_requested = false;

} // namespace vornel
