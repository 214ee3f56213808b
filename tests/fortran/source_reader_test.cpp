#include "fortran/source_reader.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using namespace vornel::fortran;
using vornel::SourceForm;

ReaderSettings fixed_form(int line_length = 72) {
    ReaderSettings settings;
    settings.form = SourceForm::fixed;
    settings.fixed_line_length = line_length;
    return settings;
}

ReaderSettings free_form() {
    ReaderSettings settings;
    settings.form = SourceForm::free;
    return settings;
}

std::vector<PhysicalLineKind> kinds_of(const std::string& text, const ReaderSettings& settings) {
    std::vector<PhysicalLineKind> kinds;
    for (const LogicalLine& logical : read_logical_lines(text, settings)) {
        for (const PhysicalLine& line : logical.lines) {
            EXPECT_EQ(line.number, kinds.size() + 1);
            kinds.push_back(line.kind);
        }
    }
    return kinds;
}

// The statement texts of a text, one per logical line that holds one.
std::vector<std::string> statements_of(const std::string& text, const ReaderSettings& settings) {
    std::vector<std::string> texts;
    for (const LogicalLine& logical : read_logical_lines(text, settings)) {
        for (const StatementSpan& span : logical.statements) {
            texts.push_back(logical.text.substr(span.begin, span.end - span.begin));
        }
    }
    return texts;
}

using K = PhysicalLineKind;

TEST(SourceReader, FixedFormLineKindsFollowTheSettings) {
    const std::string text = "C comment\n"
                             "\n"
                             "#define A \\\n"
                             "  1\n"
                             "D     X = 1\n"
                             "c$    Y = 2\n"
                             "!$omp parallel\n"
                             "      Z = 3\n"
                             "     +  + 4\n"
                             "\t1+ 5\n"
                             "   ! indented comment\n";
    struct Case {
        bool debug_as_code;
        bool conditional_as_code;
        std::vector<K> kinds;
    };
    const Case cases[] = {
        {false,
         false,
         {K::comment, K::blank, K::preprocessor, K::preprocessor, K::debug, K::comment, K::comment,
          K::initial, K::continuation, K::continuation, K::comment}},
        {true,
         true,
         {K::comment, K::blank, K::preprocessor, K::preprocessor, K::initial, K::initial,
          K::comment, K::initial, K::continuation, K::continuation, K::comment}},
    };
    for (const Case& c : cases) {
        ReaderSettings settings = fixed_form();
        settings.debug_lines_as_code = c.debug_as_code;
        settings.conditional_lines_as_code = c.conditional_as_code;
        EXPECT_EQ(kinds_of(text, settings), c.kinds);
    }
    ReaderSettings settings = fixed_form();
    settings.debug_lines_as_code = true;
    settings.conditional_lines_as_code = true;
    EXPECT_EQ(statements_of(text, settings),
              (std::vector<std::string>{"X = 1", "Y = 2", "Z = 3  + 4+ 5"}));
}

TEST(SourceReader, FixedFormStatementsAreJoinedAndMapBackToTheirColumns) {
    // A comment line between a line and its continuation is set aside, the
    // columns after 72 are no statement text, a TAB in the label field moves
    // the text to column 7.
    const std::string text = "  100 X = A +" + std::string(59, ' ') +
                             "IGNORED\n"
                             "C between\n"
                             "     1    B ! comment\n"
                             "\tGO TO 100\r\n"
                             "C after";
    const std::vector<LogicalLine> lines = read_logical_lines(text, fixed_form());
    ASSERT_EQ(lines.size(), 3U);
    const LogicalLine& first = lines[0];
    ASSERT_TRUE(first.is_statement);
    ASSERT_EQ(first.lines.size(), 3U);
    EXPECT_EQ(first.text, "X = A +" + std::string(59, ' ') + "    B ");
    EXPECT_EQ(first.label.number, 100);
    EXPECT_EQ(first.label.first.line, 1U);
    EXPECT_EQ(first.label.first.column, 3U);
    EXPECT_EQ(first.label.length, 3U);
    EXPECT_EQ(first.lines[0].ignored_begin, 72U);
    EXPECT_EQ(first.lines[2].comment_begin, 12U);
    const std::size_t b = first.text.find('B');
    EXPECT_EQ(first.origin[b].line, 3U);
    EXPECT_EQ(first.origin[b].column, 11U);
    EXPECT_EQ(first.origin.size(), first.text.size());

    const LogicalLine& second = lines[1];
    EXPECT_EQ(second.text, "GO TO 100");
    EXPECT_EQ(second.origin[0].column, 2U);
    EXPECT_EQ(second.lines[0].line_end, "\r\n");
    EXPECT_FALSE(second.label);
    EXPECT_EQ(lines[2].lines[0].kind, K::comment);
    EXPECT_EQ(lines[2].lines[0].line_end, "");
}

TEST(SourceReader, FixedLineLengthDecidesWhatIsRead) {
    const std::string line =
        "      X = 1" + std::string(61, ' ') + "+ 2" + std::string(5, ' ') + "+ 3\n";
    struct Case {
        int length;
        std::string tail;
    };
    const Case cases[] = {{72, ""}, {80, "+ 2     "}, {132, "+ 2     + 3"}, {0, "+ 2     + 3"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        const std::vector<std::string> texts = statements_of(line, fixed_form(c.length));
        ASSERT_EQ(texts.size(), 1U);
        std::string expected = "X = 1" + std::string(61, ' ') + c.tail;
        EXPECT_EQ(texts[0], expected);
    }
}

// A TAB first moves the statement field to byte 2, so that a line one byte
// longer than the line length less five reaches past its last column: the
// kind is told from the columns read only.
TEST(SourceReader, ATabFirstLetsTheLastColumnCutALineShortOfTheLineLength) {
    struct Case {
        std::size_t blanks; // after the TAB, before the X
        PhysicalLineKind kind;
    };
    // Line length 20: the TAB and 14 statement columns are read.
    const Case cases[] = {{13, K::initial}, {14, K::blank}, {15, K::blank}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.blanks);
        const std::string text = "\t" + std::string(c.blanks, ' ') + "X\n";
        EXPECT_EQ(kinds_of(text, fixed_form(20)), std::vector<PhysicalLineKind>{c.kind});
    }
    // Without a TAB the same bytes stand in the label field and columns 7-20.
    EXPECT_EQ(kinds_of(std::string(15, ' ') + "X\n", fixed_form(20)),
              std::vector<PhysicalLineKind>{K::initial});
}

TEST(SourceReader, ConstantsAreMarkedByOneRuleAcrossLines) {
    // A Hollerith constant holds a quote, "!" and ";"; a character constant
    // open at the end of a fixed-form line goes on in the blanks a compiler
    // pads the line with, and so does a Hollerith count.
    const std::string text = "      DATA X /3H;'!/, Y /'A;B'/; Z = 1\n"
                             "      PRINT *, 'AB\n"
                             "     +CD'\n"
                             "      DATA I /2H\n"
                             "     +'A/\n";
    const std::vector<LogicalLine> lines = read_logical_lines(text, fixed_form());
    ASSERT_EQ(lines.size(), 3U);
    const LogicalLine& data = lines[0];
    ASSERT_EQ(data.statements.size(), 2U);
    ASSERT_EQ(data.constants.size(), 2U);
    EXPECT_EQ(data.constants[0].kind, ConstantKind::hollerith);
    EXPECT_EQ(
        data.text.substr(data.constants[0].begin, data.constants[0].end - data.constants[0].begin),
        "3H;'!");
    EXPECT_EQ(data.constants[1].kind, ConstantKind::character);
    EXPECT_EQ(data.lines[0].comment_begin, NO_POSITION);

    const LogicalLine& print = lines[1];
    EXPECT_EQ(print.text, "PRINT *, 'AB" + std::string(54, ' ') + "CD'");
    ASSERT_EQ(print.constants.size(), 1U);
    EXPECT_EQ(print.constants[0].end, print.text.size());
    EXPECT_EQ(print.origin[20].column, 0U); // a blank of the padding
    EXPECT_FALSE(print.ends_in_constant);

    // The count takes two blanks of the padding: the quote on the next line
    // opens a character constant that the statement never closes.
    const LogicalLine& data2 = lines[2];
    ASSERT_EQ(data2.constants.size(), 2U);
    EXPECT_EQ(data2.constants[0].kind, ConstantKind::hollerith);
    EXPECT_EQ(data2.constants[1].kind, ConstantKind::character);
    EXPECT_TRUE(data2.ends_in_constant);
}

TEST(SourceReader, AQuoteEndingALineMayBeDoubledByTheNext) {
    // A quote in the last column and the quote that begins the next line's
    // text are one doubled quote (the constant goes on); before the last
    // column the padding closes the constant; a "&" in free form lets the
    // text run on.
    const std::string last_column = "      PRINT *, '" + std::string(55, 'A') + "'";
    ASSERT_EQ(last_column.size(), 72U);
    struct Case {
        const char* name;
        SourceForm form;
        std::string text;
        std::vector<std::string> constants;
    };
    const Case cases[] = {
        {"last column",
         SourceForm::fixed,
         last_column + "\n     +'B'\n",
         {"'" + std::string(55, 'A') + "''B'"}},
        {"before the last column",
         SourceForm::fixed,
         "      PRINT *, 'A'\n     +'B'\n",
         {"'A'", "'B'"}},
        {"last column, no continuation",
         SourceForm::fixed,
         last_column + "\n      END\n",
         {"'" + std::string(55, 'A') + "'"}},
        {"free form", SourceForm::free, "print *, 'a'&\n  &'b'\n", {"'a''b'"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReaderSettings settings;
        settings.form = c.form;
        const std::vector<LogicalLine> lines = read_logical_lines(c.text, settings);
        ASSERT_FALSE(lines.empty());
        std::vector<std::string> constants;
        for (const ConstantSpan& span : lines[0].constants) {
            constants.push_back(lines[0].text.substr(span.begin, span.end - span.begin));
        }
        EXPECT_EQ(constants, c.constants);
        EXPECT_FALSE(lines[0].ends_in_constant);
    }
}

TEST(SourceReader, FreeFormContinuationsCommentsAndLabels) {
    const std::string text = "10 x = 'a&\n"
                             "  &b' + & ! comment\n"
                             "! between\n"
                             "   c; 20 continue\n"
                             "y = 1 &\n"
                             "  + 2 ! done\n"
                             "!$ z = 3\n"
                             "x = 1" +
                             std::string(130, ' ') + "+ 2\n";
    const std::vector<LogicalLine> lines = read_logical_lines(text, free_form());
    ASSERT_EQ(lines.size(), 4U);
    const LogicalLine& first = lines[0];
    EXPECT_EQ(first.label.number, 10);
    EXPECT_EQ(first.label.first.column, 1U);
    EXPECT_EQ(first.lines.size(), 4U);
    EXPECT_EQ(first.text, " x = 'ab' +    c; 20 continue");
    EXPECT_EQ(first.lines[1].kind, K::continuation);
    EXPECT_EQ(first.lines[2].kind, K::comment);
    EXPECT_EQ(first.lines[3].kind, K::continuation);
    ASSERT_EQ(first.statements.size(), 2U);
    ASSERT_EQ(first.constants.size(), 1U);
    EXPECT_EQ(first.text.substr(first.constants[0].begin, 5), "'ab' ");
    const std::size_t c = first.text.find('c');
    EXPECT_EQ(first.origin[c].line, 4U);
    EXPECT_EQ(first.origin[c].column, 4U);

    EXPECT_EQ(lines[1].text, "y = 1   + 2 ");
    EXPECT_EQ(lines[2].lines[0].kind, K::comment); // conditional lines are comments by default
    EXPECT_EQ(lines[3].text, "x = 1" + std::string(127, ' '));
    EXPECT_EQ(lines[3].lines[0].ignored_begin, 132U);

    ReaderSettings openmp = free_form();
    openmp.conditional_lines_as_code = true;
    EXPECT_EQ(statements_of("!$ z = 3\n!$omp parallel\n", openmp),
              (std::vector<std::string>{"z = 3"}));
}

TEST(SourceReader, LineEnds) {
    struct Case {
        std::string text;
        bool lone_cr_ends_line;
        std::vector<std::string> lines;
        bool cr_cr_lf_is_one_line_end = false;
    };
    const Case cases[] = {
        {"A\nB\r\nC", false, {"A", "B", "C"}}, {"A\rB\n", false, {"A\rB"}},
        {"A\rB\n", true, {"A", "B"}},          {"A\r", false, {"A"}},
        {"A\r\r\nB", true, {"A", "B"}, true},  {"A\r\r\nB", true, {"A", "", "B"}},
        {"A\r\r\nB", false, {"A\r", "B"}},     {"", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ReaderSettings settings = fixed_form();
        settings.lone_cr_ends_line = c.lone_cr_ends_line;
        settings.cr_cr_lf_is_one_line_end = c.cr_cr_lf_is_one_line_end;
        std::vector<std::string> seen;
        std::size_t offset = 0;
        for (const LogicalLine& logical : read_logical_lines(c.text, settings)) {
            for (const PhysicalLine& line : logical.lines) {
                EXPECT_EQ(line.offset, offset);
                offset += line.text.size() + line.line_end.size();
                seen.emplace_back(line.text);
            }
        }
        EXPECT_EQ(seen, c.lines);
        EXPECT_EQ(offset, c.text.size());
    }
}

TEST(SourceReader, OptionalLineRules) {
    // Lines blank up to the line length are blank whatever stands after it;
    // an indented '#' and a leading '$' make a line no statement only when
    // asked for.
    const std::string text = "  #include \"a.h\"\n"
                             "      $X = 1\n" +
                             std::string(72, ' ') + "SEQ00010\n";
    struct Case {
        bool indented_preprocessor;
        bool dollar_comments;
        std::vector<K> kinds;
    };
    const Case cases[] = {
        {false, false, {K::continuation, K::initial, K::blank}}, // "c" in column 6
        {true, true, {K::preprocessor, K::comment, K::blank}},
    };
    for (const Case& c : cases) {
        ReaderSettings settings = fixed_form();
        settings.indented_preprocessor_lines = c.indented_preprocessor;
        settings.dollar_lines_as_comments = c.dollar_comments;
        EXPECT_EQ(kinds_of(text, settings), c.kinds);
    }
    const std::vector<LogicalLine> unfinished = read_logical_lines("x = 1 + &\n! c\n", free_form());
    ASSERT_EQ(unfinished.size(), 1U);
    EXPECT_TRUE(unfinished[0].continued_past_end);
    EXPECT_EQ(unfinished[0].lines.size(), 2U);
}

} // namespace

namespace {

// Every character of each statement text maps to the byte of its line it
// was read from (or, a padding blank, to column 0 of the line it pads), in
// the order of the lines, and each line's first character is found.
TEST(SourceReader, EveryCharacterMapsBackToItsByte) {
    struct Case {
        ReaderSettings settings;
        std::string text;
    };
    const Case cases[] = {
        {fixed_form(), "   10 X = 'AB\nC comment\n     +CD' // 3HEFG\n     +  , Y ! note\n"},
        {fixed_form(), "\tX = 1\n\t1+ 2\n      Y = 2HA\n"},
        {free_form(), "x = 1 + & ! c\n\n   & 2 + &\n 3; y = 'a&\n&b'\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        for (const LogicalLine& logical : read_logical_lines(c.text, c.settings)) {
            ASSERT_EQ(logical.origin.size(), logical.text.size());
            std::size_t at = 0;
            for (const PhysicalLine& line : logical.lines) {
                if (!line.is_code()) {
                    continue;
                }
                EXPECT_EQ(logical.origin.first_from_line(line.number), at);
                for (std::size_t i = line.code_begin; i < line.code_end; ++i, ++at) {
                    ASSERT_LT(at, logical.text.size());
                    EXPECT_EQ(logical.text[at], line.text[i]);
                    EXPECT_EQ(logical.origin[at].line, line.number);
                    EXPECT_EQ(logical.origin[at].column, i + 1);
                }
                for (; at < logical.text.size() && logical.origin[at].line == line.number; ++at) {
                    EXPECT_EQ(logical.origin[at].column, 0U);
                    EXPECT_EQ(logical.text[at], ' ');
                }
            }
            EXPECT_EQ(at, logical.text.size());
            EXPECT_EQ(logical.origin.first_from_line(logical.lines.back().number + 1),
                      logical.text.size());
        }
    }
}

} // namespace
