// How the source reader reads a text: its form and the compiler options that
// change which characters are statement text.  A value, given to each reader.
#pragma once

#include "fortran/columns.h"
#include "fortran/source_form.h"

namespace vornel::fortran {

// A line length of 0 reads every column.
inline constexpr int NO_LINE_LIMIT = 0;

struct ReaderSettings {
    SourceForm form = SourceForm::fixed;
    // Fixed form: the last column of statement text (72, 80, 132, or 0).
    int fixed_line_length = FIXED_CODE_END;
    // Free form: the last column read (132 as compilers read by default, or 0).
    int free_line_length = FREE_LINE_LIMIT;
    // Fixed form: a 'D' or 'd' in column 1 is a blank (true) or makes the
    // line a comment (false).
    bool debug_lines_as_code = false;
    // OpenMP conditional lines ("!$", "c$", "*$" followed by code): code with
    // the sentinel read as blanks (true), or comments (false).
    bool conditional_lines_as_code = false;
    // A CR not followed by LF ends a line (old Macintosh files).
    bool lone_cr_ends_line = false;
};

} // namespace vornel::fortran
