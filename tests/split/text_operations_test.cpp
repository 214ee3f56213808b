#include "split/text_operations.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using namespace vornel::split;
using vornel::SourceForm;
constexpr SourceForm FIXED_FORM = SourceForm::fixed;
constexpr SourceForm FREE_FORM = SourceForm::free;

TEST(TabStop, TellingColumnsOfEachMode) {
    struct StopCase {
        int column, mode_three, mode_two;
    };
    // A TAB in column 1 fills columns 1 to 6, and the text after it starts in column 7. A TAB that
    // stands on a stop goes on to the next one: from column 6 to 9 with stops three apart, from 8
    // to 10 with stops two apart.
    const StopCase cases[] = {{1, 6, 6},       {5, 6, 6},       {6, 9, 8},
                              {7, 9, 8},       {8, 9, 10},      {9, 12, 10},
                              {129, 132, 130}, {131, 132, 132}, {132, 135, 134}};
    for (const StopCase& c : cases) {
        SCOPED_TRACE(c.column);
        EXPECT_EQ(tab_stop(c.column, TAB_MODE_THREE), c.mode_three);
        EXPECT_EQ(tab_stop(c.column, TAB_MODE_TWO), c.mode_two);
        EXPECT_EQ(tab_stop(c.column, TAB_MODE_ONE_BLANK), c.column);
    }
}

std::string repeated(const std::string& piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) {
        text += piece;
    }
    return text;
}

TEST(MeasureTabWidth, RaisesTheModeOnlyForLinesTooWide) {
    struct MeasureCase {
        const char* name;
        std::string line;
        int mode_before, mode_after;
        std::size_t length;
    };
    // Each "AB\t" after the first takes 6 columns in mode 1 and 4 in mode 2, and the first takes 6
    // in both. So 25 of them need 150 or 6 + 24 * 4 = 102 columns, and 35 need 142 in mode 2,
    // which leaves mode 3. The length counts characters, not columns (25 * 3 = 75), and is 0 for a
    // line of TABs and blanks. A line of 140 columns without a TAB leaves the mode alone, since no
    // TAB width could shorten it.
    const MeasureCase cases[] = {
        {"fits under mode 1", "\tX = 1", 1, 1, 6},
        {"no TAB", repeated("A", 140), 1, 1, 140},
        {"150 columns under mode 1, 102 under mode 2", repeated("AB\t", 25), 1, 2, 75},
        {"142 columns under mode 2", repeated("AB\t", 35), 1, 3, 105},
        {"TAB in column 132", repeated("A", 131) + "\tB", 1, 3, 133},
        {"mode never falls", "\tX", 2, 2, 2},
        {"mode 3 measures nothing", repeated("AB\t", 35), 3, 3, 105},
        {"only TABs and blanks", " \t \t  ", 1, 1, 0},
    };
    for (const MeasureCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The mode is passed in and out, so that one call after another can keep the highest mode
        // a line has asked for.
        int mode = c.mode_before;
        EXPECT_EQ(measure_tab_width(c.line, mode), c.length);
        EXPECT_EQ(mode, c.mode_after);
    }
}

struct ExpandCase {
    const char* name;
    std::string line;
    int mode;
    vornel::SourceForm form;
    std::string expanded;
};

TEST(ExpandTabs, StopsOfEachMode) {
    const std::string six(6, ' ');
    // In "A\tB" the TAB stands in column 2 and fills up to column 6, which makes five blanks.
    // Trailing blanks and TABs are cut even when the line has no TAB to widen.
    const ExpandCase cases[] = {
        {"mode 1: leading TAB to column 7", "\tX = 1", 1, FREE_FORM, six + "X = 1"},
        {"mode 1: A TAB B", "A\tB", 1, FREE_FORM, "A     B"},
        {"mode 1: TAB in column 7", "ABCDEF\tG", 1, FREE_FORM, "ABCDEF   G"},
        {"mode 2: TAB in column 7", "ABCDEF\tG", 2, FREE_FORM, "ABCDEF  G"},
        {"mode 2: TAB in column 8", "ABCDEFG\tH", 2, FREE_FORM, "ABCDEFG   H"},
        {"mode 3: one blank each", "\tA\tB", 3, FREE_FORM, " A B"},
        {"only TABs and blanks", "\t  \t", 1, FREE_FORM, ""},
        {"trailing TAB", "X\t", 1, FREE_FORM, "X"},
        {"no TAB, trailing blanks", "X = 1   ", 1, FREE_FORM, "X = 1"},
    };
    for (const ExpandCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string line = c.line;
        expand_tabs(line, c.mode, c.form);
        EXPECT_EQ(line, c.expanded);
    }
}

// What a compiler reads in a fixed-form TAB line stays where it was: the
// statement in column 7, a continuation digit in column 6, in every mode.
TEST(ExpandTabs, FixedFormTabLinesKeepTheirMeaning) {
    const std::string five(5, ' ');
    const std::string six(6, ' ');
    for (int mode : {1, 2, 3}) {
        SCOPED_TRACE(mode);
        // Column 6 decides here, not the stop table: the TAB after "12345" stands in column 6 and
        // becomes one blank, where tab_stop would go on to column 9 in mode 1. A digit from 1 up
        // lands in column 6 as a continuation mark; a zero there marks none, so "0X" goes to
        // column 7.
        const ExpandCase cases[] = {
            {"TAB then statement", "\tX = 1", mode, FIXED_FORM, six + "X = 1"},
            {"TAB then continuation digit", "\t1 2", mode, FIXED_FORM, five + "1 2"},
            {"blanks, TAB, digit", "  \t1 2", mode, FIXED_FORM, five + "1 2"},
            {"TAB in column 6", "     \tY = 3", mode, FIXED_FORM, six + "Y = 3"},
            {"TAB in column 6, digit", "     \t1Y", mode, FIXED_FORM, five + "1Y"},
            {"label then TAB", "12345\tZ=4", mode, FIXED_FORM, "12345 Z=4"},
            {"TAB then zero is no continuation", "\t0X", mode, FIXED_FORM, six + "0X"},
        };
        for (const ExpandCase& c : cases) {
            SCOPED_TRACE(c.name);
            std::string line = c.line;
            expand_tabs(line, c.mode, c.form);
            EXPECT_EQ(line, c.expanded);
        }
    }
}

// A TAB inside a character or Hollerith constant is text: it stays a TAB.
// The constants are found by the Hollerith rule of the source reader, also
// when the count stands on a continuation line.
TEST(ExpandTabs, TabsInsideHollerithAndCharacterConstantsStay) {
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        std::vector<std::string> expanded;
    };
    const std::string six(6, ' ');
    const Case cases[] = {
        {"a quote inside a Hollerith opens no string",
         {"\tDATA C /1H'/, D /'A\tB'/"},
         {six + "DATA C /1H'/, D /'A\tB'/"}},
        {"a TAB counted by a Hollerith",
         {"\tDATA C /2H\tX/, Y/1/\tZ"},
         {six + "DATA C /2H\tX/, Y/1/ Z"}},
        {"a count on a continuation line",
         {"\tDATA C /", "\t12H\tX/"},
         {six + "DATA C /", "     12H\tX/"}},
        {"a length is no count", {"\tCHARACTER*4\tHX"}, {six + "CHARACTER*4 HX"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TabCarry carry;
        for (std::size_t i = 0; i < c.lines.size(); ++i) {
            std::string line = c.lines[i];
            expand_tabs(line, TAB_MODE_ONE_BLANK, FIXED_FORM, carry);
            EXPECT_EQ(line, c.expanded[i]);
        }
    }
}

TEST(ExpandTabs, NoCharacterIsDroppedPastColumn132) {
    // The TAB stands in column 132 and runs to the stop at 135: four blanks, with B in column 136.
    std::string line = repeated("A", 131) + "\tBCD";
    expand_tabs(line, TAB_MODE_THREE, FREE_FORM);
    EXPECT_EQ(line, repeated("A", 131) + std::string(4, ' ') + "BCD");

    // The first "A\t" takes 6 columns and the other 69 take 4 each, so END starts in column 283,
    // far beyond column 132.
    std::string wide = repeated("A\t", 70) + "END";
    expand_tabs(wide, TAB_MODE_TWO, FREE_FORM);
    EXPECT_EQ(wide.substr(wide.size() - 3), "END");
    EXPECT_EQ(wide.find_first_not_of("A "), wide.size() - 3);
}

// A widened TAB must not push statement text past column 72, where a
// fixed-form compiler stops reading: such a line keeps its TABs one column wide.
TEST(ExpandTabs, TextStaysWithinTheColumnsACompilerReads) {
    // The first TAB and "X = 1" fill columns 1 to 11 and the blanks go to 69, so the second TAB
    // stands in column 70. Widened to the stop at 72 it would put "+2" in columns 73 and 74; one
    // column wide, it leaves them in 71 and 72.
    const std::string fixed_line = "\tX = 1" + std::string(58, ' ') + "\t+2";
    std::string line = fixed_line;
    expand_tabs(line, TAB_MODE_THREE, FIXED_FORM);
    EXPECT_EQ(line, std::string(6, ' ') + "X = 1" + std::string(59, ' ') + "+2");
    EXPECT_EQ(line.find("+2"), 70u); // column 71, as the compiler reads the TAB line

    // The same line well inside the limit is widened.
    std::string short_line = "\tX = 1\t+2";
    expand_tabs(short_line, TAB_MODE_THREE, FIXED_FORM);
    EXPECT_EQ(short_line, std::string(6, ' ') + "X = 1    +2");
}

TEST(ExpandTabs, TabsInsideStringsStay) {
    // The TAB inside the quotes counts as one column, so the closing quote is in column 9. The TAB
    // in column 11 fills up to 12 and the one in column 16 up to 18.
    std::string line = "S = 'A\tB' \t! c\td";
    expand_tabs(line, TAB_MODE_THREE, FREE_FORM);
    EXPECT_EQ(line, "S = 'A\tB'   ! c   d");

    // A FORMAT's text is its format string, TABs included, on its
    // continuation lines too.
    TabCarry format_carry;
    // The TAB after the label comes before the format text and is widened from column 4 to 6; the
    // one inside the parentheses stays.
    std::string format = "100\tFORMAT (F8.2,\tI4,";
    std::string format_more = "     &\tA)";
    expand_tabs(format, TAB_MODE_THREE, FIXED_FORM, format_carry);
    expand_tabs(format_more, TAB_MODE_THREE, FIXED_FORM, format_carry);
    EXPECT_EQ(format, "100   FORMAT (F8.2,\tI4,");
    EXPECT_EQ(format_more, "     &\tA)");

    // A fixed-form string continued on the next line keeps its TAB there too,
    // and the line that ends inside the string keeps its width.
    TabCarry carry;
    std::string first = "\tS = 'A\tB";
    std::string second = "     &C\tD'";
    expand_tabs(first, TAB_MODE_THREE, FIXED_FORM, carry);
    // Seen alone, this line shows no opening quote before its TAB; only the carry filled by the
    // call before tells that the TAB is string text.
    expand_tabs(second, TAB_MODE_THREE, FIXED_FORM, carry);
    EXPECT_EQ(first, std::string(6, ' ') + "S = 'A\tB");
    EXPECT_EQ(second, "     &C\tD'");
    // The closing quote of the second line must clear the state, or the lines after it would be
    // taken for string text.
    EXPECT_EQ(carry.open_quote, 0);

    // Free form: the string continues after "&".
    TabCarry free_carry;
    std::string free_first = "s = 'a\tb&";
    std::string free_second = "  &c\td'";
    expand_tabs(free_first, TAB_MODE_THREE, FREE_FORM, free_carry);
    expand_tabs(free_second, TAB_MODE_THREE, FREE_FORM, free_carry);
    EXPECT_EQ(free_first, "s = 'a\tb&");
    EXPECT_EQ(free_second, "  &c\td'");
}

} // namespace
