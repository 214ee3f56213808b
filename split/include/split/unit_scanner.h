// Where each program unit of a source begins and ends.  read_unit_header
// takes the statement that opens the next unit; scan_unit_body reads on to
// the END that closes it, stepping over the ENDs of contained procedures and
// interface bodies.  Every statement they look at is emitted into the scratch
// file once.
#pragma once

#include "split/split_log.h"
#include "split/statement_reader.h"
#include "fortran/unit_classifiers.h"
#include "fortran/unit_depth.h"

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

inline constexpr int SCAN_END_FOUND = 0;
inline constexpr int SCAN_END_MISSING = 1; // source ended, or reading or emitting failed

// `depths` holds the scan state when the call returns.
int scan_unit_body(StatementReader& reader, SplitLog& log, fortran::ScanDepths& depths);
int scan_unit_body(StatementReader& reader, SplitLog& log);

} // namespace vornel::split
