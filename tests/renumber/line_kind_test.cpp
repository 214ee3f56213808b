// Line kinds as every pass reads them, and what a job writes for lines that
// are not statements: comments and preprocessor lines copied unchanged, form
// feeds kept in front of a line that is renumbered like any other.
#include "renumber/line_kind.h"
#include "tests/renumber/renumber_test_support.h"

#include <gtest/gtest.h>

namespace vornel::renumber_test {
namespace {

using renumber::LineKind;

LineKind kind_of(const std::string& text, bool fixed, bool debug_as_comments = true) {
    const renumber::FormFeedSplit split = renumber::split_form_feeds(text);
    renumber::WorkingLine line;
    line.assign(split.rest);
    return renumber::line_kind(line, renumber::code_length(line, fixed, renumber::FIXED_CODE_END),
                               {fixed, debug_as_comments}, !split.form_feeds.empty());
}

TEST(LineKind, AsACompilerReadsTheLine) {
    struct Case {
        const char* text;
        bool fixed;
        LineKind kind;
    };
    const Case cases[] = {
        {"c   1 X = 2.0", true, LineKind::comment},
        {"C     GO TO 10", true, LineKind::comment},
        {"  !   20 CONTINUE", true, LineKind::comment},
        {"     !X = 1", true, LineKind::statement}, // "!" in column 6 continues
        {"c$omp parallel", true, LineKind::comment},
        {"d  30 X = 4.0", true, LineKind::comment},
        {"#if 1", true, LineKind::preprocessor},
        {"# 1 \"inc.f\"", false, LineKind::preprocessor},
        {"\f", true, LineKind::form_feed},
        {"\f   ", false, LineKind::form_feed},
        {"\f   10 CONTINUE", true, LineKind::statement},
        {"\fc   10", true, LineKind::comment},
        {"DO 10 i = 1, 2", false, LineKind::statement},
        {"C = 1", false, LineKind::statement},
        {"\t! note", false, LineKind::comment},
        {"   10 CONTINUE", true, LineKind::statement},
        // Columns 1 to 6 blank: the first character after them other than a
        // blank or TAB decides.
        {"      X = 1", true, LineKind::statement},
        {"      ! note", true, LineKind::comment},
        {"      \t  ! note", true, LineKind::comment},
        {"      \t", true, LineKind::comment},
        {"      \tX = 1", true, LineKind::statement},
        {"", true, LineKind::comment},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(kind_of(c.text, c.fixed), c.kind);
    }
    EXPECT_EQ(kind_of("d  30 X = 4.0", true, false), LineKind::statement);
}

TEST(LineKind, FixedFormLinesCopiedOrRenumberedAroundThem) {
    const std::string source = join_lines({
        "      GO TO 10",
        "c  10 old version",
        "#if 1",
        "# 1 \"inc.f\"",
        "\f   10 CONTINUE",
        "\f",
        "# 1 \"inc.f\"",
        "      END",
    });
    const RenumberRun run = renumber_text(source);
    EXPECT_EQ(run.result, RENUMBER_OK) << run.log;
    EXPECT_EQ(run.output, join_lines({
                              "      GO TO 100",
                              "c  10 old version",
                              "#if 1",
                              "# 1 \"inc.f\"",
                              "\f  100 CONTINUE",
                              "\f",
                              "# 1 \"inc.f\"",
                              "      END",
                          }));
}

} // namespace
} // namespace vornel::renumber_test
