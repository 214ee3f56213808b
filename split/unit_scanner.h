// Where each program unit of a source begins and ends.  read_unit_header
// takes the statement that opens the next unit; scan_unit_body reads on to
// the END that closes it, stepping over the ENDs of contained procedures and
// interface bodies.  Every statement they look at is emitted into the scratch
// file once.
#pragma once

#include "split/split_log.h"
#include "split/statement_reader.h"
#include "split/unit_classifiers.h"

#include <string>
#include <string_view>

namespace vornel::split {

// read_unit_header's kind when the source ended after lines of no unit.
inline constexpr int UNIT_TRAILING_LINES = -1;

struct UnitStart {
    int kind = 0;         // UNIT_TRAILING_LINES or a header_kind
    std::string name;     // empty when the unit has none
    int status = READ_OK; // the reader's status; 0 when a statement was read
};

UnitStart read_unit_header(StatementReader& reader);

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
BodyStep step_unit_body(std::string_view statement, int end_code, ScanDepths& depths,
                        UnitHeader* header = nullptr);

inline constexpr int SCAN_END_FOUND = 0;
inline constexpr int SCAN_END_MISSING = 1; // source ended, or reading or emitting failed

// `depths` holds the scan state when the call returns.
int scan_unit_body(StatementReader& reader, SplitLog& log, ScanDepths& depths);
int scan_unit_body(StatementReader& reader, SplitLog& log);

} // namespace vornel::split
