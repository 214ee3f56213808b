/*
 * Runs tables of input and expected text through three functions that edit a statement in place.
 * Each row is copied into a string first, because the functions change their argument.
 */
#include "fortran/statement_text.h"

#include <gtest/gtest.h>
#include <string>

namespace {

using namespace vornel::fortran;

struct TextCase {
    const char* in;
    const char* out;
};

TEST(UpcaseOutsideQuotes, QuotedTextKeepsItsCase) {
    // A doubled quote, as in 'it''s', leaves the text quoted, the other kind of quote inside a
    // string is plain text, and an unclosed quote protects what follows it. The bytes above ASCII
    // pass unchanged.
    const TextCase cases[] = {
        {"x = 'abc' // y", "X = 'abc' // Y"},
        {"'it''s' a", "'it''s' A"},
        {"s = \"don't\" // t", "S = \"don't\" // T"},
        {"s = 'say \"hi\"' // t", "S = 'say \"hi\"' // T"},
        {"print *, 'abc", "PRINT *, 'abc"},
        {"\xe9t\xe9", "\xe9T\xe9"},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.in);
        std::string text = c.in;
        upcase_outside_quotes(text);
        EXPECT_EQ(text, c.out);
    }
}

TEST(StripLabel, LeadingDigitsAndBlanksGo) {
    // Blanks and digits go together until something else comes, so 10 20 X = 1 loses both numbers,
    // while the 1 in X1 stays.
    const TextCase cases[] = {
        {"100 CONTINUE", "CONTINUE"},
        {"10 20 X = 1", "X = 1"},
        {"123", ""},
        {"X1 = 2", "X1 = 2"},
        {"", ""},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.in);
        std::string text = c.in;
        strip_label(text);
        EXPECT_EQ(text, c.out);
    }
}

TEST(TabsToBlanks, OneBlankPerTabAndTrimmed) {
    // Only trailing blanks are trimmed: a leading TAB leaves one blank and is not widened to a
    // column.
    const TextCase cases[] = {
        {"\tX=1", " X=1"},
        {"X=1\t", "X=1"},
        {"\t \t", ""},
        {"", ""},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.in);
        std::string text = c.in;
        tabs_to_blanks(text);
        EXPECT_EQ(text, c.out);
    }
}

} // namespace
