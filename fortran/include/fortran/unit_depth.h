// The depth rules that find where a program unit ends: a unit runs from its
// first statement to the END that closes it, stepping over the ENDs of
// contained procedures and interface bodies.  Shared by the splitting engine
// and by per-unit numbering, so that both see the same units.
#pragma once

#include "fortran/unit_classifiers.h"

#include <string_view>

namespace vornel::fortran {

struct ScanDepths {
    int interface_depth = 0; // interface blocks open
    int contained_depth = 0; // contained procedures and interface bodies open
    bool header_expected = false;
};

// What one statement of a unit's body did to the depths.
enum class BodyStep {
    unit_end,            // the END of the unit itself
    procedure_end,       // the END of a contained procedure or interface body
    interface_end,       // END INTERFACE of an open interface block
    stray_interface_end, // END INTERFACE with no interface block open
    interface_start,     // INTERFACE
    contains,            // CONTAINS
    procedure_start,     // the header of a contained procedure or interface body
    other,
};

// The depth rules of the unit scanner for one statement of a unit's body,
// whose END class is `end_code` (classify_end_statement).  Where a header
// could stand (`depths.header_expected` on entry) the statement is classified
// as one and, when `header` is given, the result is left there.
BodyStep step_unit_body(std::string_view statement, EndCode end_code, ScanDepths& depths,
                        UnitHeader* header = nullptr);

} // namespace vornel::fortran
