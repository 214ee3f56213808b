#include "fortran/unit_classifiers.h"

#include <gtest/gtest.h>

namespace {

using namespace vornel::fortran;

struct HeaderCase {
    const char* statement;
    int kind;
    const char* name;
};

TEST(ClassifyUnitHeader, KindAndNameOfEachHeaderForm) {
    const HeaderCase cases[] = {
        {"PROGRAM MAIN", HEADER_MAIN_PROGRAM, "MAIN"},
        {"      program Main", HEADER_MAIN_PROGRAM, "Main"},
        {"PROGRAMMAIN", HEADER_MAIN_PROGRAM, ""},
        {"PROGRAM", HEADER_MAIN_PROGRAM, ""},
        {"SUBROUTINE", HEADER_MAIN_PROGRAM, ""},
        {"SUBROUTINEX(A)", HEADER_MAIN_PROGRAM, ""},
        {"RECURSIVE SUBROUTINE Solve(a, b)", HEADER_SUBROUTINE, "Solve"},
        {"INTEGER FUNCTION F(X)", HEADER_FUNCTION, "F"},
        {"FUNCTION F(X) RESULT(Y)", HEADER_FUNCTION, "F"},
        {"REAL*8 FUNCTION Dot(n)", HEADER_FUNCTION, "Dot"},
        {"pure elemental real function sq(x)", HEADER_FUNCTION, "sq"},
        {"CHARACTER*(*)FUNCTION F(X)", HEADER_MAIN_PROGRAM, ""},
        {"SUBROUTINE FUNCTION_X", HEADER_MAIN_PROGRAM, ""},
        {"BLOCK DATA", HEADER_BLOCK_DATA, ""},
        {"BLOCKDATA", HEADER_BLOCK_DATA, ""},
        {"BLOCK DATA INIT", HEADER_BLOCK_DATA, "INIT"},
        {"BLOCKDATA INIT", HEADER_BLOCK_DATA, "INIT"},
        {"BLOCK X", HEADER_MAIN_PROGRAM, ""},
        {"MODULE Geometry", HEADER_MODULE, "Geometry"},
        {"MODULE PROCEDURE FOO", HEADER_MODULE, "PROCEDURE"},
        {"10 SUBROUTINE X", HEADER_SUBROUTINE, "X"},
        {"10 PROGRAM P", HEADER_MAIN_PROGRAM, ""},
        {"SUBROUTINE A$B", HEADER_SUBROUTINE, "A"},
        {"SUBROUTINE 9X", HEADER_SUBROUTINE, "9X"},
        {"SUBROUTINE .HIDDEN", HEADER_SUBROUTINE, ".HIDDEN"},
        {"SUBROUTINE ABCDEFGHIJKLMNOPQRSTUVWXYZ_1234567890", HEADER_SUBROUTINE,
         "ABCDEFGHIJKLMNOPQRSTUVWXYZ_1234"},
        {"PRINT *, ' FUNCTION F'", HEADER_FUNCTION, "F"},
        {"PRINT *, ' function f'", HEADER_MAIN_PROGRAM, ""},
        {"X = 1", HEADER_MAIN_PROGRAM, ""},
        {"", HEADER_MAIN_PROGRAM, ""},
    };
    for (const HeaderCase& c : cases) {
        SCOPED_TRACE(c.statement);
        UnitHeader header = classify_unit_header(c.statement);
        EXPECT_EQ(header.header_kind, c.kind);
        EXPECT_EQ(header.header_name, c.name);
    }
}

struct CodeCase {
    const char* statement;
    int code;
};

TEST(ClassifyEndStatement, EndsOfUnitsAndInterfacesOnly) {
    const CodeCase cases[] = {
        {"END", END_UNIT},
        {"end", END_UNIT},
        {"100 END", END_UNIT},
        {"      END PROGRAM MAIN", END_UNIT},
        {"END SUBROUTINE", END_UNIT},
        {"ENDSUBROUTINE", END_UNIT},
        {"END FUNCTION F", END_UNIT},
        {"END MODULE", END_UNIT},
        {"END BLOCK DATA", END_UNIT},
        {"END BLOCKDATA INIT", END_UNIT},
        {"END INTERFACE", END_INTERFACE},
        {"ENDINTERFACE", END_INTERFACE},
        {"END IF", END_OTHER},
        {"ENDDO", END_OTHER},
        {"END DO", END_OTHER},
        {"END SELECT", END_OTHER},
        {"END TYPE", END_OTHER},
        {"END BLOCK", END_OTHER},
        {"END BLOCK DAT", END_OTHER},
        {"ENDING = 1", END_OTHER},
        {"END = 5", END_OTHER},
        {"ENDSUBROUTINEFOO", END_OTHER},
        {"E N D", END_OTHER},
        {"ENDFILE 10", END_OTHER},
        {"", END_OTHER},
    };
    for (const CodeCase& c : cases) {
        SCOPED_TRACE(c.statement);
        EXPECT_EQ(classify_end_statement(c.statement), c.code);
    }
}

TEST(ContainsAndInterface, WholeKeywordsOnly) {
    const CodeCase contains[] = {
        {"CONTAINS", 1}, {"  contains", 1}, {"10 CONTAINS", 1}, {"CONTAINS X", 0}, {"CONTAINSX", 0},
    };
    for (const CodeCase& c : contains) {
        SCOPED_TRACE(c.statement);
        EXPECT_EQ(is_contains_statement(c.statement), c.code == 1);
    }
    const CodeCase interfaces[] = {
        {"INTERFACE", 1},
        {"interface swap", 1},
        {"INTERFACE OPERATOR (+)", 1},
        {"INTERFACE ASSIGNMENT (=)", 1},
        {"INTERFACE_X = 1", 0},
        {"END INTERFACE", 0},
        // An abstract interface block holds interface bodies too.
        {"abstract interface", 1},
        {"ABSTRACT  INTERFACE", 1},
        {"ABSTRACT INTERFACE X", 0},
        {"ABSTRACTINTERFACE", 0},
    };
    for (const CodeCase& c : interfaces) {
        SCOPED_TRACE(c.statement);
        EXPECT_EQ(is_interface_statement(c.statement), c.code == 1);
    }
}

} // namespace
