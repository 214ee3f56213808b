// What kind of line a physical source line is, as a compiler reads it:
// comment, preprocessor, debug, continuation, or the initial line of a
// statement.  Both engines classify lines through these rules, so that a line
// is never a comment to one and code to the other.
//
// Where the engines differ, they differ above this layer: the renumbering
// engine copies comment and preprocessor lines unchanged and never reads a
// label from them; the splitting engine copies them into the unit being
// written and keeps them out of statement text.
#pragma once

#include "fortran/source_form.h"

#include <string_view>

namespace vornel::fortran {

// A line whose first character is '#': a C preprocessor directive or line
// marker.  It is no Fortran at all, in either form.
constexpr bool is_preprocessor_line(std::string_view line) {
    return !line.empty() && line[0] == '#';
}

// A fixed-form debug line: 'D' or 'd' in column 1.
constexpr bool is_debug_line(std::string_view line) {
    return !line.empty() && (line[0] == 'D' || line[0] == 'd');
}

// Fixed form (ISO/IEC 1539-1, 6.3.3.2): 'C', 'c', '*' or '!' in column 1, a
// debug line when debug lines are comments, or a line whose first character
// other than a blank or TAB is '!' anywhere but column 6 (where '!' marks a
// continuation).  A line of blanks is also a comment line.
bool is_fixed_form_comment_line(std::string_view line, bool debug_lines_as_comments);

// Free form (6.3.2.3): a line of blanks and TABs, or one whose first other
// character is '!'.  Free form has no column-1 comment letters.
bool is_free_form_comment_line(std::string_view line);

// A comment line of `form`, by the rule of that form.
inline bool is_comment_line(std::string_view line, SourceForm form, bool debug_lines_as_comments) {
    return form == SourceForm::fixed ? is_fixed_form_comment_line(line, debug_lines_as_comments)
                                     : is_free_form_comment_line(line);
}

// Fixed form: the line continues the statement before it when column 6, as a
// compiler reads the label field, holds a character other than a blank or
// zero; a TAB in columns 1 to 6 followed by a digit 1 to 9 puts that digit
// there.  Give only lines that are not comment lines.
bool is_fixed_form_continuation_line(std::string_view line);

} // namespace vornel::fortran
