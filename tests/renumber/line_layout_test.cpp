// How renumbered lines are laid out where a number no longer fits as it
// stood: a debug line's four-column label field, a fixed-form line grown past
// column 72 with a constant at its end, a free-form line grown past 132.
#include "renumber/statement_constants.h"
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

TEST(DebugLineField, ADebugLineReadAsACommentThatNamesARenumberedLabelIsWarnedOf) {
    // Line 2 names label 10 (continued on line 3 as well), line 4 names no
    // label, line 6 one that is not defined.
    const std::string text = "      GO TO 10\nD     IF (K .EQ. 1) GO TO\nD    &10\n"
                             "D     PRINT *, 'X'\n   10 CONTINUE\nD     GO TO 77\n      END\n";
    const std::string warning = "*** Warning: Debug Line at Source Line (";
    RenumberOptions options;
    const RenumberRun comments = renumber_text(text, options);
    EXPECT_EQ(comments.result, RENUMBER_OK) << comments.log;
    EXPECT_NE(comments.log.find(warning + "    3) references a renumbered label: a build reading "
                                          "D lines as code needs --debug-lines code ***"),
              std::string::npos)
        << comments.log;
    size_t warnings = 0;
    for (size_t at = comments.log.find(warning); at != std::string::npos;
         at = comments.log.find(warning, at + 1)) {
        ++warnings;
    }
    EXPECT_EQ(warnings, 1U) << comments.log;
    options.debug_lines_as_comments = false;
    options.start = 10;
    const RenumberRun code = renumber_text(text, options);
    EXPECT_EQ(code.log.find(warning), std::string::npos) << code.log;
}

TEST(ConditionalLineField, ALabelAfterTheSentinelGetsColumnsThreeToFive) {
    // Fixed form: the sentinel keeps columns 1 and 2, and a line grown past
    // column 72 goes on in a continuation line that carries it too.
    struct Case {
        int start;
        int result;
        std::vector<std::string> lines;
    };
    const std::string reference = "!$    IF (K .EQ. 1) GO TO 10";
    const Case cases[] = {
        {100, RENUMBER_OK, {"*$100 CONTINUE", "!$    IF (K .EQ. 1) GO TO 100"}},
        {999, RENUMBER_OK, {"*$999 CONTINUE", "!$    IF (K .EQ. 1) GO TO 999"}},
        {1000, RENUMBER_DEBUG_COLUMN_OVERFLOW, {"!!! *$ 10 CONTINUE !!!"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        RenumberOptions options;
        options.start = c.start;
        const RenumberRun run =
            renumber_text("*$ 10 CONTINUE\n" + reference + "\n      END\n", options);
        EXPECT_EQ(run.result, c.result) << run.log;
        const std::vector<std::string> lines = split_lines(run.output);
        ASSERT_GE(lines.size(), c.lines.size());
        EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + c.lines.size()), c.lines);
        if (c.result != RENUMBER_OK) {
            EXPECT_NE(
                run.log.find("*** Error by Column Overflow at OpenMP Conditional Line (    1) ***"),
                std::string::npos)
                << run.log;
        }
    }
    RenumberOptions grown;
    grown.start = 10000;
    // 71 columns, and three more with the new number.
    const std::string text =
        "   10 CONTINUE\n"
        "!$    IF(K .EQ. 1 .AND. L .EQ. 2 .AND. M .EQ. 3 .AND. N .EQ. 4) GOTO 10\n"
        "      END\n";
    const RenumberRun run = renumber_text(text, grown);
    EXPECT_EQ(run.result, RENUMBER_OK) << run.log;
    for (const std::string& line : split_lines(run.output)) {
        EXPECT_LE(line.size(), 72U) << line;
        EXPECT_TRUE(line.rfind("!$", 0) == 0 || line.rfind("10000 CONTINUE", 0) == 0 ||
                    line == "      END")
            << line;
    }
}

TEST(StatementConstants, CharacterAndHollerithConstantsAndTheComment) {
    struct Case {
        const char* text;
        renumber::OpenConstant open; // left open by the line before
        std::string spans;           // "first-last" of each constant
        int comment;
    };
    const Case cases[] = {
        {"CALL F('A''B', 2)", {}, "8-13 ", -1},
        {"X = 5HAB!CD ! note", {}, "5-11 ", 13},
        {"DATA A/2*4HABCD/", {}, "10-15 ", -1},
        {"FORMAT(1X,5HHELLO,I5)", {}, "11-17 ", -1},
        {"X1H = 2.5H0 + Y ! c", {}, "", 17},
        {"IF (A .EQ. 2HXY) GO TO 10", {}, "12-15 ", -1},
        {"AB', 'C'", {'\'', 0}, "0-3 6-8 ", -1},
        {"CDE, 1", {0, 3}, "0-3 ", -1},
        // The shared Hollerith rule: no count after a type's "*", blanks
        // allowed before the H.
        {"CHARACTER*4HIMOM", {}, "", -1},
        {"X = 2 HAB", {}, "5-9 ", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        renumber::WorkingLine line;
        line.assign(c.text);
        const renumber::ConstantScan scan = renumber::scan_constants(line, 1, line.size(), c.open);
        std::string spans;
        for (const renumber::ConstantSpan& span : scan.constants) {
            spans += std::to_string(span.first) + "-" + std::to_string(span.last) + " ";
        }
        EXPECT_EQ(spans, c.spans);
        EXPECT_EQ(scan.comment_start, c.comment);
    }
    renumber::WorkingLine line;
    line.assign("PRINT *, 'open 4HABCD");
    const renumber::ConstantScan scan = renumber::scan_constants(line, 1, 72);
    EXPECT_EQ(scan.open_after(72).quote, '\'');
    line.assign("X = 9HABCD");
    EXPECT_EQ(renumber::scan_constants(line, 1, 12).open_after(12).hollerith_left, 3);
}

TEST(CutLongLine, LinesEndingInsideAConstantKeepItsText) {
    // A line that ends inside a constant continued on the next line: the
    // compiler fills it with blanks to column 72, so a grown line carries its
    // last columns to the continuation line and a shrunk one keeps the
    // constant where it stood.
    const std::string open = "      CALL S(*10, 'AB";
    const std::string source = join_lines({open, "     +CD')", "   10 END"});
    RenumberOptions grow;
    grow.start = 90000;
    RenumberRun run = renumber_text(source, grow);
    EXPECT_EQ(run.result, RENUMBER_OK) << run.log;
    const std::string grown = "      CALL S(*90000, 'AB";
    EXPECT_EQ(run.output, join_lines({grown + std::string(72 - grown.size(), ' '), "     +   CD')",
                                      "90000 END"}));

    RenumberOptions shrink;
    shrink.start = 1;
    shrink.increment = 1;
    run = renumber_text(source, shrink);
    EXPECT_EQ(run.result, RENUMBER_OK) << run.log;
    EXPECT_EQ(run.output, join_lines({"      CALL S(*1,  'AB", "     +CD')", "    1 END"}));
}

TEST(CutLongLine, AConstantOpenOverLinesLeftAsTheyWereIsKnownWhereALaterOneGrows) {
    // The first two lines are written as they came; the third, grown past
    // column 72, is cut where the constant they leave open has ended.
    const std::string last =
        "     +GH', B, C, D, E, F, G, H, P, Q, R, T, U, V, W, X, Y, Z,       *10)";
    ASSERT_EQ(last.size(), 72u);
    RenumberOptions grow;
    grow.start = 90000;
    const RenumberRun run =
        renumber_text(join_lines({"      CALL S(A, 'AB", "     +CDEF", last, "   10 END"}), grow);
    EXPECT_EQ(run.result, RENUMBER_OK) << run.log;
    EXPECT_EQ(run.output,
              join_lines({"      CALL S(A, 'AB", "     +CDEF",
                          "     +GH', B, C, D, E, F, G, H, P, Q, R, T, U, V, W, X, Y, Z,       *",
                          "     &90000)", "90000 END"}));
}

TEST(FreeFormLongLine, GrownPast132ItGoesOnWithAmpersands) {
    const std::string condition = "if (" + std::string(112, 'a') + " > 0) goto 10";
    ASSERT_EQ(condition.size(), 129u);
    RenumberOptions options;
    options.form = FREE_FORM;
    options.start = 90000;
    RenumberRun run =
        renumber_text(join_lines({"  " + condition, "10 continue"}), options, "t.f90");
    EXPECT_EQ(run.result, RENUMBER_OK) << run.log;
    EXPECT_EQ(run.output, join_lines({"  if (" + std::string(112, 'a') + " > 0) goto &", "  &90000",
                                      "90000 continue"}));

    // Already longer than 132 in the source: the line stays whole.
    const std::string longer = "  x = " + std::string(130, 'b') + "; goto 10";
    run = renumber_text(join_lines({longer, "10 continue"}), options, "t.f90");
    EXPECT_EQ(run.result, RENUMBER_OK) << run.log;
    EXPECT_EQ(split_lines(run.output).at(0), "  x = " + std::string(130, 'b') + "; goto 90000");

    // A character constant at the end goes whole to the next line.
    const std::string text = "'" + std::string(40, 'c') + "'";
    const std::string print = "  print 10, " + std::string(76, 'k') + ", " + text;
    ASSERT_EQ(print.size(), 132u);
    run = renumber_text(join_lines({print, "10 format (a)"}), options, "t.f90");
    EXPECT_EQ(run.result, RENUMBER_OK) << run.log;
    EXPECT_EQ(split_lines(run.output).at(0), "  print 90000, " + std::string(76, 'k') + ", &");
    EXPECT_EQ(split_lines(run.output).at(1), "  &" + text);
}

} // namespace
} // namespace vornel::renumber_test
