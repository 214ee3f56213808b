#include "fortran/constants.h"

#include <gtest/gtest.h>
#include <string_view>

namespace {

using namespace vornel::fortran;
using vornel::SourceForm;

// Where a Hollerith count may stand, as gfortran reads each statement (the
// fixed-form cases compiled with -std=legacy).
TEST(Constants, HollerithCountsWhereACompilerReadsThem) {
    struct Case {
        std::string_view statement;
        std::string_view count; // the text the count begins with; "" when none is there
        SourceForm form;
        bool hollerith;
    };
    const Case cases[] = {
        {"DATA X /2HAB/", "2HAB", SourceForm::fixed, true},
        {"CALL S(K, 2H'A)", "2H'A", SourceForm::fixed, true},
        {"WRITE (6,100) 2H'A", "2H'A", SourceForm::fixed, true}, // after ")"
        {"I = J + 2H'A", "2H'A", SourceForm::fixed, true},       // after an operator
        {"IF (I .EQ. 2HAB) I = 1", "2HAB", SourceForm::fixed, true},
        {"IF (I .EQ.2HAB) I = 1", "2HAB", SourceForm::fixed, true},
        {"DATA I /02H'A/", "02H'A", SourceForm::fixed, true},
        {"DATA I /2 H'A/", "2 H'A", SourceForm::fixed, true}, // blanks do not count
        {"DATA I /2*1H'/", "1H'", SourceForm::fixed, true},
        {"FORMAT (1X, 3H;'!, 2X)", "3H;", SourceForm::fixed, true},
        {"CHARACTER*4HIMOM", "4HIMOM", SourceForm::fixed, false}, // a length
        {"REAL*8 HX", "8 HX", SourceForm::fixed, false},
        {"DO 10 H = 1, 2", "10 H", SourceForm::fixed, false},
        {"X1H = 1.0", "1H", SourceForm::fixed, false},
        {"X = 2.5HAB", "5HAB", SourceForm::fixed, false},
        {"2HAB = 1", "2HAB", SourceForm::fixed, false},
        {"DATA X /0HAB/", "0HAB", SourceForm::fixed, false},
        {"data i /2h'a/", "2h'a", SourceForm::free, true},
        {"data i /2 h'a/", "2 h'a", SourceForm::free, false}, // blanks count in free form
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement);
        const std::size_t at = c.statement.find(c.count);
        ASSERT_NE(at, std::string_view::npos);
        std::size_t count = 0;
        const std::size_t h = hollerith_marker(c.statement, 0, at, c.form, count);
        EXPECT_EQ(h != std::string_view::npos, c.hollerith);
        if (c.hollerith) {
            EXPECT_EQ(c.statement[h] | 0x20, 'h');
        }
    }
}

} // namespace
