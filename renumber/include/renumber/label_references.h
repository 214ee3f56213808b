// The labels of a source, found in one reading of its text by the Fortran
// reader and its label finder: the definitions and the references, as
// records of the physical line and columns each stands in.  The label pass
// puts the definitions into the label table; the rewrite pass splices the
// new numbers in at those columns, and copies the lines without a record.
#pragma once

#include "fortran/reader_settings.h"

#include <functional>
#include <string_view>
#include <vector>

namespace vornel::renumber {

// A label number in the source: its physical line (1-based), the byte
// columns of its first and last digit (blanks between digits of a
// fixed-form label lie between them) and its value (the last five digits).
struct LabelDefinition {
    int line = 0;
    int first_column = 0;
    int last_column = 0;
    int number = 0;
    int line_size = 0; // bytes of its line, without the line end
};

struct ReferenceRecord {
    int line = 0;         // physical line, 1-based
    int first_column = 0; // of the first digit (a doubt: of its statement's keyword)
    int last_column = 0;  // of the last digit (a doubt: first_column)
    int number = 0;       // the label named; 0 for a doubt
    int statement = 0;    // the statement it belongs to, counted through the text
    bool doubt = false;   // a label is named where none can be read (DO 0 I = 1, N)
    // Digits of a label that a line break split, on a line after its first
    // digit's: the new number goes where the first line holds it, and these
    // become blanks.
    bool tail = false;
};

// An OpenMP conditional line read as code: where its sentinel ("!$", "c$",
// "*$"; two bytes) stands.
struct ConditionalLine {
    int line = 0;   // physical line, 1-based
    int column = 0; // of the sentinel's first byte
};

struct SourceLabels {
    std::vector<LabelDefinition> definitions; // in the order of their lines
    // In the order of their lines and columns.  A label whose digits a line
    // break splits is recorded, with its whole number, on the line of its
    // first digit, as far as that line holds it, and on each later line of
    // its digits by a tail record.
    std::vector<ReferenceRecord> references;
    // The lines whose statement text a character or Hollerith constant
    // carries on into the next line (a doubled quote split by the line end
    // too), in order: an edit must not move the end of the line's text.
    std::vector<int> lines_ending_in_constant;
    // In the order of their lines (with conditional lines read as code).
    std::vector<ConditionalLine> conditional_lines;
};

// Reads `text` once; `on_line`, when given, is shown every physical line
// (its number and text) in order, a conditional line read as code with
// blanks in place of its sentinel.
SourceLabels
find_source_labels(std::string_view text, const fortran::ReaderSettings& settings,
                   const std::function<void(int line_number, std::string_view text)>& on_line = {});

} // namespace vornel::renumber
