#include "split/unit_scanner.h"

#include "fortran/unit_classifiers.h"
#include "fortran/unit_depth.h"


namespace vornel::split {

using fortran::BodyStep;
using fortran::HEADER_MAIN_PROGRAM;
using fortran::ScanDepths;
using fortran::UnitHeader;
using fortran::classify_end_statement;
using fortran::classify_unit_header;
using fortran::step_unit_body;

UnitStart read_unit_header(StatementReader& reader) {
    Statement statement;
    UnitStart start;
    start.status = reader.next_statement(statement);
    if (start.status == READ_OK) {
        UnitHeader header = classify_unit_header(statement.text);
        reader.emit_statement(statement); // a failure is logged; the unit goes on
        start.kind = header.header_kind;
        start.name = std::move(header.header_name);
    } else if (start.status < 0) {
        start.kind = reader.lines_in_unit > 0 ? UNIT_TRAILING_LINES : HEADER_MAIN_PROGRAM;
    }
    return start;
}

int scan_unit_body(StatementReader& reader, SplitLog& log, ScanDepths& depths) {
    depths = ScanDepths{};
    Statement statement;
    while (reader.next_statement(statement) == READ_OK) {
        const int end_code = classify_end_statement(statement.text);
        if (!reader.emit_statement(statement)) {
            return SCAN_END_MISSING;
        }
        switch (step_unit_body(statement.text, end_code, depths)) {
        case BodyStep::unit_end:
            return SCAN_END_FOUND;
        case BodyStep::stray_interface_end:
            log.write(" END INTERFACE out of place");
            break;
        default:
            break;
        }
    }
    return SCAN_END_MISSING;
}

int scan_unit_body(StatementReader& reader, SplitLog& log) {
    ScanDepths depths;
    return scan_unit_body(reader, log, depths);
}

} // namespace vornel::split
