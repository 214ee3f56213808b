/*
 * Checks that reading Fortran source through a window of limited size gives the same logical lines
 * as reading the text whole. Small test inputs hand bytes to a SourceWindow a few at a time or
 * fail on the second call, and the lines it returns are compared field by field with those of
 * read_logical_lines. Window sizes run from one byte to past the end of the text, so line ends,
 * continuations and constants fall across the pieces. Further tests check that kept lines survive
 * later reading and that a failed read is told apart from the end of the input.
 */
#include "fortran/source_window.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using namespace vornel::fortran;
using vornel::SourceForm;

// A source whose bytes come a few at a time, as a pipe gives them.
class TrickleInput : public SourceInput {
public:
    // Only a view of the text is kept, so the string behind it must outlive this input.
    TrickleInput(std::string_view text, std::size_t step) : text_(text), step_(step) {}
    bool append(std::string& text, std::size_t bytes) override {
        // The smallest of the three limits wins: ten bytes read with step 3 and a larger request
        // come as 3, 3, 3 and 1. After that the count is 0, and the call still returns true, so
        // the end shows as nothing appended and not as a failure. Since pos_ never passes the
        // size, substr cannot throw.
        const std::size_t count = std::min({bytes, step_, text_.size() - pos_});
        text.append(text_.substr(pos_, count));
        pos_ += count;
        return true;
    }

private:
    std::string_view text_;
    std::size_t step_;
    std::size_t pos_ = 0;
};

class FailingInput : public SourceInput {
public:
    bool append(std::string& text, std::size_t) override {
        // The first call sees 0 and succeeds; each later one returns false without touching the
        // text.
        if (calls_++ > 0) {
            return false;
        }
        // Gives 24 bytes whatever number was asked for, so two complete lines are at hand before
        // the failure.
        text += "      X = 1\n      Y = 2\n";
        return true;
    }

private:
    int calls_ = 0;
};

void expect_same_line(const LogicalLine& got, const LogicalLine& want, const std::string& where) {
    SCOPED_TRACE(where);
    // Sizes are asserted before any element is indexed. A failed ASSERT returns from this helper
    // alone, so the caller goes on to its next line, while the EXPECT checks report every
    // differing field of this one.
    ASSERT_EQ(got.lines.size(), want.lines.size());
    for (std::size_t i = 0; i < got.lines.size(); ++i) {
        const PhysicalLine& a = got.lines[i];
        const PhysicalLine& b = want.lines[i];
        EXPECT_EQ(a.number, b.number);
        EXPECT_EQ(a.offset, b.offset);
        EXPECT_EQ(a.text, b.text);
        EXPECT_EQ(a.line_end, b.line_end);
        EXPECT_EQ(a.kind, b.kind);
        EXPECT_EQ(a.code_begin, b.code_begin);
        EXPECT_EQ(a.code_end, b.code_end);
        EXPECT_EQ(a.comment_begin, b.comment_begin);
        EXPECT_EQ(a.ignored_begin, b.ignored_begin);
    }
    EXPECT_EQ(got.is_statement, want.is_statement);
    EXPECT_EQ(got.text, want.text);
    ASSERT_EQ(got.origin.size(), want.origin.size());
    for (std::size_t i = 0; i < got.origin.size(); ++i) {
        EXPECT_EQ(got.origin[i].line, want.origin[i].line) << i;
        EXPECT_EQ(got.origin[i].column, want.origin[i].column) << i;
    }
    ASSERT_EQ(got.constants.size(), want.constants.size());
    for (std::size_t i = 0; i < got.constants.size(); ++i) {
        EXPECT_EQ(got.constants[i].begin, want.constants[i].begin);
        EXPECT_EQ(got.constants[i].end, want.constants[i].end);
        EXPECT_EQ(got.constants[i].kind, want.constants[i].kind);
    }
    ASSERT_EQ(got.statements.size(), want.statements.size());
    for (std::size_t i = 0; i < got.statements.size(); ++i) {
        EXPECT_EQ(got.statements[i].begin, want.statements[i].begin);
        EXPECT_EQ(got.statements[i].end, want.statements[i].end);
    }
    EXPECT_EQ(got.label.number, want.label.number);
    EXPECT_EQ(got.label.first.line, want.label.first.line);
    EXPECT_EQ(got.label.first.column, want.label.first.column);
    EXPECT_EQ(got.label.length, want.label.length);
    EXPECT_EQ(got.ends_in_constant, want.ends_in_constant);
    EXPECT_EQ(got.continued_past_end, want.continued_past_end);
}

// Reads the text through windows of every size up to its length, each
// line kept until the end (the lines hold their bytes), and compares every
// line with reading the text whole.
void expect_as_whole(const std::string& text, const ReaderSettings& settings) {
    const std::vector<LogicalLine> whole = read_logical_lines(text, settings);
    // The last size is one more than the text, so the whole of it fits into one window. Step 3
    // adds reads that come up short once the window is larger than three bytes; a 12-byte text is
    // read 13 times 2, or 26 times.
    for (std::size_t window = 1; window <= text.size() + 1; ++window) {
        for (std::size_t step : {window, std::size_t(3)}) {
            TrickleInput input(text, step);
            SourceWindow reader(input, settings, window);
            std::vector<LogicalLine> lines;
            LogicalLine line;
            while (reader.next(line)) {
                // The same line object is passed to next again, so a copy is stored; the copies
                // are compared only after the reader has reached the end.
                lines.push_back(line);
            }
            EXPECT_FALSE(reader.failed());
            const std::string where =
                "window " + std::to_string(window) + ", step " + std::to_string(step);
            ASSERT_EQ(lines.size(), whole.size()) << where;
            for (std::size_t i = 0; i < lines.size(); ++i) {
                expect_same_line(lines[i], whole[i], where + ", line " + std::to_string(i));
            }
        }
    }
}

TEST(SourceWindow, ReadsAsTheWholeTextAtEveryBoundary) {
    struct Case {
        const char* name;
        SourceForm form;
        bool lone_cr;
        std::string text;
    };
    // Each such line has 318 bytes, so the windows tried on the doubled text start far smaller
    // than one line and end at 637, past both.
    const std::string long_line = "      X = '" + std::string(300, 'a') + "' // Y\n";
    const Case cases[] = {
        {"continued statement", SourceForm::fixed, false,
         "      X = 1 +\n     +    2 +\n     &    3\n      END\n"},
        {"continuation after comment lines", SourceForm::fixed, false,
         "      X = 1\nC one\n\nc two\n     + + 2\nC after\n\n      END\nC last\n"},
        {"comment lines and no continuation", SourceForm::fixed, false,
         "      X = 1\nC one\n*two\n\n      Y = 2\n"},
        {"CR LF", SourceForm::fixed, false, "      X = 1\r\n     + + 2\r\n      END\r\n"},
        {"CR CR LF and lone CR", SourceForm::fixed, true,
         "      X = 1\r\r\n     + + 2\r      Y = 3\r\r      END\r"},
        {"lone CR kept in the line", SourceForm::fixed, false, "      X = 1\r+ 2\n      END\r"},
        {"preprocessor lines", SourceForm::fixed, false,
         "#define A \\\n  1 \\\n  2\n      X = A\n#endif\n     + + 1\n"},
        {"very long line", SourceForm::fixed, false, long_line + long_line},
        {"constant past the line end", SourceForm::fixed, false,
         "      X = 'ab\n     +cd'\n   10 Y = 4HAB\n     +CD\n"},
        {"labels and statements", SourceForm::fixed, false,
         "  100 X = 1; Y = 2\n\t2 Z = 3\nD     W = 4\n"},
        {"last line without line end", SourceForm::fixed, false, "      X = 1\n     + + 2"},
        {"free form continuation", SourceForm::free, false,
         "x = 1 + &\n  ! between\n\n  & 2\n10 y = 'a&\n  &b' ; z = 3\n"},
        {"free form ampersand at the end", SourceForm::free, false, "x = 1\ny = 2 + &\n"},
        {"free form comments", SourceForm::free, false, "! c\nx = 1 ! d\n#if A\nend\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both settings run on every case, also on those without a CR, where the choice must not
        // make the two ways of reading differ.
        for (const bool cr_cr_lf : {false, true}) {
            ReaderSettings settings;
            settings.form = c.form;
            settings.lone_cr_ends_line = c.lone_cr;
            settings.cr_cr_lf_is_one_line_end = cr_cr_lf;
            settings.debug_lines_as_code = true;
            expect_as_whole(c.text, settings);
        }
    }
}

TEST(SourceWindow, LinesOutliveThePiecesTheyCameFrom) {
    std::string text;
    for (int i = 1; i <= 200; ++i) {
        text += "      X" + std::to_string(i) + " = " + std::to_string(i) + "\n";
    }
    ReaderSettings settings;
    TextInput input(text);
    // A window of 64 bytes holds only a few of these lines of 13 to 17 bytes, so the reader has to
    // move on many times while the earlier lines are kept.
    SourceWindow reader(input, settings, 64);
    std::vector<LogicalLine> lines;
    LogicalLine line;
    while (reader.next(line)) {
        lines.push_back(line);
    }
    ASSERT_EQ(lines.size(), 200U);
    EXPECT_EQ(lines.front().lines[0].text, "      X1 = 1");
    EXPECT_EQ(lines.back().lines[0].text, "      X200 = 200");
    // The offset counts from the start of the whole input, not of the piece that held the line:
    // 3184 bytes in all less the last 17 give 3167.
    EXPECT_EQ(lines.back().lines[0].offset, text.rfind("      X200"));
    // Older pieces are let go once no line holds them.
    EXPECT_LT(lines.back().source_bytes->size(), 200U);
}

TEST(SourceWindow, ReadFailureEndsTheLines) {
    ReaderSettings settings;
    FailingInput input;
    SourceWindow reader(input, settings, 8);
    LogicalLine line;
    int read = 0;
    while (reader.next(line)) {
        ++read;
    }
    EXPECT_TRUE(reader.failed());
    // The second statement must not be handed out: in fixed form the line after it could continue
    // it, and that line could not be read.
    EXPECT_LE(read, 1);
}

} // namespace
