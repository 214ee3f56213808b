/*
 * Checks the readings of a source line that renumbering rests on: where a statement begins,
 * whether it goes on, where its code ends, and which place an old label has in the table. The
 * reader tests build settings first and hand them over with a whole text, since continuation
 * depends on neighbouring lines. Columns, lines and table entries count from 1, with 0 for nothing
 * there; only find_first_of_few counts from 0. Each test makes its own data, so their order is
 * free.
 */
#include "renumber/label_references.h"
#include "renumber/label_table.h"
#include "renumber/source_line.h"

#include <gtest/gtest.h>
#include <string>

namespace vornel::renumber {
namespace {

WorkingLine make_line(const std::string& text) {
    WorkingLine line;
    line.assign(text);
    return line;
}

// Where the rewrite pass takes a fixed-form line's statement text to begin,
// and whether the line continues one (gfortran: only a digit 1-9 after a
// TAB marks a continuation; "\t&Z = 1" is "Invalid character in name").
TEST(FixedFormLine, ContinuationMarkAndTabs) {
    struct Row {
        const char* name;
        std::string text;
        int statement_start;
        bool continuation;
    };
    const Row rows[] = {
        {"digit in column 6", "     1X = 2", 7, true},
        {"zero in column 6", "     0X = 2", 7, false},
        {"blank column 6", "      X = 2", 7, false},
        {"label then TAB", "10\tX = 1", 4, false},
        {"TAB then digit", "\t2 + Y", 3, true},
        {"TAB then ampersand", "\t&Z = 1", 2, false},
        {"TAB then letter", "\tX = 1", 2, false},
        {"TAB and nothing after it: no statement", "\t   ", 0, false},
    };
    const fortran::ReaderSettings settings = reader_settings(true, true, FIXED_CODE_END);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const SourceLabels labels = find_source_labels("      X = 1\n" + row.text + "\n", settings);
        const LineStart start = labels.line_start(2);
        EXPECT_EQ(start.statement_start, row.statement_start);
        EXPECT_EQ(start.continuation, row.continuation);
    }
}

// Which free-form lines the engine's reading takes to go on in the next one.
TEST(FreeFormLine, AnnouncesContinuation) {
    struct Row {
        const char* text;
        bool announces;
    };
    const Row rows[] = {
        {"X = A + &", true}, {"X = 'A&B'", false},       {"X = 1 ! comment &", false},
        {"X = 'ab&", true},  {"X = 'it''s' // &", true}, {"& Y", false},
    };
    const fortran::ReaderSettings settings = reader_settings(false, true, FIXED_CODE_END);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        // The second line makes the answer countable: joined to the first it leaves one logical
        // line, otherwise two.
        const std::string text = std::string(row.text) + "\n  B + C\n";
        const std::vector<fortran::LogicalLine> lines = fortran::read_logical_lines(text, settings);
        EXPECT_EQ(lines.size(), row.announces ? 1U : 2U);
    }
}

TEST(CodeLength, FixedFormStopsAtColumn72FreeFormNever) {
    // B stands in column 72 and C in 73. Free form counts 71 + 2 + 200 = 273, without the two
    // blanks at the end.
    const std::string long_line = std::string(71, 'A') + "BC" + std::string(200, 'D') + "  ";
    EXPECT_EQ(code_length(make_line(long_line), true, FIXED_CODE_END), 72);
    EXPECT_EQ(code_length(make_line(long_line), false, FIXED_CODE_END), 273);
    EXPECT_EQ(code_length(make_line("      "), true, FIXED_CODE_END), 0);
    EXPECT_EQ(code_length(make_line(""), false, FIXED_CODE_END), 0);
}

TEST(TextSearches, FindChar) {
    const WorkingLine line = make_line("  A B  5");
    EXPECT_EQ(find_char(1, line, 1, 8, 'B'), 5);
    // With 0 the last match in the range wins: column 7, although column 1 is blank too.
    EXPECT_EQ(find_char(0, line, 1, 8, ' '), 7);
    EXPECT_EQ(find_char(1, line, 6, 5, 'B'), -1);
    EXPECT_EQ(find_char(1, line, 1, 4, 'B'), -1);
    // The first of several characters, whichever of them is looked for first.
    EXPECT_EQ(find_first_of_few("A = 'B'; C ! D", "!;'"), 4U);
    EXPECT_EQ(find_first_of_few("A = B; C ! 'D'", "'!;"), 5U);
    EXPECT_EQ(find_first_of_few("A = B", "!;'"), std::string_view::npos);
    EXPECT_EQ(find_first_of_few(std::string_view(), "!"), std::string_view::npos);
    EXPECT_EQ(find_first_of_few("!", ""), std::string_view::npos);
}

} // namespace
} // namespace vornel::renumber

namespace vornel::renumber {
namespace {

TEST(LabelTable, FindLabelAnswersLikeALinearSearch) {
    LabelTable table;
    ASSERT_TRUE(table.obtain(5, 100, 10));
    // Added out of numeric order, so that a search relying on sorted input would fail.
    for (int label : {30, 10, 99999, 1}) {
        table.add_label(label);
    }
    for (int number : {0, -1, 1, 2, 10, 30, 99999, 100000}) {
        SCOPED_TRACE(number);
        int linear = 0;
        // Entries start at 1, which leaves 0 free to mean "not found".
        for (int k = 1; k <= table.label_count && linear == 0; ++k) {
            if (table.old_labels[static_cast<size_t>(k)] == number) {
                linear = k;
            }
        }
        EXPECT_EQ(table.find_label(number), linear);
    }
    // The fourth entry gets 100 + 3 * 10, although its old label, 1, is the smallest: the order of
    // adding decides.
    EXPECT_EQ(table.new_label_number(4), 130);
    EXPECT_FALSE(table.obtain(-1, 100, 10));
}

} // namespace
} // namespace vornel::renumber
