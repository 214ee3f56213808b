// Label rewriting and line layout, through whole small jobs: each row is a
// source and the renumbered file it must give.
#include "renumber/line_editor.h"
#include "renumber/renumber_log.h"
#include "tests/renumber/renumber_test_support.h"

#include <gtest/gtest.h>

namespace vornel::renumber_test {
namespace {

// Rows are filled by position, so one that changes a late field has to spell out those before it,
// as in "100, 10, FREE_FORM". A new field belongs at the end, where it leaves the existing rows'
// values in place.
struct LayoutRow {
    const char* name;
    std::vector<std::string> source;
    std::vector<std::string> expected;
    // The first label gets start and each further one increment more: in the lower-case free-form
    // row 10, 20 and 30 become 100, 110 and 120.
    int start = 100;
    int increment = 10;
    int form = FIXED_FORM;
    bool truncate = true;
    bool debug_as_comments = true;
    int result = 0;
};

// Cuts as well as fills: text longer than width loses its end. Callers use it to put what follows
// in a known column: pad(..., 65) + "GOTO 10" ends in column 72.
std::string pad(std::string text, size_t width) {
    text.resize(width, ' ');
    return text;
}

// A fixed-form line of exactly 72 characters whose label grows by two
// (from 10 to 1000), pushing "+K" past column 72.
std::string line_72() {
    // These 20 characters and 26 times "+K" make exactly 72. The start must keep an even length,
    // or the loop would stop at 73.
    std::string line = "      GO TO (10), KK";
    while (line.size() < 72) {
        line += "+K";
    }
    return line;
}
// Must stay defined before CUT_72, which reads it while the file's constants are initialised in
// order.
const std::string LINE_72 = line_72();
// The grown start has 22 characters, so 50 of the old tail fill the line to column 72; the final
// "+K" is what gets held over.
const std::string CUT_72 = "      GO TO (1000), KK" + LINE_72.substr(20, 50);

void check_rows(const std::vector<LayoutRow>& rows) {
    for (const LayoutRow& row : rows) {
        SCOPED_TRACE(row.name);
        RenumberOptions options;
        options.start = row.start;
        options.increment = row.increment;
        options.form = row.form;
        options.truncate_73_80 = row.truncate;
        options.debug_lines_as_comments = row.debug_as_comments;
        const RenumberRun run = renumber_text(join_lines(row.source), options,
                                              row.form == FIXED_FORM ? "t.f" : "t.f90");
        EXPECT_EQ(run.result, row.result);
        EXPECT_EQ(split_lines(run.output), row.expected);
    }
}

// Blanks in the label field absorb a longer number, so the keyword stays in column 7, while text
// after a reference moves. Blanks can also be added: 340 stands in columns 70 to 72, and when it
// becomes 1, two blanks follow so that SEQ00010 still starts in column 73. In free form a
// definition grows where it stands and pushes its statement right.
TEST(LineEditor, LabelDefinitionsAndReferences) {
    // The error rows differ in what they leave behind. 99998 is the highest number written; 99999
    // gives stars in the definition and in the reference, both lines set between "!!!". A debug
    // line has only columns 2 to 5 for its label, so 10000 fails there and the line keeps its old
    // 10. An undefined reference puts a comment line in front and question marks in place of the
    // number.
    check_rows({
        {"label field right-aligned", {"   10 CONTINUE"}, {" 1000 CONTINUE"}, 1000},
        {"line shorter than its label field keeps the whole number",
         {" 20", "   20 CONTINUE"},
         {"  100", "  100 CONTINUE"}},
        {"label before a TAB grows in place", {"10\tCONTINUE"}, {"1000\tCONTINUE"}, 1000},
        {"label before a TAB keeps the TAB in columns 1 to 6",
         {"  10\tCONTINUE"},
         {"10000\tCONTINUE"},
         10000},
        {"reference grows",
         {"      GOTO 5", "    5 CONTINUE"},
         {"      GOTO 100", "  100 CONTINUE"}},
        {"reference shrinks, freed columns dropped",
         {"      GOTO 100   ", "  100 CONTINUE"},
         {"      GOTO 5", "    5 CONTINUE"},
         5},
        {"a number ending in column 72 shrinks",
         {std::string(63, ' ') + "GO TO 340SEQ00010", "  340 CONTINUE"},
         {std::string(63, ' ') + "GO TO 1  SEQ00010", "    1 CONTINUE"},
         1,
         1,
         FIXED_FORM,
         false},
        {"blanks inside a number",
         {"      GO TO 1 0", "   10 CONTINUE"},
         {"      GO TO 20", "   20 CONTINUE"},
         20},
        {"debug line label in columns 2 to 5",
         {"D  10 PRINT *, X"},
         {"D  20 PRINT *, X"},
         20,
         10,
         FIXED_FORM,
         true,
         false},
        {"debug line label too wide",
         {"D  10 PRINT *, X"},
         {"!!! D  10 PRINT *, X !!!"},
         10000,
         10,
         FIXED_FORM,
         true,
         false,
         RENUMBER_DEBUG_COLUMN_OVERFLOW},
        {"99998 is written", {"   10 CONTINUE"}, {"99998 CONTINUE"}, 99998},
        {"99999 is an overflow",
         {"   10 CONTINUE", "      GO TO 10"},
         {"!!! ***** CONTINUE !!!", "!!!       GO TO ***** !!!"},
         99999,
         10,
         FIXED_FORM,
         true,
         true,
         RENUMBER_LABEL_OVERFLOW},
        {"undefined reference",
         {"      GO TO 99"},
         {"! ??? Statement Label is not defined in the Following Statement ???",
          "      GO TO ?????"},
         100,
         10,
         FIXED_FORM,
         true,
         true,
         RENUMBER_UNDEFINED_LABEL},
        {"free form definition in place", {"10 X = 1"}, {"100 X = 1"}, 100, 10, FREE_FORM},
        {"free form: a digit of the statement in columns 1 to 5 is kept",
         {"30 1 X", "goto 30"},
         {"100 1 X", "goto 100"},
         100,
         10,
         FREE_FORM},
        {"free form definition in the label field",
         {"   10 CONTINUE"},
         {"  100 CONTINUE"},
         100,
         10,
         FREE_FORM},
        // Right-aligning into columns 1 to 5 would glue the label to the
        // keyword ("100CONTINUE"), which free form rejects.
        // Free form has no label field: a label may stand after any blanks.
        {"free form label after six blanks",
         {"      goto 10", "      10 continue"},
         {"      goto 100", "      100 continue"},
         100,
         10,
         FREE_FORM},
        {"free form label touching column 6 stays apart",
         {"10   CONTINUE"},
         {"100   CONTINUE"},
         100,
         10,
         FREE_FORM},
        {"free form lower case keeps its case",
         {"do 10 i = 1, 3", "if (i == 2) goto 20", "10 continue", "20 print 30, i",
          "30 format (i5)"},
         {"do 100 i = 1, 3", "if (i == 2) goto 110", "100 continue", "110 print 120, i",
          "120 format (i5)"},
         100,
         10,
         FREE_FORM},
    });
}

// Text pushed past column 72 is held over until the next line shows where it can go. A
// continuation line takes it from column 7, ahead of its own text; before an initial line, a
// comment or the end of the file it gets a new line with "&" in column 6. A lone form feed is
// passed on first.
TEST(LineEditor, LinesGrownPastColumn72) {
    // A cut falls before a number, never inside it: 1000 would take columns 71 to 74, so it moves
    // down whole. In the TAB row the character after the TAB counts as column 7, so 67 characters
    // already reach column 72. A line may stay long only if a real comment ends it, hence the row
    // with "!" in quotes.
    check_rows({
        {"two characters held over before an initial line",
         {LINE_72, "   10 CONTINUE"},
         {CUT_72, "     &+K", " 1000 CONTINUE"},
         1000},
        {"columns 73 to 80 kept when not truncated",
         {LINE_72 + "SEQ00010", "   10 CONTINUE"},
         {CUT_72 + "SEQ00010", "     &+K", " 1000 CONTINUE"},
         1000,
         10,
         FIXED_FORM,
         false},
        {"columns 73 to 80 dropped when truncated",
         {LINE_72 + "SEQ00010", "   10 CONTINUE"},
         {CUT_72, "     &+K", " 1000 CONTINUE"},
         1000},
        {"held-over text goes in front of a continuation line",
         {LINE_72, "     &  .AND. X", "   10 CONTINUE"},
         {CUT_72, "     &+K  .AND. X", " 1000 CONTINUE"},
         1000},
        {"a comment line after the cut line: continuation line first",
         {LINE_72, "C     NOTE", "   10 CONTINUE"},
         {CUT_72, "     &+K", "C     NOTE", " 1000 CONTINUE"},
         1000},
        {"the last line of the file grows",
         {"   10 CONTINUE", LINE_72},
         {" 1000 CONTINUE", CUT_72, "     &+K"},
         1000},
        {"a form-feed line waits before the held-over line",
         {LINE_72, "\f", "   10 CONTINUE"},
         {CUT_72, "\f", "     &+K", " 1000 CONTINUE"},
         1000},
        {"a line ending in a comment is written long",
         {"      GO TO 10 ! " + std::string(55, 'Y'), "   10 CONTINUE"},
         {"      GO TO 1000 ! " + std::string(55, 'Y'), " 1000 CONTINUE"},
         1000},
        {"a number is not split at column 72",
         {pad("      IF (X .GT. 1.0)", 65) + "GOTO 10", "   10 CONTINUE"},
         {pad("      IF (X .GT. 1.0)", 65) + "GOTO", "     &1000", " 1000 CONTINUE"},
         1000},
        // The compiler takes the character after a TAB in columns 1 to 6 for
        // column 7: such a line has six columns less for its code.
        {"a TAB line is cut earlier",
         {"\t" + pad("IF (X .GT. 1.0)", 59) + "GOTO 10", "   10 CONTINUE"},
         {"\t" + pad("IF (X .GT. 1.0)", 59) + "GOTO", "     &1000", " 1000 CONTINUE"},
         1000},
        {"a comment line with a TAB is written whole",
         {"C\t" + std::string(70, 'c') + "XYZ"},
         {"C\t" + std::string(70, 'c') + "XYZ"},
         1000},
        {"the label of an unconditional GO TO on a continuation line",
         {"      GO TO", "     &10", "   10 CONTINUE"},
         {"      GO TO", "     &1000", " 1000 CONTINUE"},
         1000},
        // Where the quote on the cut line closes a constant that the lines
        // before left open, the rest of the line is no constant and is cut
        // before the number; taken for an opening quote, it would hold the
        // text pushed past column 72 over.
        {"a constant left open by an unchanged line closes on the cut line",
         {"      IF (C .EQ. 'AB", pad("     &C') GO TO", 69) + "10", "   10 CONTINUE"},
         {"      IF (C .EQ. 'AB", "     &C') GO TO", "     &1000", " 1000 CONTINUE"},
         1000},
        {"and when it is left open over a comment line and another unchanged line",
         {"      IF (C .EQ. 'AB", "C     NOTE", "     &CD", pad("     &E') GO TO", 69) + "10",
          "   10 CONTINUE"},
         {"      IF (C .EQ. 'AB", "C     NOTE", "     &CD", "     &E') GO TO", "     &1000",
          " 1000 CONTINUE"},
         1000},
        {"a \"!\" inside a character constant is no comment",
         {pad("      WRITE (6, 10) '!'", 70) + "X", "   10 FORMAT (A)"},
         {"      WRITE (6, 1000) '!'", "     &X", " 1000 FORMAT (A)"},
         1000},
    });
}

// Each of the 27 references grows from one digit to five, so a line of 70 columns becomes 178,
// which leaves 106 characters to hold over and needs more than one continuation line.
TEST(LineEditor, LongHeldOverTextSpreadsOverContinuationLines) {
    std::string list = "      GO TO (";
    for (int i = 0; i < 27; ++i) {
        list += i == 0 ? "1" : ",1";
    }
    list += "), K";
    RenumberOptions options;
    options.start = 10000;
    const RenumberRun run = renumber_text(join_lines({list, "    1 CONTINUE"}), options);
    EXPECT_EQ(run.result, RENUMBER_OK);
    const std::vector<std::string> lines = split_lines(run.output);
    ASSERT_GE(lines.size(), 4u);
    // More than 54 held-over characters: the doubt marker stays.
    EXPECT_EQ(lines[0],
              "! ??? Possible Statement Label Conversion Error in Following Statement ???");
    std::string statement;
    // Skips the marker in front and the label line at the end. Writing i + 1 on the left avoids
    // subtracting from an unsigned size.
    for (size_t i = 1; i + 1 < lines.size(); ++i) {
        SCOPED_TRACE(lines[i]);
        EXPECT_LE(lines[i].size(), 72u);
        // Dropping columns 1 to 6 lets the pieces join up again into one statement.
        statement += lines[i].substr(6);
        if (i > 1) {
            EXPECT_EQ(lines[i].substr(0, 6), "     &");
        }
    }
    std::string expected = "GO TO (";
    for (int i = 0; i < 27; ++i) {
        expected += i == 0 ? "10000" : ",10000";
    }
    expected += "), K";
    // Comparing the joined text leaves the cut points open but shows that no character was lost,
    // doubled or moved.
    EXPECT_EQ(statement, expected);
    EXPECT_EQ(lines.back(), "10000 CONTINUE");
}

TEST(LineEditor, FreeFormLinesAreNeverCut) {
    const std::string long_condition = "if (" + std::string(300, 'a') + " > 0) goto 10";
    const RenumberRun run =
        renumber_text(join_lines({long_condition, "10 continue"}), {100, 10, FREE_FORM}, "t.f90");
    EXPECT_EQ(run.result, RENUMBER_OK);
    EXPECT_EQ(split_lines(run.output),
              (std::vector<std::string>{"if (" + std::string(300, 'a') + " > 0) goto 100",
                                        "100 continue"}));
    // The same for an OpenMP conditional line already past the limit: its
    // sentinel is no comment that would leave the line short.
    const std::string long_conditional = "!$ x = " + std::string(200, 'b');
    // The long line names no label and must come out as it was; the label and the goto after it
    // show that the rest is still renumbered.
    const RenumberRun conditional = renumber_text(
        join_lines({long_conditional, "10 continue", "goto 10"}), {100, 10, FREE_FORM}, "t.f90");
    EXPECT_EQ(conditional.result, RENUMBER_OK);
    EXPECT_EQ(split_lines(conditional.output),
              (std::vector<std::string>{long_conditional, "100 continue", "goto 100"}));
}

// Numbers right-aligned in a field: the label field of a new number, and the
// columns of the log, where a number too wide for its field shows as stars.
TEST(LabelField, NumbersRightAlignedInTheirField) {
    // Zero and negative values stand for no label and give question marks; from 99999 on the field
    // holds stars.
    const struct {
        long long value;
        std::string field;
    } label_fields[] = {{0, "?????"},     {-3, "?????"},    {1, "    1"},     {10, "   10"},
                        {99998, "99998"}, {99999, "*****"}, {123456, "*****"}};
    for (const auto& row : label_fields) {
        SCOPED_TRACE(row.value);
        const renumber::LabelField field = renumber::label_field_text(row.value);
        EXPECT_EQ(field.view(), row.field);
        EXPECT_EQ(field.digits(), row.field.substr(row.field.find_first_not_of(' ')));
    }
    // Here zero and negative values are plain numbers, and a number too wide gives as many stars
    // as the field has columns.
    const struct {
        long long value;
        int width;
        std::string text;
    } columns[] = {{0, 8, "       0"}, {12345, 5, "12345"}, {12345, 4, "****"}, {-12, 5, "  -12"}};
    for (const auto& row : columns) {
        SCOPED_TRACE(row.value);
        EXPECT_EQ(renumber::right_aligned(row.value, row.width), row.text);
    }
}

} // namespace
} // namespace vornel::renumber_test
