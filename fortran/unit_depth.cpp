/*
 * Classifies a unit's statements one at a time, reporting where procedures, interface blocks and
 * the unit itself open or close. The nesting lives in depths between calls, so statements must
 * arrive in source order with the same ScanDepths. Headers are looked for only while
 * header_expected is set.
 */
#include "fortran/unit_depth.h"

namespace vornel::fortran {

BodyStep step_unit_body(std::string_view statement, EndCode end_code, ScanDepths& depths,
                        UnitHeader* header) {
    switch (end_code) {
    case EndCode::unit:
        if (depths.contained_depth <= 0 && depths.interface_depth == 0) {
            return BodyStep::unit_end;
        }
        // An END inside an interface block with no procedure open leaves the count at 0 instead of
        // taking it negative.
        if (depths.contained_depth > 0) {
            --depths.contained_depth;
        }
        depths.header_expected = true;
        return BodyStep::procedure_end;
    case EndCode::interface:
        depths.header_expected = false;
        if (depths.interface_depth > 0) {
            --depths.interface_depth;
            return BodyStep::interface_end;
        }
        return BodyStep::stray_interface_end;
    default:
        break;
    }
    if (is_interface_statement(statement)) {
        ++depths.interface_depth;
        depths.header_expected = true;
        return BodyStep::interface_start;
    }
    if (is_contains_statement(statement)) {
        depths.header_expected = true;
        return BodyStep::contains;
    }
    if (depths.header_expected) {
        UnitHeader classified = classify_unit_header(statement);
        // Copied out first because the move below may empty classified.
        const HeaderKind kind = classified.header_kind;
        // Filled for every statement classified here, even one that then returns other.
        if (header != nullptr) {
            *header = std::move(classified);
        }
        // MODULE PROCEDURE opens a procedure body only outside an interface
        // block; inside one it lists the procedures of a generic name.
        const bool procedure_body =
            kind == HeaderKind::module_procedure && depths.interface_depth == 0;
        // Clearing header_expected keeps body statements from being classified until an END,
        // INTERFACE or CONTAINS.
        if (kind == HeaderKind::subroutine || kind == HeaderKind::function || procedure_body) {
            ++depths.contained_depth;
            depths.header_expected = false;
            return BodyStep::procedure_start;
        }
    }
    return BodyStep::other;
}

} // namespace vornel::fortran
