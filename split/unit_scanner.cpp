/*
 * Reads one program unit of a Fortran source in two calls. The first takes the opening statement,
 * as a header or else as a body statement; the second steps through the statements after it until
 * one ends the unit. Both work on the caller's reader and depths, which tell a nested END from the
 * unit's own. When the first call reports the unit closed, its opening statement was already the
 * END.
 */
#include "split/unit_scanner.h"

namespace vornel::split {

using fortran::BodyStep;
using fortran::classify_end_statement;
using fortran::classify_unit_header;
using fortran::HeaderKind;
using fortran::ScanDepths;
using fortran::step_unit_body;
using fortran::UnitHeader;

namespace {

// BLOCK DATA opens a unit even without a name. The other accepted kinds need one, and a module
// procedure is refused, named or not.
bool opens_unit(const UnitHeader& header) {
    switch (header.header_kind) {
    case HeaderKind::block_data:
        return true;
    case HeaderKind::main_program:
    case HeaderKind::subroutine:
    case HeaderKind::function:
    case HeaderKind::module:
    case HeaderKind::submodule:
        return !header.header_name.empty();
    case HeaderKind::module_procedure:
        break;
    }
    return false;
}

// Steps one statement through the depth rules; true when it ends the unit.
bool ends_unit(const Statement& statement, SplitLog& log, SourceForm form, ScanDepths& depths) {
    switch (step_unit_body(statement.text, classify_end_statement(statement.text, form), depths)) {
    case BodyStep::unit_end:
        return true;
    case BodyStep::stray_interface_end:
        log.write(" END INTERFACE out of place");
        log.note_broken_split();
        break;
    default:
        break;
    }
    return false;
}

} // namespace

UnitStart read_unit_header(StatementReader& reader, SplitLog& log, SourceForm form) {
    Statement statement;
    UnitStart start;
    start.status = reader.next_statement(statement);
    if (start.status == ReadStatus::ok) {
        reader.in_unit = true;
        UnitHeader header = classify_unit_header(statement.text);
        if (opens_unit(header)) {
            start.kind = header.header_kind;
            start.name = std::move(header.header_name);
        } else {
            // A unit may start without a header; a lone END closes it at once.
            start.closed = ends_unit(statement, log, form, start.depths);
        }
        reader.emit_statement(statement, start.closed); // a failure is logged; the unit goes on
    } else if (start.status == ReadStatus::end) {
        start.trailing_lines = reader.lines_in_unit > 0;
    }
    return start;
}

ScanResult scan_unit_body(StatementReader& reader, SplitLog& log, SourceForm form,
                          ScanDepths& depths) {
    Statement statement;
    while (reader.next_statement(statement) == ReadStatus::ok) {
        const bool end = ends_unit(statement, log, form, depths);
        // Emitted before `end` is tested, so the END is written too; a failed write outranks an
        // END just found.
        if (!reader.emit_statement(statement, end)) {
            return ScanResult::end_missing;
        }
        if (end) {
            return ScanResult::end_found;
        }
    }
    return ScanResult::end_missing;
}

} // namespace vornel::split
