// An output file whose closing runs out of memory: whichever allocation
// fails, the exception leaves the file closed once, with the earlier file of
// its name whole or the new one complete, and no temporary left behind.
// A binary of its own: it replaces the global operator new.
#include "renumber/output_file.h"
#include "support/files.h"
#include "support/temp_folder.h"

#include <atomic>
#include <cstdlib>
#include <gtest/gtest.h>
#include <new>
#include <string>
#include <vector>

namespace {

// The allocations that may still succeed; -1 for no limit.
std::atomic<long> allocations_left{-1};

} // namespace

void* operator new(std::size_t size) {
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

namespace vornel::renumber {
namespace {

TEST(OutputFileOutOfMemory, CloseThatRunsOutOfMemoryLeavesNoStreamToCloseAgain) {
    test_support::TempFolder folder;
    const std::string path = (folder / "prog.f").string();
    const std::string before = "      END\n";
    const std::string after = "   10 CONTINUE\n      END\n";
    int failures = 0;
    for (long allowed = 0; allowed < 64; ++allowed) {
        SCOPED_TRACE("allocations allowed in close: " + std::to_string(allowed));
        ASSERT_TRUE(test_support::write_file(path, before));
        {
            OutputFile file;
            ASSERT_TRUE(file.create(path, "\n"));
            file.write_line("   10 CONTINUE");
            file.write_line("      END");
            allocations_left.store(allowed);
            try {
                file.close();
            } catch (const std::bad_alloc&) {
                ++failures;
            }
            allocations_left.store(-1);
            EXPECT_FALSE(file.is_open());
        } // the destructor closes nothing a second time
        const std::string now = test_support::read_file(path);
        EXPECT_TRUE(now == before || now == after) << now;
        EXPECT_EQ(test_support::file_names(folder.path()), std::vector<std::string>{"prog.f"});
    }
    EXPECT_GT(failures, 0) << "no allocation of close() was made to fail";
}

} // namespace
} // namespace vornel::renumber
