#include "split/unit_scanner.h"

namespace vornel::split {

using fortran::BodyStep;
using fortran::classify_end_statement;
using fortran::classify_unit_header;
using fortran::ScanDepths;
using fortran::step_unit_body;
using fortran::UnitHeader;

UnitStart read_unit_header(StatementReader& reader) {
    Statement statement;
    UnitStart start;
    start.status = reader.next_statement(statement);
    if (start.status == ReadStatus::ok) {
        UnitHeader header = classify_unit_header(statement.text);
        reader.emit_statement(statement); // a failure is logged; the unit goes on
        start.kind = header.header_kind;
        start.name = std::move(header.header_name);
    } else if (start.status == ReadStatus::end) {
        start.trailing_lines = reader.lines_in_unit > 0;
    }
    return start;
}

ScanResult scan_unit_body(StatementReader& reader, SplitLog& log, ScanDepths& depths) {
    depths = ScanDepths{};
    Statement statement;
    while (reader.next_statement(statement) == ReadStatus::ok) {
        const fortran::EndCode end_code = classify_end_statement(statement.text);
        if (!reader.emit_statement(statement)) {
            return ScanResult::end_missing;
        }
        switch (step_unit_body(statement.text, end_code, depths)) {
        case BodyStep::unit_end:
            return ScanResult::end_found;
        case BodyStep::stray_interface_end:
            log.write(" END INTERFACE out of place");
            break;
        default:
            break;
        }
    }
    return ScanResult::end_missing;
}

ScanResult scan_unit_body(StatementReader& reader, SplitLog& log) {
    ScanDepths depths;
    return scan_unit_body(reader, log, depths);
}

} // namespace vornel::split
