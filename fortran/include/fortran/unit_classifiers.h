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

// What a header opens.  main_program with a blank name means "no header".
// The values are the kind numbers the logs and per-unit tables show.
enum class HeaderKind {
    main_program = 0,
    block_data = 1,
    subroutine = 2,
    function = 3,
    module = 4
};

// What an END statement closes.
enum class EndCode {
    other,     // no END of a unit or interface block
    unit,      // END of a program unit or subprogram
    interface, // END INTERFACE
};

inline constexpr std::string_view NAME_CHARS = "ABCDEFGHIJKLMNOPQRSTUVWXYZ1234567890_";
inline constexpr std::size_t HEADER_NAME_LENGTH = 31;

struct UnitHeader {
    HeaderKind header_kind = HeaderKind::main_program;
    std::string header_name; // letter case of the source, at most 31 characters; empty when none
};

// Kind and name of the unit a PROGRAM, MODULE, [prefix] FUNCTION, [prefix]
// SUBROUTINE or BLOCK DATA statement opens.  FUNCTION and SUBROUTINE are found
// anywhere in the statement (so END FUNCTION F would read as a header): give
// a statement here only after classify_end_statement has said END_OTHER, or
// when it is the first statement of a unit.
UnitHeader classify_unit_header(std::string_view statement);

// A leading label is ignored.
EndCode classify_end_statement(std::string_view statement);

// True for CONTAINS (label ignored).
bool is_contains_statement(std::string_view statement);

// True for a statement that opens an interface block: INTERFACE, alone or
// followed by a blank and a generic name, operator or assignment, or
// ABSTRACT INTERFACE.
bool is_interface_statement(std::string_view statement);

} // namespace vornel::fortran
