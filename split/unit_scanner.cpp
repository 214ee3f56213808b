#include "split/unit_scanner.h"

#include "fortran/characters.h"

#include <cstddef>
#include <string_view>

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

// Fixed form: the statement with its blanks outside constants removed, in
// the source's letter case and upper-cased, the label field left out.
struct Squeezed {
    std::string source_case;
    std::string upper;
};

Squeezed squeezed_statement(std::string_view text) {
    Squeezed squeezed;
    char quote = 0;
    for (std::size_t i = std::min<std::size_t>(text.size(), 6); i < text.size(); ++i) {
        const char c = text[i];
        if (quote != 0) {
            quote = c == quote ? 0 : quote;
        } else if (c == '\'' || c == '"') {
            quote = c;
        } else if (c == ' ') {
            continue;
        }
        squeezed.source_case += c;
        squeezed.upper += quote != 0 || c == quote ? c : fortran::to_upper(c);
    }
    return squeezed;
}

bool take_word(std::string_view text, std::size_t& at, std::string_view word) {
    if (text.substr(at, word.size()) != word) {
        return false;
    }
    at += word.size();
    return true;
}

// Steps over a parenthesised text from `at` (at a "("); false when it is
// not closed.
bool take_parenthesised(std::string_view text, std::size_t& at) {
    int depth = 0;
    for (std::size_t i = at; i < text.size(); ++i) {
        depth += text[i] == '(' ? 1 : text[i] == ')' ? -1 : 0;
        if (depth == 0) {
            at = i + 1;
            return true;
        }
    }
    return false;
}

// A type or procedure prefix of a FUNCTION or SUBROUTINE header, with its
// length or kind (REAL*8, CHARACTER*(*), INTEGER(KIND=8), TYPE(T)).
bool take_prefix(std::string_view text, std::size_t& at) {
    static constexpr std::string_view TYPES[] = {
        "DOUBLEPRECISION", "DOUBLECOMPLEX", "INTEGER", "REAL", "COMPLEX",
        "LOGICAL",         "CHARACTER",     "TYPE",    "CLASS"};
    static constexpr std::string_view WORDS[] = {"RECURSIVE", "PURE", "IMPURE", "ELEMENTAL"};
    for (std::string_view word : WORDS) {
        if (take_word(text, at, word)) {
            return true;
        }
    }
    for (std::string_view type : TYPES) {
        std::size_t after = at;
        if (!take_word(text, after, type)) {
            continue;
        }
        if (after < text.size() && text[after] == '*') {
            ++after;
            if (after < text.size() && text[after] == '(') {
                if (!take_parenthesised(text, after)) {
                    return false;
                }
            } else {
                while (after < text.size() && fortran::is_digit(text[after])) {
                    ++after;
                }
            }
        } else if (after < text.size() && text[after] == '(' && !take_parenthesised(text, after)) {
            return false;
        }
        at = after;
        return true;
    }
    return false;
}

std::size_t name_end(std::string_view text, std::size_t at) {
    if (at >= text.size() || !fortran::is_letter(text[at])) {
        return at;
    }
    while (at < text.size() && fortran::is_name_char(text[at])) {
        ++at;
    }
    return at;
}

// The header of a fixed-form statement read as the compiler reads it,
// blanks not counting: SUBROUTINE MY SUB(X), REALFUNCTIONF(X), PROGRAM MY
// PROG, BLOCK DATA MY BD.  A statement that reads as something else (an
// assignment, a call) gives no header.
UnitHeader squeezed_header(std::string_view statement) {
    const Squeezed squeezed = squeezed_statement(statement);
    const std::string_view text = squeezed.upper;
    UnitHeader header;
    std::size_t at = 0;
    const auto named = [&](HeaderKind kind, std::size_t name_begin, bool arguments) {
        const std::size_t end = name_end(text, name_begin);
        std::size_t rest = end;
        if (end == name_begin) {
            return false;
        }
        // Arguments, then RESULT(...) or BIND(...), and nothing more.
        while (arguments && rest < text.size() && text[rest] == '(') {
            if (!take_parenthesised(text, rest)) {
                return false;
            }
            if (!take_word(text, rest, "RESULT")) {
                take_word(text, rest, "BIND");
            }
        }
        if (rest != text.size()) {
            return false;
        }
        header.header_kind = kind;
        header.header_name = squeezed.source_case.substr(name_begin, end - name_begin);
        if (header.header_name.size() > fortran::HEADER_NAME_LENGTH) {
            header.header_name.resize(fortran::HEADER_NAME_LENGTH);
        }
        return true;
    };
    if (take_word(text, at, "PROGRAM")) {
        named(HeaderKind::main_program, at, false);
        return header;
    }
    at = 0;
    if (take_word(text, at, "BLOCKDATA")) {
        header.header_kind = HeaderKind::block_data;
        named(HeaderKind::block_data, at, false);
        return header;
    }
    at = 0;
    while (take_prefix(text, at)) {
    }
    std::size_t after = at;
    if (take_word(text, after, "SUBROUTINE") && named(HeaderKind::subroutine, after, true)) {
        return header;
    }
    after = at;
    if (take_word(text, after, "FUNCTION") && named(HeaderKind::function, after, true)) {
        return header;
    }
    return {};
}

// The header a unit's first statement opens.  In fixed form blanks do not
// count: where the blanks of the header read otherwise (MY SUB, INTEGER /
// *FUNCTION / *IFC(K) joined as INTEGER FUNCTIONIFC(K)), the reading without
// them decides.
UnitHeader unit_header(std::string_view statement, SourceForm form) {
    UnitHeader header = classify_unit_header(statement);
    if (form != SourceForm::fixed || header.header_kind == HeaderKind::module ||
        header.header_kind == HeaderKind::submodule ||
        header.header_kind == HeaderKind::module_procedure) {
        return header;
    }
    UnitHeader squeezed = squeezed_header(statement);
    const bool no_header =
        header.header_kind == HeaderKind::main_program && header.header_name.empty();
    if ((no_header || squeezed.header_kind == header.header_kind) &&
        (squeezed.header_kind != HeaderKind::main_program || !squeezed.header_name.empty())) {
        return squeezed;
    }
    return header;
}

// A statement that opens no unit and belongs with the unit after it: an
// INCLUDE line, or a line of form feeds.
bool leads_in(std::string_view statement) {
    std::size_t at = 0;
    while (at < statement.size() && (statement[at] == ' ' || statement[at] == '\f')) {
        ++at;
    }
    if (at == statement.size()) {
        return true;
    }
    static constexpr std::string_view INCLUDE = "INCLUDE";
    for (std::size_t i = 0; i < INCLUDE.size(); ++i, ++at) {
        if (at >= statement.size() || fortran::to_upper(statement[at]) != INCLUDE[i]) {
            return false;
        }
    }
    while (at < statement.size() && statement[at] == ' ') {
        ++at;
    }
    return at < statement.size() && (statement[at] == '\'' || statement[at] == '"');
}

} // namespace

UnitStart read_unit_header(StatementReader& reader, SplitLog& log, SourceForm form,
                           const std::function<void()>& before_header) {
    Statement statement;
    UnitStart start;
    start.status = reader.next_statement(statement);
    // INCLUDE lines between units go with the unit after them, or, after
    // the last, with the last unit.
    while (start.status == ReadStatus::ok && leads_in(statement.text)) {
        reader.emit_statement(statement);
        start.status = reader.next_statement(statement);
    }
    if (start.status == ReadStatus::ok) {
        if (before_header) {
            before_header();
        }
        reader.in_unit = true;
        UnitHeader header = unit_header(statement.text, form);
        if (opens_unit(header)) {
            start.kind = header.header_kind;
            start.name = std::move(header.header_name);
        } else {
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
