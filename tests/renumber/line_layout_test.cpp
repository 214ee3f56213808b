// How renumbered lines are laid out where a number no longer fits as it
// stood: a debug line's four-column label field, a fixed-form line grown past
// column 72 with a constant at its end, a free-form line grown past 132.
#include "tests/renumber/renumber_test_support.h"

#include <gtest/gtest.h>

namespace vornel::renumber_test {
namespace {

TEST(DebugLineField, ALabelBeforeATabGetsNoMoreThanFourColumns) {
    struct Case {
        int start;
        int result;
        std::string line;
    };
    const Case cases[] = {
        {9990, RENUMBER_OK, "D9990\tX = 1"},
        {9998, RENUMBER_OK, "D9998\tX = 1"},
        {9999, RENUMBER_DEBUG_COLUMN_OVERFLOW, "!!! D  10\tX = 1 !!!"},
        {10000, RENUMBER_DEBUG_COLUMN_OVERFLOW, "!!! D  10\tX = 1 !!!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        RenumberOptions options;
        options.start = c.start;
        options.debug_lines_as_comments = false;
        const RenumberRun run = renumber_text("D  10\tX = 1\n      END\n", options);
        EXPECT_EQ(run.result, c.result);
        EXPECT_EQ(split_lines(run.output).at(0), c.line);
        if (c.result != RENUMBER_OK) {
            EXPECT_NE(run.log.find("*** Error by Column Overflow at Debug Line ***"),
                      std::string::npos);
        }
    }
}

} // namespace
} // namespace vornel::renumber_test
