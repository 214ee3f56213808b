/*
 * Finds where the code on a source line ends and searches its columns. Both fixed-form limits
 * subtract the same TAB correction, and code_length starts from the first of them. Columns count
 * from 1, but find_first_of_few returns an offset from 0.
 */
#include "renumber/source_line.h"

#include "fortran/line_kinds.h"

#include <algorithm>
#include <cstring>

namespace vornel::renumber {

namespace {

// How many columns fewer a TAB in columns 1 to 6 leaves the line: the
// compiler takes the character after it for column 7.
int tab_shortening(const WorkingLine& line) {
    const int tab = find_char(1, line, 1, CONTINUATION_COLUMN, TAB);
    // A TAB in column 1 gives 6 - 1 = 5, so a limit of 72 becomes 67.
    return tab < 0 ? 0 : CONTINUATION_COLUMN - tab;
}

} // namespace

int fixed_code_end(const WorkingLine& line, int line_length) {
    if (line_length == NO_LINE_LIMIT) {
        return UNLIMITED_COLUMN;
    }
    return line_length - tab_shortening(line);
}

int fixed_card_end(const WorkingLine& line, int line_length) {
    if (line_length == NO_LINE_LIMIT) {
        return UNLIMITED_COLUMN;
    }
    // A line_length below FIXED_CARD_END leaves the card's end where it is.
    return std::max(line_length, FIXED_CARD_END) - tab_shortening(line);
}

int code_length(const WorkingLine& line, bool fixed_form, int line_length) {
    // Columns after the end are blanks: the search starts at the last column held.
    int last = fixed_form ? std::min(fixed_code_end(line, line_length), line.size()) : line.size();
    while (last >= 1 && line.at(last) == BLANK) {
        --last;
    }
    // 0 when the columns searched are all blank.
    return last;
}

int find_char(int direction, const WorkingLine& line, int from, int to, char c) {
    if (from > to) {
        return -1;
    }
    if (direction >= 1) {
        return line.find(c, from, to);
    }
    // Going down from the far end returns the last match.
    for (int column = to; column >= from; --column) {
        if (line.at(column) == c) {
            return column;
        }
    }
    return -1;
}

bool holds_text(const WorkingLine& line, int from, int to) {
    const int last = std::min(to, line.size());
    for (int column = std::max(from, 1); column <= last; ++column) {
        if (line.at(column) != BLANK) {
            return true;
        }
    }
    return false;
}

size_t find_first_of_few(std::string_view text, std::string_view characters) {
    // An empty view may hold a null pointer, which memchr must not get.
    if (text.empty()) {
        return std::string_view::npos;
    }
    size_t best = text.size();
    for (const char c : characters) {
        // Searching only before the best hit means a new one is always earlier: in "a!b'", looking
        // for ' then !, best goes 4, 3, 1.
        const void* found = std::memchr(text.data(), c, best);
        if (found != nullptr) {
            best = static_cast<size_t>(static_cast<const char*>(found) - text.data());
        }
    }
    return best == text.size() ? std::string_view::npos : best;
}

} // namespace vornel::renumber
