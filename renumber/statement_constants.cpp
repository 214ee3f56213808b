#include "renumber/statement_constants.h"

#include <limits>

namespace vornel::renumber {

namespace {

constexpr int OPEN_TO_NEXT_LINE = std::numeric_limits<int>::max() / 2;
constexpr int LONGEST_HOLLERITH_COUNT = 4; // digits

bool goes_on_a_name_or_number(char before) {
    return fortran::is_name_char(before) || before == '.';
}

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
// "!" and no H or h after a digit.  Every constant begins with a quote or
// with digits followed by H or h within the columns, and the columns after
// the line's end are blanks, so the scan of such columns finds nothing.
bool holds_no_constant(const WorkingLine& line, int from, int to) {
    const std::string_view text = line.text_from(from);
    const size_t length = std::min(text.size(), static_cast<size_t>(std::max(to - from + 1, 0)));
    const std::string_view columns = text.substr(0, length);
    if (find_first_of_few(columns, "'\"!") != std::string_view::npos) {
        return false;
    }
    for (const char h : {'H', 'h'}) {
        for (size_t at = columns.find(h, 1); at != std::string_view::npos;
             at = columns.find(h, at + 1)) {
            if (is_digit(columns[at - 1])) {
                return false;
            }
        }
    }
    return true;
}

} // namespace

bool hollerith_at(const WorkingLine& line, int column, int to, ConstantSpan& span) {
    if (column > 1 && goes_on_a_name_or_number(line.at(column - 1))) {
        return false;
    }
    int count = 0;
    int at = column;
    while (at <= to && is_digit(line.at(at)) && at - column < LONGEST_HOLLERITH_COUNT) {
        count = count * 10 + (line.at(at) - '0');
        ++at;
    }
    if (count == 0 || at > to || to_upper(line.at(at)) != 'H') {
        return false;
    }
    span = {column, at + count, 0};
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

ConstantScan scan_constants(const WorkingLine& line, int from, int to, OpenConstant open) {
    ConstantScan scan;
    int column = std::max(from, 1);
    if (!open.is_open() && holds_no_constant(line, column, to)) {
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
        } else if (is_digit(c) && hollerith_at(line, column, to, span)) {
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
