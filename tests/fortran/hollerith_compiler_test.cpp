// The Hollerith rule checked against the compiler: for each statement
// gfortran says whether it read a Hollerith constant there (it names one in
// a warning or an error), and the rule must say the same.
#include "fortran/constants.h"
#include "support/fortran_compiler.h"
#include "support/temp_folder.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <gtest/gtest.h>
#include <string>

namespace {

using namespace vornel::fortran;
using vornel::SourceForm;

bool mentions_hollerith(std::string messages) {
    std::transform(messages.begin(), messages.end(), messages.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return messages.find("hollerith") != std::string::npos;
}

TEST(HollerithRule, AgreesWithTheCompiler) {
    if (vornel::test_support::gfortran_path().empty()) {
        GTEST_SKIP() << "gfortran is not installed";
    }
    struct Case {
        const char* declarations; // fixed form, one statement a line
        const char* statement;    // the statement whose count is read
        const char* count;        // where the count begins in it
        SourceForm form;
    };
    const Case cases[] = {
        {"      INTEGER I", "      WRITE (6,*) 2H'A", "2H'A", SourceForm::fixed},
        {"      INTEGER I, J", "      I = J + 2H'A", "2H'A", SourceForm::fixed},
        {"      INTEGER I", "      IF (I .EQ.2HAB) I = 1", "2HAB", SourceForm::fixed},
        {"      INTEGER I", "      DATA I /02H'A/", "02H'A", SourceForm::fixed},
        {"      INTEGER I", "      DATA I /2 H'A/", "2 H'A", SourceForm::fixed},
        {"", "      CHARACTER*4HIMOM", "4HIMOM", SourceForm::fixed},
        {"", "      REAL*8 HX", "8 HX", SourceForm::fixed},
        {"      REAL H", "      DO 10 H = 1, 2\n   10 CONTINUE", "10 H", SourceForm::fixed},
        {"      REAL X1H", "      X1H = 1.0", "1H", SourceForm::fixed},
        {"  integer :: i", "  data i /2h'a/", "2h'a", SourceForm::free},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement);
        const bool fixed = c.form == SourceForm::fixed;
        vornel::test_support::TempFolder folder("vornel-count-");
        const std::string name = fixed ? "case.f" : "case.f90";
        std::ofstream(folder.path() / name)
            << (fixed ? "      PROGRAM CASE\n" : "program case\n") << c.declarations << "\n"
            << c.statement << "\n"
            << (fixed ? "      END\n" : "end program\n");
        const auto compiled = vornel::test_support::compile_fortran(folder.path(), name, {});

        const std::string_view statement = c.statement;
        const std::size_t at = statement.find(c.count);
        ASSERT_NE(at, std::string_view::npos);
        std::size_t count = 0;
        const bool read =
            hollerith_marker(statement, 0, at, c.form, count) != std::string_view::npos;
        EXPECT_EQ(read, mentions_hollerith(compiled.messages)) << compiled.messages;
    }
}

} // namespace
