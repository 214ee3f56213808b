#include "fortran/unit_classifiers.h"

#include "fortran/statement_text.h"

namespace vornel::fortran {

namespace {

constexpr std::size_t npos = std::string::npos;

std::string left_adjusted(std::string_view statement) {
    std::size_t first = statement.find_first_not_of(' ');
    if (first == std::string_view::npos) {
        return {};
    }
    std::string text(statement.substr(first));
    trim_trailing_blanks(text);
    return text;
}

// Left-adjusted, optionally without label, upper-cased outside quotes.
std::string normalised(std::string_view statement, bool without_label) {
    std::string text = left_adjusted(statement);
    if (without_label) {
        strip_label(text);
    }
    upcase_outside_quotes(text);
    return text;
}

bool starts_with(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

std::size_t first_nonblank_from(std::string_view text, std::size_t index) {
    return index >= text.size() ? npos : text.find_first_not_of(' ', index);
}

bool is_name_char(char c) {
    return NAME_CHARS.find(c) != std::string_view::npos;
}

// A keyword found at `index` counts when it starts the text or follows a blank.
bool stands_alone_at(std::string_view text, std::size_t index) {
    return index != npos && (index == 0 || text[index - 1] == ' ');
}

// The word starting at the first non-blank character from `index`, up to the
// next blank.
std::string_view word_from(std::string_view text, std::size_t index) {
    std::size_t start = first_nonblank_from(text, index);
    if (start == npos) {
        return {};
    }
    std::size_t end = text.find(' ', start);
    return text.substr(start, end == npos ? npos : end - start);
}

// Cheap test before any copy is made: the statement's first letter after a
// label, in either case, is `letter`.
bool first_word_starts_with(std::string_view statement, char letter) {
    std::size_t first = statement.find_first_not_of(' ');
    if (first == std::string_view::npos) {
        return false;
    }
    if (statement[first] >= '0' && statement[first] <= '9') {
        first = statement.find_first_not_of("0123456789 ", first);
        if (first == std::string_view::npos) {
            return false;
        }
    }
    const char c = statement[first];
    return c == letter || c == letter - 'A' + 'a';
}

} // namespace

UnitHeader classify_unit_header(std::string_view statement) {
    const std::string source_case = left_adjusted(statement);
    std::string text = source_case;
    upcase_outside_quotes(text);

    UnitHeader header;
    std::size_t keyword_end; // index just past the keyword
    if (starts_with(text, "PROGRAM")) {
        header.header_kind = HeaderKind::main_program;
        keyword_end = 7;
    } else if (starts_with(text, "MODULE")) {
        header.header_kind = HeaderKind::module;
        keyword_end = 6;
    } else if (std::size_t f = text.find("FUNCTION"); stands_alone_at(text, f)) {
        header.header_kind = HeaderKind::function;
        keyword_end = f + 8;
    } else if (std::size_t s = text.find("SUBROUTINE"); stands_alone_at(text, s)) {
        header.header_kind = HeaderKind::subroutine;
        keyword_end = s + 10;
    } else if (starts_with(text, "BLOCK")) {
        std::size_t data = first_nonblank_from(text, 5);
        if (data == npos || text.compare(data, 4, "DATA") != 0) {
            return {};
        }
        header.header_kind = HeaderKind::block_data;
        keyword_end = data + 4;
    } else {
        return {};
    }

    std::size_t name_start = first_nonblank_from(text, keyword_end);
    if (name_start == npos || name_start == keyword_end) {
        if (header.header_kind != HeaderKind::block_data) {
            header.header_kind = HeaderKind::main_program;
        }
        return header;
    }
    std::size_t name_end = name_start + 1;
    while (name_end < text.size() && is_name_char(text[name_end])) {
        ++name_end;
    }
    header.header_name = source_case.substr(name_start, name_end - name_start);
    if (header.header_name.size() > HEADER_NAME_LENGTH) {
        header.header_name.resize(HEADER_NAME_LENGTH);
    }
    return header;
}

EndCode classify_end_statement(std::string_view statement) {
    if (!first_word_starts_with(statement, 'E')) {
        return EndCode::other;
    }
    const std::string text = normalised(statement, true);
    if (!starts_with(text, "END")) {
        return EndCode::other;
    }
    if (text.size() == 3) {
        return EndCode::unit;
    }
    std::string_view tail(text);
    std::size_t word_start = first_nonblank_from(tail, 3);
    std::string_view word = word_from(tail, 3);
    if (word.size() < 3) {
        return EndCode::other;
    }
    if (word == "MODULE" || word == "BLOCKDATA" || word == "FUNCTION" || word == "PROGRAM" ||
        word == "SUBROUTINE") {
        return EndCode::unit;
    }
    if (word == "INTERFACE") {
        return EndCode::interface;
    }
    if (word == "BLOCK") {
        std::string_view next = word_from(tail, word_start + word.size());
        return next.size() >= 3 && next == "DATA" ? EndCode::unit : EndCode::other;
    }
    return EndCode::other;
}

bool is_contains_statement(std::string_view statement) {
    return first_word_starts_with(statement, 'C') && normalised(statement, true) == "CONTAINS";
}

bool is_interface_statement(std::string_view statement) {
    if (!first_word_starts_with(statement, 'I') && !first_word_starts_with(statement, 'A')) {
        return false;
    }
    std::string_view text;
    const std::string normal = normalised(statement, true);
    text = normal;
    // ABSTRACT INTERFACE opens a block of interface bodies as well; missing
    // it would take the END of its first body for the END of the unit.
    if (starts_with(text, "ABSTRACT ")) {
        text.remove_prefix(text.find_first_not_of(' ', 8));
        return text == "INTERFACE";
    }
    return text == "INTERFACE" || starts_with(text, "INTERFACE ");
}

} // namespace vornel::fortran
