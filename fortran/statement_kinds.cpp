#include "fortran/statement_kinds.h"

#include "fortran/characters.h"

#include <string>

namespace vornel::fortran {

namespace {

// The text without blanks and TABs, in capitals; a character constant is
// cut short after its first character, which is all the kinds need of it.
std::string squeezed(std::string_view text, bool& has_equals) {
    std::string out;
    char quote = 0;
    has_equals = false;
    for (const char c : text) {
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
        out += to_upper(c);
    }
    return out;
}

bool starts_with(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

} // namespace

StatementKeyword classify_statement_keyword(std::string_view text) {
    bool has_equals = false;
    const std::string word = squeezed(text, has_equals);
    if (starts_with(word, "INCLUDE") && word.size() > 7 && is_quote(word[7])) {
        return StatementKeyword::include;
    }
    if (starts_with(word, "FORMAT(") && word.back() == ')') {
        return StatementKeyword::format;
    }
    if (has_equals) {
        return StatementKeyword::other;
    }
    if (word == "CONTINUE") {
        return StatementKeyword::continue_statement;
    }
    if (starts_with(word, "ENDDO")) {
        const std::string_view name = std::string_view(word).substr(5);
        bool is_name = name.empty() || is_letter(name.front());
        for (const char c : name) {
            is_name = is_name && is_name_char(c);
        }
        return is_name ? StatementKeyword::end_do : StatementKeyword::other;
    }
    if (starts_with(word, "GOTO") && word.size() > 4 && is_letter(word[4])) {
        return StatementKeyword::assigned_go_to;
    }
    return StatementKeyword::other;
}

} // namespace vornel::fortran
