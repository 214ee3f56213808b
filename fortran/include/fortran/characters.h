// Character classes of Fortran source text.  Source text is single-byte;
// letters are the ASCII letters in either case.
#pragma once

namespace vornel::fortran {

inline constexpr char TAB = '\t';

constexpr bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

constexpr bool is_nonzero_digit(char c) {
    return c >= '1' && c <= '9';
}

constexpr bool is_letter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Letters, digits and the underscore (a name after its first letter).
constexpr bool is_name_char(char c) {
    return is_letter(c) || is_digit(c) || c == '_';
}

constexpr bool is_blank_or_tab(char c) {
    return c == ' ' || c == TAB;
}

constexpr bool is_quote(char c) {
    return c == '\'' || c == '"';
}

constexpr char to_upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// ASCII only, whatever the locale: under a single-byte Turkish locale the
// C library's tolower makes 'I' a dotless i, and INCLUDE would not be read.
constexpr char to_lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace vornel::fortran
