/*
 * Edits statement text in place; only blanks count as trailing, so TABs must be converted before
 * trimming.
 */
#include "fortran/statement_text.h"

#include "fortran/characters.h"

#include <algorithm>

namespace vornel::fortran {

std::size_t trimmed_length(std::string_view text) {
    std::size_t n = text.size();
    while (n > 0 && text[n - 1] == ' ') {
        --n;
    }
    return n;
}

void trim_trailing_blanks(std::string& text) {
    text.resize(trimmed_length(text));
}

void upcase_outside_quotes(std::string& text) {
    // Holds the open quote character, or 0 outside a string. A doubled quote closes and reopens
    // the string, so 'it''s' stays unchanged.
    char quote = 0;
    for (char& c : text) {
        if (quote != 0) {
            if (c == quote) {
                quote = 0;
            }
        } else if (is_quote(c)) {
            quote = c;
        } else {
            c = to_upper(c);
        }
    }
}

void strip_label(std::string& text) {
    if (text.empty() || !is_digit(text[0])) {
        return;
    }
    std::size_t first = text.find_first_not_of("0123456789 ");
    // "100 CONTINUE" becomes "CONTINUE"; text of digits and blanks alone becomes empty.
    text.erase(0, first == std::string::npos ? text.size() : first);
}

void tabs_to_blanks(std::string& line) {
    std::replace(line.begin(), line.end(), TAB, ' ');
    trim_trailing_blanks(line);
}

} // namespace vornel::fortran
