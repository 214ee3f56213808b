// Text-level classifiers of statements that open or close Fortran program
// units: unit headers (with their kind and name), END statements, CONTAINS and
// INTERFACE.  They read a statement's text only (TABs already turned into
// blanks) and keep no state, so that anything that needs unit boundaries can
// use them.  Keywords are recognised in any letter case outside quoted
// strings; blanks are significant (a keyword with embedded blanks is not one).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vornel::fortran {

// header_kind values.  HEADER_MAIN_PROGRAM with a blank name means "no header".
inline constexpr int HEADER_MAIN_PROGRAM = 0;
inline constexpr int HEADER_BLOCK_DATA = 1;
inline constexpr int HEADER_SUBROUTINE = 2;
inline constexpr int HEADER_FUNCTION = 3;
inline constexpr int HEADER_MODULE = 4;

// end_code values.
inline constexpr int END_OTHER = 0;
inline constexpr int END_UNIT = 1;         // END of a program unit or subprogram
inline constexpr int END_INTERFACE = 2;    // END INTERFACE
inline constexpr int END_NOT_EMITTED = -1; // the statement could not be copied

inline constexpr std::string_view NAME_CHARS = "ABCDEFGHIJKLMNOPQRSTUVWXYZ1234567890_";
inline constexpr std::size_t HEADER_NAME_LENGTH = 31;

struct UnitHeader {
    int header_kind = HEADER_MAIN_PROGRAM;
    std::string header_name; // letter case of the source, at most 31 characters; empty when none
};

// Kind and name of the unit a PROGRAM, MODULE, [prefix] FUNCTION, [prefix]
// SUBROUTINE or BLOCK DATA statement opens.  FUNCTION and SUBROUTINE are found
// anywhere in the statement (so END FUNCTION F would read as a header): give
// a statement here only after classify_end_statement has said END_OTHER, or
// when it is the first statement of a unit.
UnitHeader classify_unit_header(std::string_view statement);

// END_UNIT, END_INTERFACE or END_OTHER; a leading label is ignored.
int classify_end_statement(std::string_view statement);

// True for CONTAINS (label ignored).
bool is_contains_statement(std::string_view statement);

// True for a statement that opens an interface block: INTERFACE, alone or
// followed by a blank and a generic name, operator or assignment, or
// ABSTRACT INTERFACE.
bool is_interface_statement(std::string_view statement);

} // namespace vornel::fortran
