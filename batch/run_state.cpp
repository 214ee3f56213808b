/*
 * Defines the two flags shared across the process, both initially false.
 */
#include "batch/run_state.h"

namespace vornel {

std::atomic<bool> run_active{false};
std::atomic<bool> interrupt_requested{false};

} // namespace vornel
