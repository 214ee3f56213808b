#include "renumber/free_form_continuation.h"

#include "fortran/characters.h"
#include "renumber/source_line.h"
#include "renumber/statement_constants.h"

namespace vornel::renumber {

namespace {

// First column a cut may take: after the indentation, a leading "&" and the
// label, and after the first character of the statement.
int first_cut_column(const WorkingLine& line) {
    int column = 1;
    while (column <= line.size() && fortran::is_blank_or_tab(line.at(column))) {
        ++column;
    }
    if (line.at(column) == '&') {
        ++column;
    }
    while (column <= line.size() && is_digit(line.at(column))) {
        ++column;
    }
    while (column <= line.size() && fortran::is_blank_or_tab(line.at(column))) {
        ++column;
    }
    return column + 1;
}

bool inside_constant(const ConstantScan& scan, int column) {
    for (const ConstantSpan& span : scan.constants) {
        if (span.first < column && column <= span.last) {
            return true;
        }
    }
    return false;
}

// The column whose character begins the next piece, -1 when there is none:
// the latest that leaves room for the "&", after a blank where one is, else
// between two words (a label cut in two does not read back as one), else any.
int cut_column(const WorkingLine& line, const ConstantScan& scan) {
    const int from = first_cut_column(line);
    int between_words = -1;
    int any = -1;
    for (int column = FREE_LINE_LIMIT; column >= from; --column) {
        if (inside_constant(scan, column)) {
            continue;
        }
        if (fortran::is_blank_or_tab(line.at(column - 1))) {
            return column;
        }
        if (between_words < 0 && !(fortran::is_name_char(line.at(column - 1)) &&
                                   fortran::is_name_char(line.at(column)))) {
            between_words = column;
        }
        if (any < 0) {
            any = column;
        }
    }
    return between_words > 0 ? between_words : any;
}

// Last column of the code, a trailing comment and blanks not counted.
int code_end(const WorkingLine& line, const ConstantScan& scan) {
    int end = scan.comment_start > 0 ? scan.comment_start - 1 : line.size();
    while (end >= 1 && fortran::is_blank_or_tab(line.at(end))) {
        --end;
    }
    return end;
}

} // namespace

bool code_fits_free_form_line(std::string_view text) {
    if (static_cast<int>(text.size()) <= FREE_LINE_LIMIT) {
        return true;
    }
    WorkingLine line;
    line.assign(text);
    return code_end(line, scan_constants(line, 1, line.size(), {}, SourceForm::free)) <=
           FREE_LINE_LIMIT;
}

std::vector<std::string> free_form_pieces(std::string_view text) {
    std::vector<std::string> pieces;
    const std::string indent(text.substr(0, text.find_first_not_of(" \t")));
    std::string rest(text);
    while (static_cast<int>(rest.size()) > FREE_LINE_LIMIT) {
        WorkingLine line;
        line.assign(rest);
        const ConstantScan scan = scan_constants(line, 1, line.size(), {}, SourceForm::free);
        if (code_end(line, scan) <= FREE_LINE_LIMIT) {
            break;
        }
        const int cut = cut_column(line, scan);
        if (cut < 0) {
            break;
        }
        pieces.push_back(rest.substr(0, static_cast<size_t>(cut - 1)) + "&");
        rest = indent + "&" + rest.substr(static_cast<size_t>(cut - 1));
    }
    pieces.push_back(rest);
    return pieces;
}

} // namespace vornel::renumber
