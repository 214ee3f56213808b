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

// Index of the statement's first character after its leading blanks and a
// label; npos when there is none.
std::size_t first_word_index(std::string_view statement) {
    std::size_t i = 0;
    while (i < statement.size() && statement[i] == ' ') {
        ++i;
    }
    if (i < statement.size() && statement[i] >= '0' && statement[i] <= '9') {
        while (i < statement.size() &&
               ((statement[i] >= '0' && statement[i] <= '9') || statement[i] == ' ')) {
            ++i;
        }
    }
    return i < statement.size() ? i : npos;
}

// Cheap tests before any copy is made: the statement's first word after a
// label begins with `letter`, in either letter case; the text from `at` (the
// first word's index) begins with `keyword` (upper case), in either case.
bool first_word_starts_with(std::string_view statement, char letter) {
    const std::size_t first = first_word_index(statement);
    if (first == npos) {
        return false;
    }
    const char c = statement[first];
    return c == letter || c == letter - 'A' + 'a';
}

bool begins_with_keyword(std::string_view statement, std::size_t at, std::string_view keyword) {
    if (at == npos || statement.size() - at < keyword.size()) {
        return false;
    }
    for (std::size_t i = 0; i < keyword.size(); ++i) {
        const char c = statement[at + i];
        if (c != keyword[i] && c != keyword[i] - 'A' + 'a') {
            return false;
        }
    }
    return true;
}

} // namespace

namespace {

// The first occurrence of `keyword` from `from` that is a whole word: at the
// start of the text or after a blank, and followed by no name character.
std::size_t find_keyword(std::string_view text, std::string_view keyword, std::size_t from = 0) {
    for (std::size_t at = text.find(keyword, from); at != npos; at = text.find(keyword, at + 1)) {
        const std::size_t after = at + keyword.size();
        if (stands_alone_at(text, at) && (after == text.size() || !is_name_char(text[after]))) {
            return at;
        }
    }
    return npos;
}

// The end (exclusive) of the parenthesised parent of SUBMODULE (parent) name,
// which begins at the first non-blank from `from`; npos when there is none.
std::size_t parent_end(std::string_view text, std::size_t from) {
    const std::size_t open = first_nonblank_from(text, from);
    if (open == npos || text[open] != '(') {
        return npos;
    }
    const std::size_t close = text.find(')', open);
    return close == npos ? npos : close + 1;
}

} // namespace

UnitHeader classify_unit_header(std::string_view statement) {
    const std::string source_case = left_adjusted(statement);
    std::string text = source_case;
    upcase_outside_quotes(text);

    UnitHeader header;
    std::size_t keyword_end; // index just past the keyword
    bool name_may_follow_directly = false;
    // MODULE before a procedure header is a prefix of that header (a
    // separate module procedure, Fortran 2008), not a module.
    const bool module_prefix =
        starts_with(text, "MODULE ") &&
        (find_keyword(text, "FUNCTION", 7) != npos || find_keyword(text, "SUBROUTINE", 7) != npos);
    if (starts_with(text, "PROGRAM")) {
        header.header_kind = HeaderKind::main_program;
        keyword_end = 7;
    } else if (starts_with(text, "SUBMODULE") && parent_end(text, 9) != npos) {
        header.header_kind = HeaderKind::submodule;
        keyword_end = parent_end(text, 9);
        name_may_follow_directly = true;
    } else if (starts_with(text, "MODULE ") && word_from(text, 7) == "PROCEDURE") {
        header.header_kind = HeaderKind::module_procedure;
        keyword_end = text.find("PROCEDURE") + 9;
    } else if (starts_with(text, "MODULE") && !module_prefix) {
        header.header_kind = HeaderKind::module;
        keyword_end = 6;
    } else if (std::size_t f = find_keyword(text, "FUNCTION"); f != npos) {
        header.header_kind = HeaderKind::function;
        keyword_end = f + 8;
    } else if (std::size_t s = find_keyword(text, "SUBROUTINE"); s != npos) {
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
    if (name_start == npos || (name_start == keyword_end && !name_may_follow_directly)) {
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

namespace {

// The words after END that end a program unit or subprogram.
constexpr std::string_view UNIT_END_WORDS[] = {"MODULE",     "BLOCKDATA", "FUNCTION", "PROGRAM",
                                               "SUBROUTINE", "SUBMODULE", "PROCEDURE"};

// Fixed form, where blanks do not count: the END statement with its blanks
// taken out, as in E N D, ENDSUBROUTINEX or END SUBROUTINE X.
EndCode classify_squeezed_end(std::string_view text) {
    std::string squeezed;
    for (char c : text) {
        if (c != ' ') {
            squeezed += c;
        }
    }
    if (!starts_with(squeezed, "END")) {
        return EndCode::other;
    }
    std::string_view rest = std::string_view(squeezed).substr(3);
    if (rest.empty()) {
        return EndCode::unit;
    }
    const auto all_name_chars = [](std::string_view name) {
        for (char c : name) {
            if (!is_name_char(c)) {
                return false;
            }
        }
        return true;
    };
    for (std::string_view word : UNIT_END_WORDS) {
        if (starts_with(rest, word) && all_name_chars(rest.substr(word.size()))) {
            return EndCode::unit;
        }
    }
    if (starts_with(rest, "BLOCK") && starts_with(rest.substr(5), "DATA") &&
        all_name_chars(rest.substr(9))) {
        return EndCode::unit;
    }
    if (starts_with(rest, "INTERFACE")) {
        return EndCode::interface;
    }
    return EndCode::other;
}

} // namespace

EndCode classify_end_statement(std::string_view statement, SourceForm form) {
    if (!first_word_starts_with(statement, 'E')) {
        return EndCode::other;
    }
    const std::string text = normalised(statement, true);
    const auto squeezed_or_other = [&] {
        return form == SourceForm::fixed ? classify_squeezed_end(text) : EndCode::other;
    };
    if (!starts_with(text, "END")) {
        return squeezed_or_other();
    }
    if (text.size() == 3) {
        return EndCode::unit;
    }
    std::string_view tail(text);
    std::size_t word_start = first_nonblank_from(tail, 3);
    std::string_view word = word_from(tail, 3);
    if (word.size() < 3) {
        return squeezed_or_other();
    }
    for (std::string_view unit_word : UNIT_END_WORDS) {
        if (word == unit_word) {
            return EndCode::unit;
        }
    }
    if (word == "INTERFACE") {
        return EndCode::interface;
    }
    if (word == "BLOCK") {
        std::string_view next = word_from(tail, word_start + word.size());
        if (next.size() >= 3 && next == "DATA") {
            return EndCode::unit;
        }
    }
    return squeezed_or_other();
}

bool is_contains_statement(std::string_view statement) {
    return begins_with_keyword(statement, first_word_index(statement), "CONTAINS") &&
           normalised(statement, true) == "CONTAINS";
}

bool is_interface_statement(std::string_view statement) {
    const std::size_t first = first_word_index(statement);
    if (!begins_with_keyword(statement, first, "INTERFACE") &&
        !begins_with_keyword(statement, first, "ABSTRACT")) {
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
