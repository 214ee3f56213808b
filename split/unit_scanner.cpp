#include "split/unit_scanner.h"

#include "split/unit_classifiers.h"

namespace vornel::split {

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
        int end_code = classify_end_statement(statement.text);
        if (!reader.emit_statement(statement)) {
            end_code = END_NOT_EMITTED;
        }
        switch (end_code) {
        case END_NOT_EMITTED:
            return SCAN_END_MISSING;
        case END_UNIT:
            if (depths.contained_depth <= 0 && depths.interface_depth == 0) {
                return SCAN_END_FOUND;
            }
            if (depths.contained_depth > 0) {
                --depths.contained_depth;
            }
            depths.header_expected = true;
            continue;
        case END_INTERFACE:
            if (depths.interface_depth > 0) {
                --depths.interface_depth;
            } else {
                log.write(" END INTERFACE out of place");
            }
            depths.header_expected = false;
            continue;
        default:
            break;
        }
        if (is_interface_statement(statement.text)) {
            ++depths.interface_depth;
            depths.header_expected = true;
        } else if (is_contains_statement(statement.text)) {
            depths.header_expected = true;
        } else if (depths.header_expected) {
            const int kind = classify_unit_header(statement.text).header_kind;
            if (kind == HEADER_SUBROUTINE || kind == HEADER_FUNCTION) {
                ++depths.contained_depth;
                depths.header_expected = false;
            }
        }
    }
    return SCAN_END_MISSING;
}

int scan_unit_body(StatementReader& reader, SplitLog& log) {
    ScanDepths depths;
    return scan_unit_body(reader, log, depths);
}

} // namespace vornel::split
