#include "fortran/unit_classifiers.h"

#include <gtest/gtest.h>

namespace {

using namespace vornel::fortran;

struct HeaderCase {
    const char* statement;
    HeaderKind kind;
    const char* name;
};

TEST(ClassifyUnitHeader, KindAndNameOfEachHeaderForm) {
    const HeaderCase cases[] = {
        {"PROGRAM MAIN", HeaderKind::main_program, "MAIN"},
        {"      program Main", HeaderKind::main_program, "Main"},
        {"PROGRAMMAIN", HeaderKind::main_program, ""},
        {"PROGRAM", HeaderKind::main_program, ""},
        {"SUBROUTINE", HeaderKind::main_program, ""},
        {"SUBROUTINEX(A)", HeaderKind::main_program, ""},
        {"RECURSIVE SUBROUTINE Solve(a, b)", HeaderKind::subroutine, "Solve"},
        {"INTEGER FUNCTION F(X)", HeaderKind::function, "F"},
        {"FUNCTION F(X) RESULT(Y)", HeaderKind::function, "F"},
        {"REAL*8 FUNCTION Dot(n)", HeaderKind::function, "Dot"},
        {"pure elemental real function sq(x)", HeaderKind::function, "sq"},
        {"CHARACTER*(*)FUNCTION F(X)", HeaderKind::main_program, ""},
        {"SUBROUTINE FUNCTION_X", HeaderKind::main_program, ""},
        {"BLOCK DATA", HeaderKind::block_data, ""},
        {"BLOCKDATA", HeaderKind::block_data, ""},
        {"BLOCK DATA INIT", HeaderKind::block_data, "INIT"},
        {"BLOCKDATA INIT", HeaderKind::block_data, "INIT"},
        {"BLOCK X", HeaderKind::main_program, ""},
        {"MODULE Geometry", HeaderKind::module, "Geometry"},
        {"MODULE PROCEDURE FOO", HeaderKind::module, "PROCEDURE"},
        {"10 SUBROUTINE X", HeaderKind::subroutine, "X"},
        {"10 PROGRAM P", HeaderKind::main_program, ""},
        {"SUBROUTINE A$B", HeaderKind::subroutine, "A"},
        {"SUBROUTINE 9X", HeaderKind::subroutine, "9X"},
        {"SUBROUTINE .HIDDEN", HeaderKind::subroutine, ".HIDDEN"},
        {"SUBROUTINE ABCDEFGHIJKLMNOPQRSTUVWXYZ_1234567890", HeaderKind::subroutine,
         "ABCDEFGHIJKLMNOPQRSTUVWXYZ_1234"},
        {"PRINT *, ' FUNCTION F'", HeaderKind::function, "F"},
        {"PRINT *, ' function f'", HeaderKind::main_program, ""},
        {"X = 1", HeaderKind::main_program, ""},
        {"", HeaderKind::main_program, ""},
    };
    for (const HeaderCase& c : cases) {
        SCOPED_TRACE(c.statement);
        UnitHeader header = classify_unit_header(c.statement);
        EXPECT_EQ(header.header_kind, c.kind);
        EXPECT_EQ(header.header_name, c.name);
    }
}

struct EndCase {
    const char* statement;
    EndCode code;
};

struct CodeCase {
    const char* statement;
    int code;
};

TEST(ClassifyEndStatement, EndsOfUnitsAndInterfacesOnly) {
    const EndCase cases[] = {
        {"END", EndCode::unit},
        {"end", EndCode::unit},
        {"100 END", EndCode::unit},
        {"      END PROGRAM MAIN", EndCode::unit},
        {"END SUBROUTINE", EndCode::unit},
        {"ENDSUBROUTINE", EndCode::unit},
        {"END FUNCTION F", EndCode::unit},
        {"END MODULE", EndCode::unit},
        {"END BLOCK DATA", EndCode::unit},
        {"END BLOCKDATA INIT", EndCode::unit},
        {"END INTERFACE", EndCode::interface},
        {"ENDINTERFACE", EndCode::interface},
        {"END IF", EndCode::other},
        {"ENDDO", EndCode::other},
        {"END DO", EndCode::other},
        {"END SELECT", EndCode::other},
        {"END TYPE", EndCode::other},
        {"END BLOCK", EndCode::other},
        {"END BLOCK DAT", EndCode::other},
        {"ENDING = 1", EndCode::other},
        {"END = 5", EndCode::other},
        {"ENDSUBROUTINEFOO", EndCode::other},
        {"E N D", EndCode::other},
        {"ENDFILE 10", EndCode::other},
        {"", EndCode::other},
    };
    for (const EndCase& c : cases) {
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
