#include "fortran/unit_depth.h"

namespace vornel::fortran {

BodyStep step_unit_body(std::string_view statement, int end_code, ScanDepths& depths,
                        UnitHeader* header) {
    switch (end_code) {
    case END_UNIT:
        if (depths.contained_depth <= 0 && depths.interface_depth == 0) {
            return BodyStep::unit_end;
        }
        if (depths.contained_depth > 0) {
            --depths.contained_depth;
        }
        depths.header_expected = true;
        return BodyStep::procedure_end;
    case END_INTERFACE:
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
        const int kind = classified.header_kind;
        if (header != nullptr) {
            *header = std::move(classified);
        }
        if (kind == HEADER_SUBROUTINE || kind == HEADER_FUNCTION) {
            ++depths.contained_depth;
            depths.header_expected = false;
            return BodyStep::procedure_start;
        }
    }
    return BodyStep::other;
}

} // namespace vornel::fortran
