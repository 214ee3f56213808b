#include "split/text_operations.h"

#include "fortran/characters.h"
#include "fortran/columns.h"
#include "fortran/constants.h"
#include "fortran/line_kinds.h"
#include "fortran/statement_text.h"

#include <algorithm>

namespace vornel::split {

using fortran::FIXED_CODE_END;
using fortran::FIXED_CONTINUATION_COLUMN;
using fortran::FIXED_LABEL_FIELD_END;
using fortran::FREE_LINE_LIMIT;
using fortran::is_blank_or_tab;
using fortran::is_digit;
using fortran::is_nonzero_digit;
using fortran::TAB;
using fortran::to_upper;
using fortran::trim_trailing_blanks;
using fortran::trimmed_length;

namespace {

bool holds_tab(std::string_view text) {
    return text.find(TAB) != std::string_view::npos;
}

bool only_tabs_and_blanks(std::string_view text) {
    return skip_blanks_and_tabs(text, 0) == std::string_view::npos;
}

// True when the statement text from `start` is FORMAT followed by "(", in
// any letter case, blanks and TABs allowed between.
bool is_format_statement(std::string_view line, std::size_t start) {
    start = skip_blanks_and_tabs(line, start, true);
    static constexpr std::string_view FORMAT_KEYWORD = "FORMAT";
    if (start == std::string_view::npos || line.size() - start < FORMAT_KEYWORD.size()) {
        return false;
    }
    for (std::size_t i = 0; i < FORMAT_KEYWORD.size(); ++i) {
        if (to_upper(line[start + i]) != FORMAT_KEYWORD[i]) {
            return false;
        }
    }
    const std::size_t paren = skip_blanks_and_tabs(line, start + FORMAT_KEYWORD.size());
    return paren != std::string_view::npos && line[paren] == '(';
}

struct Widened {
    std::string text;
    bool crosses_limit = false; // text moved from the compiler's columns beyond them
};

// One walk over the line.  `exact` keeps every TAB outside the label field one
// column wide, which is how a compiler counts it.  Without `keep_text` only the
// carry and crosses_limit are worked out.
Widened widen(std::string_view line, int tab_mode, SourceForm form, TabCarry& carry, bool exact,
              bool keep_text) {
    const bool fixed = form == SourceForm::fixed;
    const int limit = fixed ? FIXED_CODE_END : FREE_LINE_LIMIT;
    const bool comment_line =
        fortran::is_comment_line(line, form, false); // debug lines are code here
    const bool continuation =
        fixed ? fortran::is_fixed_form_continuation_line(line) : carry.continues;

    Widened result;
    if (keep_text) {
        result.text.reserve(line.size() + 16);
    }
    int used = 0;          // columns of the widened line so far
    int compiler_used = 0; // columns as a compiler counts them
    bool label_field = fixed && !comment_line;
    bool in_comment = comment_line;
    char quote = continuation ? carry.open_quote : 0;
    std::size_t hollerith_left = continuation ? carry.hollerith_left : 0;
    char last_code = 0;
    // For the Hollerith rule: the statement text earlier lines left, and
    // where this line's text and its statement begin after it.
    const std::string context = continuation ? carry.context : std::string();
    std::string view; // context + line, made when a count may begin
    std::size_t code_start = fixed ? std::string_view::npos : 0;
    std::size_t statement_begin = context.empty() ? std::string_view::npos : 0;
    std::size_t comment_start = line.size();
    std::size_t hollerith_h = std::string_view::npos; // the H of a count on this line
    std::size_t hollerith_count = 0;
    // A FORMAT's text, TABs included, becomes the format string.
    const bool in_format =
        !comment_line && (continuation ? carry.in_format : is_format_statement(line, 0));

    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == TAB) {
            const int column = used + 1;
            int stop;
            if (label_field && compiler_used < FIXED_CONTINUATION_COLUMN) {
                // A TAB in the label field ends it: the next character stands
                // in column 7, or in column 6 when it is a continuation digit.
                const bool digit_next = i + 1 < line.size() && is_nonzero_digit(line[i + 1]);
                stop =
                    std::max(digit_next ? FIXED_LABEL_FIELD_END : FIXED_CONTINUATION_COLUMN, used);
                compiler_used = stop;
                label_field = false;
            } else if ((quote != 0 || hollerith_left > 0 || in_format) && !in_comment) {
                // Text of a constant: the TAB stays one.
                result.text += TAB;
                ++used;
                ++compiler_used;
                if (hollerith_left > 0) {
                    --hollerith_left;
                }
                continue;
            } else {
                stop = exact ? column : std::max(tab_stop(column, tab_mode), column);
                ++compiler_used;
            }
            result.text.append(static_cast<std::size_t>(stop - used), ' ');
            used = stop;
            continue;
        }
        if (keep_text) {
            result.text += c;
        }
        ++used;
        ++compiler_used;
        if (!comment_line && compiler_used <= limit && used > limit) {
            result.crosses_limit = true;
        }
        if (label_field && compiler_used >= FIXED_CONTINUATION_COLUMN) {
            label_field = false;
        }
        if (in_comment) {
            continue;
        }
        if (c != ' ') {
            last_code = c;
        }
        const bool statement_field = !fixed || compiler_used > FIXED_CONTINUATION_COLUMN;
        if (statement_field && code_start == std::string_view::npos) {
            code_start = i;
        }
        if (statement_field && statement_begin == std::string_view::npos) {
            statement_begin = context.size() + i;
        }
        if (hollerith_left > 0) {
            --hollerith_left;
        } else if (quote != 0) {
            if (c == quote) {
                quote = 0;
            }
        } else if (!statement_field) {
            // label and continuation columns hold no quotes or comments
        } else if (c == '\'' || c == '"') {
            quote = c;
        } else if (c == '!') {
            in_comment = true;
            comment_start = i;
        } else if (c == ';') {
            statement_begin = context.size() + i + 1;
        } else if (is_digit(c) && hollerith_h == std::string_view::npos) {
            if (view.empty()) {
                // The label field and column 6 read as blanks: a look back
                // from the count passes over them.
                view = context;
                view.append(code_start, ' ');
                view.append(line.substr(code_start));
            }
            std::size_t count = 0;
            const std::size_t h =
                fortran::hollerith_marker(view, statement_begin, context.size() + i, form, count);
            if (h != std::string_view::npos) {
                hollerith_h = h - context.size();
                hollerith_count = count;
            }
        }
        if (i == hollerith_h) {
            hollerith_left = hollerith_count;
            hollerith_h = std::string_view::npos;
        }
    }
    if (!comment_line) {
        if (fixed && hollerith_left > 0 && compiler_used < limit) {
            // A compiler pads the line with blanks to its last column.
            hollerith_left -=
                std::min(hollerith_left, static_cast<std::size_t>(limit - compiler_used));
        }
        carry.in_format = in_format;
        carry.open_quote = quote;
        carry.hollerith_left = hollerith_left;
        carry.continues = !fixed && last_code == '&';
        // The end of the statement text, enough to look back over for the
        // Hollerith rule on the next line.
        constexpr std::size_t context_kept = 32;
        std::string text;
        const std::size_t line_from = std::min(code_start, comment_start);
        if (statement_begin != std::string_view::npos && statement_begin >= context.size()) {
            const std::size_t from = std::max(statement_begin - context.size(), line_from);
            if (from < comment_start) {
                text.assign(line.substr(from, comment_start - from));
            }
        } else {
            text = context.substr(statement_begin == std::string_view::npos ? 0 : statement_begin);
            text.append(line.substr(line_from, comment_start - line_from));
        }
        if (text.size() > context_kept) {
            text.erase(0, text.size() - context_kept);
        }
        carry.context = std::move(text);
    }
    trim_trailing_blanks(result.text);
    return result;
}

} // namespace

// A plain loop: find_first_not_of looks each character up in its set with a
// call of its own.
std::size_t skip_blanks_and_tabs(std::string_view text, std::size_t from, bool digits_too) {
    for (std::size_t i = from; i < text.size(); ++i) {
        const char c = text[i];
        if (!is_blank_or_tab(c) && !(digits_too && is_digit(c))) {
            return i;
        }
    }
    return std::string_view::npos;
}

int tab_stop(int column, int tab_mode) {
    switch (tab_mode) {
    case TAB_MODE_THREE:
        return std::max(FIXED_CONTINUATION_COLUMN, 3 * (column / 3) + 3);
    case TAB_MODE_TWO:
        return std::max(FIXED_CONTINUATION_COLUMN, 2 * (column / 2) + 2);
    default:
        return column;
    }
}

std::size_t expanded_width(std::string_view line, int tab_mode) {
    int used = 0;
    for (char c : line) {
        used = c == TAB ? tab_stop(used + 1, tab_mode) : used + 1;
    }
    return static_cast<std::size_t>(used);
}

std::size_t measure_tab_width(std::string_view line, int& tab_mode) {
    const std::size_t n = trimmed_length(line);
    line = line.substr(0, n);
    if (tab_mode >= TAB_MODE_ONE_BLANK || !holds_tab(line)) {
        return n;
    }
    if (only_tabs_and_blanks(line)) {
        return 0;
    }
    std::size_t width = expanded_width(line, tab_mode);
    while (width > EXPANDED_LINE_LIMIT && tab_mode < TAB_MODE_ONE_BLANK) {
        ++tab_mode;
        if (tab_mode < TAB_MODE_ONE_BLANK) {
            width = expanded_width(line, tab_mode);
        }
    }
    return n;
}

void expand_tabs(std::string& line, int tab_mode, SourceForm form, TabCarry& carry) {
    trim_trailing_blanks(line);
    if (only_tabs_and_blanks(line)) {
        line.clear();
        return;
    }
    if (!holds_tab(line)) {
        // Nothing to widen: the line stays as it is; the walk over it only
        // carries its state to the next line.
        widen(line, tab_mode, form, carry, true, false);
        return;
    }
    const TabCarry before = carry;
    Widened widened = widen(line, tab_mode, form, carry, tab_mode >= TAB_MODE_ONE_BLANK, true);
    const bool fixed_string_continues =
        form == SourceForm::fixed && (carry.open_quote != 0 || carry.hollerith_left > 0);
    if (tab_mode < TAB_MODE_ONE_BLANK && (widened.crosses_limit || fixed_string_continues)) {
        carry = before;
        widened = widen(line, tab_mode, form, carry, true, true);
    }
    line = std::move(widened.text);
}

void expand_tabs(std::string& line, int tab_mode, SourceForm form) {
    TabCarry carry;
    expand_tabs(line, tab_mode, form, carry);
}

} // namespace vornel::split
