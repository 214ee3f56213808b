// The label references of a source, found in one reading of its text by the
// Fortran reader and its label finder, as records of the physical line and
// columns each stands in.  The rewrite pass splices the new numbers in at
// those columns; lines without a record are copied as they are.
#pragma once

#include "fortran/reader_settings.h"

#include <string_view>
#include <vector>

namespace vornel::renumber {

struct ReferenceRecord {
    int line = 0;         // physical line, 1-based
    int first_column = 0; // of the first digit (a doubt: of its statement's keyword)
    int last_column = 0;  // of the last digit (a doubt: first_column)
    int number = 0;       // the label named; 0 for a doubt
    int statement = 0;    // the statement it belongs to, counted through the text
    bool doubt = false;   // a label is named where none can be read (DO 0 I = 1, N)
};

// Every reference and doubt of `text`, in the order of their lines and
// columns.  A label whose digits a line break splits is recorded on the line
// of its first digit, as far as that line holds it.
std::vector<ReferenceRecord> find_references(std::string_view text,
                                             const fortran::ReaderSettings& settings);

} // namespace vornel::renumber
