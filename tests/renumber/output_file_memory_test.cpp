// An output file whose closing runs out of memory: whichever allocation
// fails, the exception leaves the file closed once, with the earlier file of
// its name whole or the new one complete, and no temporary left behind.
// A binary of its own: it replaces the global operator new.
#include "renumber/output_file.h"
#include "support/failing_allocations.h"
#include "support/files.h"
#include "support/temp_folder.h"

#include <atomic>
#include <cstdlib>
#include <gtest/gtest.h>
#include <new>
#include <string>
#include <vector>

namespace vornel::renumber {
namespace {

using test_support::allocations_left;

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
