/*
 * Checks how one source line is classed as a comment, preprocessor or continuation line, and how
 * the encoding of a whole text is told from its bytes. The same text may be a comment in fixed
 * form and a statement in free form, so the form and the handling of D lines are passed in with
 * the line. The tests share no state and call the functions directly on literals.
 */
#include "fortran/line_kinds.h"
#include "fortran/source_encoding.h"

#include <gtest/gtest.h>
#include <string>

namespace {

using namespace vornel::fortran;
using namespace std::string_literals;

TEST(LineKinds, FixedFormCommentLinesAsACompilerReadsThem) {
    struct Case {
        const char* line;
        bool debug_as_comment;
        bool comment;
    };
    // The ! in column 6 marks a continuation, so that line is no comment, while a ! in column 4 or
    // after a TAB starts one. The D line appears with both flag values because the flag alone
    // decides it.
    const Case cases[] = {
        {"C comment", false, true},
        {"c   1 X = 2.0", false, true},
        {"* star", false, true},
        {"! bang", false, true},
        {"   ! indented bang", false, true},
        {"\t! after a TAB", false, true},
        {"     !continuation marker in column 6", false, false},
        {"c$omp parallel", false, true},
        {"D     X = 1", true, true},
        {"d     X = 1", true, true},
        {"D     X = 1", false, false},
        {"", false, true},
        {"      ", false, true},
        {"   10 CONTINUE", false, false},
        {"      X = 1 ! trailing", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(is_fixed_form_comment_line(c.line, c.debug_as_comment), c.comment);
    }
}

TEST(LineKinds, FreeFormHasNoColumnOneCommentLetters) {
    EXPECT_FALSE(is_free_form_comment_line("DO 10 i = 1, 2"));
    EXPECT_FALSE(is_free_form_comment_line("C = 1"));
    EXPECT_TRUE(is_free_form_comment_line("\t  ! note"));
    EXPECT_TRUE(is_free_form_comment_line("   ! note & more"));
    EXPECT_FALSE(is_free_form_comment_line("   X = 1 ! note"));
    EXPECT_TRUE(is_comment_line("c   1 X = 2.0", vornel::SourceForm::fixed, false));
    EXPECT_FALSE(is_comment_line("c = 2.0", vornel::SourceForm::free, false));
    EXPECT_FALSE(is_comment_line("D     X = 1", vornel::SourceForm::fixed, false));
    EXPECT_TRUE(is_free_form_comment_line(" \t "));
    EXPECT_TRUE(is_preprocessor_line("#if 1"));
    EXPECT_FALSE(is_preprocessor_line(" #if 1"));
}

TEST(LineKinds, FixedFormContinuationColumn) {
    // A continuation needs something other than a blank or 0 in column 6, or a digit such as 1
    // straight after a TAB; a letter there begins a statement.
    EXPECT_TRUE(is_fixed_form_continuation_line("     &X"));
    EXPECT_TRUE(is_fixed_form_continuation_line("\t1X"));
    EXPECT_FALSE(is_fixed_form_continuation_line("\tX = 1"));
    EXPECT_FALSE(is_fixed_form_continuation_line("     0X"));
    EXPECT_FALSE(is_fixed_form_continuation_line("   10 X"));
}

TEST(SourceEncoding, WideTextIsRefusedAndAUtf8MarkIsKept) {
    EXPECT_EQ(detect_source_encoding("      END\n"), SourceEncoding::single_byte);
    EXPECT_EQ(detect_source_encoding("\xEF\xBB\xBF      END\n"), SourceEncoding::utf8_with_bom);
    // The s suffix keeps the zero bytes, at which a plain C string would end.
    EXPECT_EQ(detect_source_encoding("\xFF\xFE E\0N\0D\0"s), SourceEncoding::not_single_byte);
    EXPECT_EQ(detect_source_encoding("\xFE\xFF\0E\0N\0D"s), SourceEncoding::not_single_byte);
    // Without a mark, the zero in every second byte gives wide text away; the single zero in the
    // next case does not.
    EXPECT_EQ(detect_source_encoding(" \0 \0 \0E\0N\0D\0"s), SourceEncoding::not_single_byte);
    EXPECT_EQ(detect_source_encoding("      X = 1\0\n      END\n"s), SourceEncoding::single_byte);
    EXPECT_EQ(byte_order_mark_length("\xEF\xBB\xBFX"), 3u);
}

} // namespace
