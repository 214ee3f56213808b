#include "support/failing_allocations.h"

#include <cstdlib>
#include <new>

namespace vornel::test_support {

std::atomic<long> allocations_left{-1};

} // namespace vornel::test_support

void* operator new(std::size_t size) {
    std::atomic<long>& allocations_left = vornel::test_support::allocations_left;
    long left = allocations_left.load();
    while (left > 0 && !allocations_left.compare_exchange_weak(left, left - 1)) {
    }
    if (left == 0)
        throw std::bad_alloc();
    if (void* block = std::malloc(size == 0 ? 1 : size))
        return block;
    throw std::bad_alloc();
}

// The blocks come from malloc above, so free is the match that the
// compiler cannot see.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

void operator delete(void* block) noexcept {
    std::free(block);
}

void operator delete(void* block, std::size_t) noexcept {
    std::free(block);
}
