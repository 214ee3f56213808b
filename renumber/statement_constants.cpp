#include "renumber/statement_constants.h"

#include "fortran/constants.h"

#include <algorithm>
#include <limits>

namespace vornel::renumber {

namespace {

constexpr int OPEN_TO_NEXT_LINE = std::numeric_limits<int>::max() / 2;

// The closing quote of a character constant whose text goes on from `from`.
int closing_quote(const WorkingLine& line, int from, int to, char quote) {
    for (int at = from; at <= to; ++at) {
        if (line.at(at) != quote) {
            continue;
        }
        if (at < to && line.at(at + 1) == quote) {
            ++at; // a doubled quote stands for one
            continue;
        }
        return at;
    }
    return OPEN_TO_NEXT_LINE;
}

// True when columns from..to can hold no constant and no "!": no quote, no
// "!" and no H or h after a digit (in fixed form, blanks may stand between).
// Every constant begins with a quote or with digits followed by H or h
// within the columns, and the columns after the line's end are blanks, so
// the scan of such columns finds nothing.
bool holds_no_constant(const WorkingLine& line, int from, int to, SourceForm form) {
    const std::string_view text = line.text_from(from);
    const size_t length = std::min(text.size(), static_cast<size_t>(std::max(to - from + 1, 0)));
    const std::string_view columns = text.substr(0, length);
    if (find_first_of_few(columns, "'\"!") != std::string_view::npos) {
        return false;
    }
    for (const char h : {'H', 'h'}) {
        for (size_t at = columns.find(h, 1); at != std::string_view::npos;
             at = columns.find(h, at + 1)) {
            size_t before = at - 1;
            while (form == SourceForm::fixed && before > 0 &&
                   fortran::is_blank_or_tab(columns[before])) {
                --before;
            }
            if (is_digit(columns[before])) {
                return false;
            }
        }
    }
    return true;
}

} // namespace

bool hollerith_at(const WorkingLine& line, int column, int to, SourceForm form,
                  ConstantSpan& span) {
    // The line's columns up to `to` are what the shared rule reads; the
    // statement is taken to begin at column 1 (its label field and column 6
    // stand before it, and hold no name in front of a count).
    const std::string_view text = line.text();
    const std::size_t read = static_cast<std::size_t>(std::clamp(to, 0, line.size()));
    std::size_t count = 0;
    const std::size_t h = fortran::hollerith_marker(
        text.substr(0, read), 0, static_cast<std::size_t>(column - 1), form, count);
    if (h == std::string_view::npos) {
        return false;
    }
    const long long last = static_cast<long long>(h) + 1 + static_cast<long long>(count);
    span = {column, static_cast<int>(std::min<long long>(last, OPEN_TO_NEXT_LINE)), 0};
    return true;
}

OpenConstant ConstantScan::open_after(int column) const {
    OpenConstant open;
    for (const ConstantSpan& span : constants) {
        if (span.first <= column && span.last > column) {
            if (span.quote != 0) {
                open.quote = span.quote;
            } else {
                open.hollerith_left = span.last - column;
            }
        }
    }
    return open;
}

ConstantScan scan_constants(const WorkingLine& line, int from, int to, OpenConstant open,
                            SourceForm form) {
    ConstantScan scan;
    int column = std::max(from, 1);
    if (!open.is_open() && holds_no_constant(line, column, to, form)) {
        return scan; // most statement lines
    }
    if (open.quote != 0) {
        scan.constants.push_back({0, closing_quote(line, column, to, open.quote), open.quote});
    } else if (open.hollerith_left > 0) {
        scan.constants.push_back({0, column + open.hollerith_left - 1, 0});
    }
    if (!scan.constants.empty()) {
        if (scan.constants.back().last >= to) {
            return scan;
        }
        column = scan.constants.back().last + 1;
    }
    for (; column <= to; ++column) {
        const char c = line.at(column);
        ConstantSpan span;
        if (is_quote(c)) {
            span = {column, closing_quote(line, column + 1, to, c), c};
        } else if (is_digit(c) && hollerith_at(line, column, to, form, span)) {
            // found
        } else if (c == '!') {
            scan.comment_start = column;
            return scan;
        } else {
            continue;
        }
        scan.constants.push_back(span);
        if (span.last >= to) {
            return scan;
        }
        column = span.last;
    }
    return scan;
}

} // namespace vornel::renumber
