// Text-level classifiers of statements that open or close Fortran program
// units: unit headers (with their kind and name), END statements, CONTAINS and
// INTERFACE.  They read a statement's text only (TABs already turned into
// blanks) and keep no state, so that anything that needs unit boundaries can
// use them.  Keywords are recognised in any letter case outside quoted
// strings; blanks are significant (a keyword with embedded blanks is not one).
#pragma once

#include "fortran/source_form.h"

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
    module = 4,
    submodule = 5,        // SUBMODULE (parent) name
    module_procedure = 6, // MODULE PROCEDURE name: a separate module procedure's
                          // body, or, in an interface block, a list of names
};

// What an END statement closes.
enum class EndCode {
    other,     // no END of a unit or interface block
    unit,      // END of a program unit or subprogram
    interface, // END INTERFACE
};

inline constexpr std::string_view NAME_CHARS = "ABCDEFGHIJKLMNOPQRSTUVWXYZ1234567890_";
// The longest name Fortran allows (Fortran 2003).
inline constexpr std::size_t HEADER_NAME_LENGTH = 63;

struct UnitHeader {
    HeaderKind header_kind = HeaderKind::main_program;
    std::string header_name; // letter case of the source, at most 63 characters; empty when none
};

// Kind and name of the unit a PROGRAM, MODULE, SUBMODULE, [prefix] FUNCTION,
// [prefix] SUBROUTINE, MODULE PROCEDURE or BLOCK DATA statement opens (a
// MODULE prefix makes a procedure header a separate module procedure's).
// FUNCTION and SUBROUTINE are found as whole words anywhere in the statement
// (so END FUNCTION F would read as a header): give a statement here only
// after classify_end_statement has said EndCode::other, or when it is the
// first statement of a unit.
UnitHeader classify_unit_header(std::string_view statement);

// A leading label is ignored.  In fixed form blanks do not count, so that
// E N D and ENDSUBROUTINEX end a unit too.
EndCode classify_end_statement(std::string_view statement, SourceForm form = SourceForm::free);

// True for CONTAINS (label ignored).
bool is_contains_statement(std::string_view statement);

// True for a statement that opens an interface block: INTERFACE, alone or
// followed by a blank and a generic name, operator or assignment, or
// ABSTRACT INTERFACE.
bool is_interface_statement(std::string_view statement);

} // namespace vornel::fortran
