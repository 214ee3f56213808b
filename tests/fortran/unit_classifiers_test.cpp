/*
 * Checks the functions that tell where Fortran program units begin and end from the text of one
 * statement. Header statements give a kind and a name, END statements are sorted into unit,
 * interface or other, and CONTAINS and INTERFACE get a yes or no. Each test walks a table, with
 * the statement as trace so that a failing row can be found. The functions get the statement
 * alone, apart from the source form for END, so no row depends on the one before.
 */
#include "fortran/unit_classifiers.h"

#include <gtest/gtest.h>

namespace {

using namespace vornel::fortran;
using vornel::SourceForm;

// A statement that is no header is expected as main_program with an empty name, the same answer as
// a bare PROGRAM gets, so the kind alone does not prove that a header was found.
struct HeaderCase {
    const char* statement;
    HeaderKind kind;
    const char* name;
};

TEST(ClassifyUnitHeader, KindAndNameOfEachHeaderForm) {
    // A missing blank undoes a keyword: PROGRAMMAIN and CHARACTER*(*)FUNCTION give no name, though
    // BLOCKDATA is accepted as one word. The name stops at a character it cannot hold, so A$B
    // gives A, but it need not begin with a letter, as 9X shows. Of the overlong name, six groups
    // of ten and N12 remain, which makes 63.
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
        // A keyword counts as a whole word only.
        {"SUBROUTINE FUNCTION_X", HeaderKind::subroutine, "FUNCTION_X"},
        {"subroutine function1()", HeaderKind::subroutine, "function1"},
        {"integer function subroutines(x)", HeaderKind::function, "subroutines"},
        {"MODULE FUNCTIONS", HeaderKind::module, "FUNCTIONS"},
        {"BLOCK DATA", HeaderKind::block_data, ""},
        {"BLOCKDATA", HeaderKind::block_data, ""},
        {"BLOCK DATA INIT", HeaderKind::block_data, "INIT"},
        {"BLOCKDATA INIT", HeaderKind::block_data, "INIT"},
        {"BLOCK X", HeaderKind::main_program, ""},
        {"MODULE Geometry", HeaderKind::module, "Geometry"},
        // Separate module procedures and submodules (Fortran 2008).
        {"MODULE PROCEDURE FOO", HeaderKind::module_procedure, "FOO"},
        {"module subroutine s(x)", HeaderKind::subroutine, "s"},
        {"MODULE PURE FUNCTION F(X)", HeaderKind::function, "F"},
        {"recursive module subroutine r", HeaderKind::subroutine, "r"},
        {"SUBMODULE (parent) child", HeaderKind::submodule, "child"},
        {"submodule(p:q)r", HeaderKind::submodule, "r"},
        {"SUBMODULE X", HeaderKind::main_program, ""},
        {"10 SUBROUTINE X", HeaderKind::subroutine, "X"},
        {"10 PROGRAM P", HeaderKind::main_program, ""},
        {"SUBROUTINE A$B", HeaderKind::subroutine, "A"},
        {"SUBROUTINE 9X", HeaderKind::subroutine, "9X"},
        {"SUBROUTINE .HIDDEN", HeaderKind::subroutine, ".HIDDEN"},
        {"SUBROUTINE ABCDEFGHIJKLMNOPQRSTUVWXYZ_1234567890", HeaderKind::subroutine,
         "ABCDEFGHIJKLMNOPQRSTUVWXYZ_1234567890"},
        // Names are kept up to 63 characters, the longest Fortran allows.
        {"SUBROUTINE N123456789N123456789N123456789N123456789N123456789N123456789N123456789",
         HeaderKind::subroutine, "N123456789N123456789N123456789N123456789N123456789N123456789N12"},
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

// The form defaults to free, so rows without a third value are free form.
struct EndCase {
    const char* statement;
    EndCode code;
    SourceForm form = SourceForm::free;
};

// The code is 1 for yes and 0 for no; the tests compare it with 1 to get a bool.
struct CodeCase {
    const char* statement;
    int code;
};

TEST(ClassifyEndStatement, EndsOfUnitsAndInterfacesOnly) {
    // The same text can fall differently by form. ENDSUBROUTINEFOO is one unknown word in free
    // form but END SUBROUTINE FOO in fixed form. An equals sign makes END = 5 and ENDFUNCTIONX = 1
    // assignments, and END BLOCK closes a BLOCK construct, not a unit, unless DATA follows in
    // full.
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
        // In fixed form blanks do not count.
        {"E N D", EndCode::unit, SourceForm::fixed},
        {"ENDSUBROUTINEFOO", EndCode::unit, SourceForm::fixed},
        {"END SUBROUTINE F OO", EndCode::unit, SourceForm::fixed},
        {"END PROGRAMMAIN", EndCode::unit, SourceForm::fixed},
        {"E ND INTER FACE", EndCode::interface, SourceForm::fixed},
        {"END I F", EndCode::other, SourceForm::fixed},
        {"END DO", EndCode::other, SourceForm::fixed},
        {"ENDFILE 10", EndCode::other, SourceForm::fixed},
        {"END = 5", EndCode::other, SourceForm::fixed},
        {"ENDFUNCTIONX = 1", EndCode::other, SourceForm::fixed},
        // Fortran 2008 ENDs.
        {"END SUBMODULE child", EndCode::unit},
        {"end procedure p", EndCode::unit},
        {"ENDFILE 10", EndCode::other},
        {"", EndCode::other},
    };
    for (const EndCase& c : cases) {
        SCOPED_TRACE(c.statement);
        EXPECT_EQ(classify_end_statement(c.statement, c.form), c.code);
    }
}

TEST(ContainsAndInterface, WholeKeywordsOnly) {
    // A label and leading blanks are passed over, but text after CONTAINS makes it another
    // statement.
    const CodeCase contains[] = {
        {"CONTAINS", 1}, {"  contains", 1}, {"10 CONTAINS", 1}, {"CONTAINS X", 0}, {"CONTAINSX", 0},
    };
    for (const CodeCase& c : contains) {
        SCOPED_TRACE(c.statement);
        EXPECT_EQ(is_contains_statement(c.statement), c.code == 1);
    }
    // INTERFACE may be followed by a name or an operator, but ABSTRACT INTERFACE by nothing. The
    // underscore in INTERFACE_X carries on the word, so that row is an assignment.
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
