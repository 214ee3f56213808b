/*
 * Sorts physical lines by their first deciding character, keeping no state between calls. The
 * fixed-form tests depend on the column, which a TAB in the label field shifts.
 */
#include "fortran/line_kinds.h"

#include "fortran/characters.h"
#include "fortran/columns.h"

namespace vornel::fortran {

bool is_fixed_form_comment_line(std::string_view line, bool debug_lines_as_comments) {
    if (line.empty()) {
        return true;
    }
    const char first = line[0];
    if (first == 'C' || first == 'c' || first == '*' || first == '!') {
        return true;
    }
    if (debug_lines_as_comments && is_debug_line(line)) {
        return true;
    }
    bool after_tab = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == TAB) {
            after_tab = true;
        } else if (c != ' ') {
            // Five blanks and then '!' put it at index 5, column 6: a continuation mark. With six
            // blanks, or after a TAB, it starts a comment.
            const bool in_column_6 = !after_tab && i + 1 == FIXED_CONTINUATION_COLUMN;
            return c == '!' && !in_column_6;
        }
    }
    return true;
}

bool is_free_form_comment_line(std::string_view line) {
    for (char c : line) {
        if (!is_blank_or_tab(c)) {
            return c == '!';
        }
    }
    return true;
}

bool is_fixed_form_continuation_line(std::string_view line) {
    int column = 0;
    for (std::size_t i = 0; i < line.size() && column < FIXED_CONTINUATION_COLUMN; ++i) {
        if (line[i] == TAB) {
            // A TAB settles the answer at once: TAB then '1' continues, TAB then '0' or a letter
            // does not.
            return i + 1 < line.size() && is_nonzero_digit(line[i + 1]);
        }
        ++column;
        if (column == FIXED_CONTINUATION_COLUMN) {
            return line[i] != ' ' && line[i] != '0';
        }
    }
    return false;
}

} // namespace vornel::fortran
