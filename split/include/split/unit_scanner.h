// Where each program unit of a source begins and ends.  read_unit_header
// takes the statement that opens the next unit; scan_unit_body reads on to
// the END that closes it, stepping over the ENDs of contained procedures and
// interface bodies.  Every statement they look at is emitted into the scratch
// file once.
#pragma once

#include "fortran/unit_classifiers.h"
#include "fortran/unit_depth.h"
#include "split/split_log.h"
#include "split/statement_reader.h"

#include <functional>
#include <string>

namespace vornel::split {

struct UnitStart {
    fortran::HeaderKind kind = fortran::HeaderKind::main_program;
    std::string name;                   // empty when the unit has none
    ReadStatus status = ReadStatus::ok; // ok when a statement was read
    bool trailing_lines = false;        // the source ended after lines of no unit
    // A first statement that is no header (a main program without PROGRAM)
    // takes its step through the depth rules: INTERFACE or CONTAINS opens
    // what it opens, and an END closes the unit at once.
    fortran::ScanDepths depths;
    bool closed = false;
};

// `before_header`, when given, is called once the header is read and before
// it is emitted (the lines before it are in the scratch file then).
UnitStart read_unit_header(StatementReader& reader, SplitLog& log, SourceForm form,
                           const std::function<void()>& before_header = {});

enum class ScanResult {
    end_found,
    end_missing, // the source ended, or reading or emitting failed
};

// Reads on from the scan state in `depths` (the one read_unit_header left)
// to the unit's END; `depths` holds the scan state when the call returns.
ScanResult scan_unit_body(StatementReader& reader, SplitLog& log, SourceForm form,
                          fortran::ScanDepths& depths);

} // namespace vornel::split
