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
