#include "fortran/statement_kinds.h"

#include "fortran/characters.h"

#include <algorithm>
#include <cstddef>

namespace vornel::fortran {

namespace {

// What the kinds need of a statement's text, read without blanks and TABs,
// in capitals: its first characters, its length and last character, whether
// an "=" stands outside character constants, and whether everything after
// its first five characters is a name.  A character constant counts as its
// opening quote alone.
struct Squeezed {
    static constexpr std::size_t PREFIX = 16;
    char prefix[PREFIX] = {};
    std::size_t length = 0;
    char last = 0;
    bool has_equals = false;
    bool name_after_five = true;

    // Reads at most `limit` characters other than blanks.
    Squeezed(std::string_view text, std::size_t limit) {
        char quote = 0;
        for (const char c : text) {
            if (length >= limit) {
                break;
            }
            if (quote != 0) {
                quote = c == quote ? 0 : quote;
                continue;
            }
            if (is_blank_or_tab(c)) {
                continue;
            }
            if (is_quote(c)) {
                quote = c;
            }
            has_equals = has_equals || c == '=';
            const char upper = to_upper(c);
            if (length < PREFIX) {
                prefix[length] = upper;
            }
            if (length == 5) {
                name_after_five = is_letter(upper);
            } else if (length > 5) {
                name_after_five = name_after_five && is_name_char(upper);
            }
            last = upper;
            ++length;
        }
    }

    bool starts_with(std::string_view word) const {
        return length >= word.size() &&
               std::string_view(prefix, std::min(length, PREFIX)).substr(0, word.size()) == word;
    }
    char at(std::size_t i) const { return i < std::min(length, PREFIX) ? prefix[i] : 0; }
};

} // namespace

StatementKeyword classify_statement_keyword(std::string_view text) {
    // Each kind begins with one of these letters; CONTINUE and INCLUDE are
    // told by their first characters.
    const std::size_t first = text.find_first_not_of(" \t");
    const char initial = first == std::string_view::npos ? 0 : to_upper(text[first]);
    if (initial != 'C' && initial != 'E' && initial != 'F' && initial != 'G' && initial != 'I') {
        return StatementKeyword::other;
    }
    const std::size_t limit =
        initial == 'C' || initial == 'I' ? Squeezed::PREFIX : std::string_view::npos;
    const Squeezed word(text, limit);
    if (word.starts_with("INCLUDE") && is_quote(word.at(7))) {
        return StatementKeyword::include;
    }
    if (word.starts_with("FORMAT(") && word.last == ')') {
        return StatementKeyword::format;
    }
    if (word.has_equals) {
        return StatementKeyword::other;
    }
    if (word.length == 8 && word.starts_with("CONTINUE")) {
        return StatementKeyword::continue_statement;
    }
    if (word.starts_with("ENDDO")) {
        return word.name_after_five ? StatementKeyword::end_do : StatementKeyword::other;
    }
    if (word.starts_with("GOTO") && is_letter(word.at(4))) {
        return StatementKeyword::assigned_go_to;
    }
    return StatementKeyword::other;
}

} // namespace vornel::fortran
