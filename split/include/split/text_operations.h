// Small text operations of the splitting engine: preparing statement text for
// the unit-boundary classifiers, and the TAB handling of the statement reader
// (one blank per TAB for analysis, choosing the unit's tab stops) and of the
// unit files (widening TABs to those stops).
#pragma once

#include "fortran/columns.h"
#include "fortran/source_form.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace vornel::split {

// First index from `from` on of a character that is neither a blank nor a TAB
// (nor a digit, with `digits_too`); npos when there is none.
std::size_t skip_blanks_and_tabs(std::string_view text, std::size_t from, bool digits_too = false);

// Width limit for a line whose TABs are widened.
inline constexpr int EXPANDED_LINE_LIMIT = static_cast<int>(fortran::PHYSICAL_LINE_LENGTH);

// Tab conventions of a program unit: stops every 3 columns, every 2 columns,
// or one blank per TAB.
inline constexpr int TAB_MODE_THREE = 1;
inline constexpr int TAB_MODE_TWO = 2;
inline constexpr int TAB_MODE_ONE_BLANK = 3;

// Last column a TAB standing in `column` fills with blanks under `tab_mode`.
int tab_stop(int column, int tab_mode);

// Width of the line with every TAB widened under `tab_mode`.
std::size_t expanded_width(std::string_view line, int tab_mode);

// Chooses the tab stops of the unit being read: raises `tab_mode` while the
// line, widened, would exceed 132 columns.  Returns the line's length without
// trailing blanks, 0 for a line of only TABs and blanks.
std::size_t measure_tab_width(std::string_view line, int& tab_mode);

// What expand_tabs carries from one line of a unit file to the next: the
// quoted string a line ends in, and whether a free-form line ended with "&".
struct TabCarry {
    char open_quote = 0;
    std::size_t hollerith_left = 0; // characters an open Hollerith constant still counts
    bool continues = false;
    bool in_format = false; // the statement is a FORMAT, whose TABs are text
    // The end of the statement text so far, which tells whether a count on
    // the next line begins a Hollerith constant.
    std::string context;
};

// Widens the TABs of one line (trailing blanks removed first) to the stops of
// `tab_mode`.  No character is dropped; the result may be longer than 132
// columns when the line was.  The meaning of the line for a compiler is kept:
// - TABs inside character and Hollerith constants (by the rule of
//   fortran/constants.h) and in FORMAT statements stay TABs;
// - in fixed form, a TAB in columns 1 to 6 puts the next character in column
//   7, or in column 6 when it is a digit 1 to 9 (a continuation line), in
//   every mode;
// - when widening would move text across the last column a compiler reads
//   (72 in fixed form, 132 in free form), or the line ends inside a fixed-form
//   string (whose blank padding depends on the line's length), each TAB
//   outside the label field stays one column wide.
// A line of only TABs and blanks becomes empty.
void expand_tabs(std::string& line, int tab_mode, SourceForm form, TabCarry& carry);

// The same for a line on its own.
void expand_tabs(std::string& line, int tab_mode, SourceForm form);

} // namespace vornel::split
