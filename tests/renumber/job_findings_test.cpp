// What a job tells beside its result code: the comparison table, and the
// place of the label that refused the job or that its first warning is about.
#include "tests/renumber/renumber_test_support.h"

#include <gtest/gtest.h>

namespace vornel::renumber_test {
namespace {

using Place = renumber::ColumnReport::LabelPlace;

// The place reads as line, column, label and line of the first definition. The last is 0 unless
// the label is defined twice.
struct PlaceRow {
    const char* name;
    std::vector<std::string> source;
    int max_labels;
    int result;
    Place place;
};

TEST(JobFindings, PlaceOfTheLabelConcerned) {
    const std::vector<PlaceRow> rows = {
        {"a label defined twice, with its first definition",
         {"      GO TO 10", "    5 CONTINUE", "   10 CONTINUE", "  10  CONTINUE"},
         1000,
         RENUMBER_DUPLICATE_LABEL,
         {4, 3, 10, 3}},
        {"one label too many",
         {"   10 CONTINUE", "   20 CONTINUE", "   30 CONTINUE"},
         2,
         RENUMBER_TOO_MANY_LABELS,
         {3, 4, 30, 0}},
        {"a reference to a label not defined",
         {"      X = 1", "      GO TO 77", "   10 CONTINUE"},
         1000,
         RENUMBER_UNDEFINED_LABEL,
         {2, 13, 77, 0}},
        {"nothing to point at", {"   10 CONTINUE"}, 1000, RENUMBER_OK, {}},
    };
    for (const PlaceRow& row : rows) {
        SCOPED_TRACE(row.name);
        RenumberOptions options;
        // With a limit of 2, the third definition is the one reported.
        options.max_labels = row.max_labels;
        const RenumberRun run = renumber_text(join_lines(row.source), options);
        EXPECT_EQ(run.result, row.result);
        const Place& place = run.columns.label_place;
        EXPECT_EQ(place.line, row.place.line);
        EXPECT_EQ(place.column, row.place.column);
        EXPECT_EQ(place.label, row.place.label);
        EXPECT_EQ(place.first_line, row.place.first_line);
    }
}

// New numbers follow the order of definition, not the size of the old labels: with the defaults 30
// becomes 100 and 20, defined after it, becomes 110.
TEST(JobFindings, ComparisonTableAsTheLogShowsIt) {
    const std::string source =
        join_lines({"      SUBROUTINE A", "   30 CONTINUE", "   20 GO TO 30", "      END",
                    "      SUBROUTINE B", "   30 CONTINUE", "      END"});
    const RenumberRun whole = renumber_text(join_lines({"   30 CONTINUE", "   20 GO TO 30"}));
    // Stops the test here if the size differs, as the checks below index the table.
    ASSERT_EQ(whole.columns.labels.size(), 2u);
    EXPECT_EQ(whole.columns.labels[0].old_label, 30);
    EXPECT_EQ(whole.columns.labels[0].new_label, 100);
    EXPECT_EQ(whole.columns.labels[1].old_label, 20);
    EXPECT_EQ(whole.columns.labels[1].new_label, 110);
    EXPECT_EQ(whole.columns.labels[1].unit, "");

    RenumberOptions each_unit;
    // Numbering starts again in each unit, so the 30 of subroutine B becomes 100 although A has
    // already used that number.
    each_unit.per_unit = true;
    const RenumberRun units = renumber_text(source, each_unit);
    ASSERT_EQ(units.columns.labels.size(), 3u);
    EXPECT_EQ(units.columns.labels[2].old_label, 30);
    EXPECT_EQ(units.columns.labels[2].new_label, 100);
    // Searching backwards from position 0 tests only how the text begins; whatever follows the
    // subroutine's name is left open.
    EXPECT_EQ(units.columns.labels[0].unit.rfind("--- SUBROUTINE A", 0), 0u);
    EXPECT_EQ(units.columns.labels[2].unit.rfind("--- SUBROUTINE B", 0), 0u);
    // The table's heading for the unit must also appear word for word in the log.
    EXPECT_NE(units.log.find(units.columns.labels[2].unit), std::string::npos);

    // A job refused before any text was written has no table to show.
    EXPECT_TRUE(
        renumber_text(join_lines({"   10 CONTINUE", "   10 CONTINUE"})).columns.labels.empty());
}

} // namespace
} // namespace vornel::renumber_test
