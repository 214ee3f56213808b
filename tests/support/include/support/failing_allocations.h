// A global operator new that fails once a count of allocations is spent:
// for tests of what a routine does when memory runs out at each allocation in
// turn.  Linked only into binaries of their own (vornel_failing_allocations),
// as it replaces operator new for the whole program.
#pragma once

#include <atomic>

namespace vornel::test_support {

// The allocations that may still succeed; -1 for no limit.
extern std::atomic<long> allocations_left;

} // namespace vornel::test_support
