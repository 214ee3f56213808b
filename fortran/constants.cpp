#include "fortran/constants.h"

#include "fortran/characters.h"

#include <array>

namespace vornel::fortran {

namespace {

// A count this large is no Hollerith count; it only stops the sum growing.
constexpr std::size_t LARGEST_COUNT = 1000000;

// The type keywords whose "*" gives a length, not a repeat count.
constexpr std::array<std::string_view, 7> LENGTH_TYPES = {
    "CHARACTER", "INTEGER", "REAL", "LOGICAL", "COMPLEX", "PRECISION", "BYTE"};

bool skips_blanks(SourceForm form) {
    return form == SourceForm::fixed;
}

// The word of name characters that ends just before `end`, in capitals.
bool word_ends_with(std::string_view text, std::size_t begin, std::size_t end,
                    std::string_view keyword) {
    if (end - begin < keyword.size()) {
        return false;
    }
    const std::size_t from = end - keyword.size();
    for (std::size_t i = 0; i < keyword.size(); ++i) {
        if (to_upper(text[from + i]) != keyword[i]) {
            return false;
        }
    }
    return true;
}

// Whether the "*" at `star` follows a type keyword (CHARACTER*4, REAL*8).
bool is_type_length(std::string_view text, std::size_t statement_begin, std::size_t star,
                    SourceForm form) {
    std::size_t end = star;
    while (end > statement_begin && skips_blanks(form) && is_blank_or_tab(text[end - 1])) {
        --end;
    }
    std::size_t begin = end;
    while (begin > statement_begin && is_name_char(text[begin - 1])) {
        --begin;
    }
    for (const std::string_view keyword : LENGTH_TYPES) {
        if (word_ends_with(text, begin, end, keyword)) {
            return true;
        }
    }
    return false;
}

} // namespace

std::size_t hollerith_marker(std::string_view text, std::size_t statement_begin, std::size_t at,
                             SourceForm form, std::size_t& count) {
    if (at >= text.size() || !is_digit(text[at]) ||
        (at > statement_begin && is_digit(text[at - 1]))) {
        return std::string_view::npos;
    }
    count = 0;
    std::size_t h = at;
    for (; h < text.size() && is_digit(text[h]); ++h) {
        if (count < LARGEST_COUNT) {
            count = count * 10 + static_cast<std::size_t>(text[h] - '0');
        }
    }
    while (skips_blanks(form) && h < text.size() && is_blank_or_tab(text[h])) {
        ++h;
    }
    if (count == 0 || h >= text.size() || to_upper(text[h]) != 'H') {
        return std::string_view::npos;
    }
    // What stands before the count decides whether a constant may stand here.
    std::size_t before = at;
    while (before > statement_begin && skips_blanks(form) && is_blank_or_tab(text[before - 1])) {
        --before;
    }
    if (before == statement_begin) {
        return std::string_view::npos; // a statement begins with no constant
    }
    const char previous = text[before - 1];
    if (is_name_char(previous)) {
        return std::string_view::npos; // X1H, DO 10 H = 1, 2
    }
    if (previous == '.' && before - 1 > statement_begin && is_digit(text[before - 2])) {
        return std::string_view::npos; // 2.5H
    }
    if (previous == '*' && is_type_length(text, statement_begin, before - 1, form)) {
        return std::string_view::npos; // CHARACTER*4HIMOM
    }
    return h;
}

} // namespace vornel::fortran
