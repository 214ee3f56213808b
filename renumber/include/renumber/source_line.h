// How the rewrite pass sees one line of Fortran source it writes: the
// lengths of the working line and the small text searches the other pieces
// of the engine use.  Labels
// and constants are read by the Fortran reader (label_references.h).
#pragma once

#include "fortran/characters.h"
#include "fortran/columns.h"
#include "renumber/working_line.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

namespace vornel::renumber {

inline constexpr int LABEL_FIELD_END = fortran::FIXED_LABEL_FIELD_END;         // columns 1 to 5
inline constexpr int CONTINUATION_COLUMN = fortran::FIXED_CONTINUATION_COLUMN; // column 6
inline constexpr int FIXED_CODE_END = fortran::FIXED_CODE_END;                 // column 72
inline constexpr int FREE_LINE_LIMIT = fortran::FREE_LINE_LIMIT;               // column 132
inline constexpr int SEQUENCE_FIELD_WIDTH =
    fortran::FIXED_SEQUENCE_END - fortran::FIXED_CODE_END; // columns 73 to 80
inline constexpr int MAX_LABEL_DIGITS = 5;                 // labels are 1 to 99999
inline constexpr int MIN_LABEL_LINE_LENGTH = 5;            // shorter lines define no label

inline constexpr char FORM_FEED = '\f';
using fortran::is_digit;
using fortran::is_quote;
using fortran::TAB;
using fortran::to_upper;

// The fixed line length of a job: the last column of the statement field of
// a fixed-form line, as a compiler's fixed line length gives it (72 by
// default, 80 for card images, 132 for extended source); NO_LINE_LIMIT for
// lines of any length.  A value of 0 asks for no limit.
inline constexpr int NO_LINE_LIMIT = 0;
inline constexpr int MIN_FIXED_LINE_LENGTH = FIXED_CODE_END;
inline constexpr int MAX_FIXED_LINE_LENGTH = 1000000;
// The last column of a card (80): columns after the statement field up to it
// are the sequence field, which truncation drops.
inline constexpr int FIXED_CARD_END = fortran::FIXED_SEQUENCE_END;
// Stands for the end of the statement field when the lines have no limit:
// beyond any line the engine holds, and far from overflowing when columns
// are added to it.
inline constexpr int UNLIMITED_COLUMN = 1 << 30;

// Last column of the statement text of a fixed-form line: the line length
// (72 by default), or fewer on a line with a TAB in columns 1 to 6, because
// the compiler takes the character after such a TAB for column 7;
// UNLIMITED_COLUMN without a limit.
int fixed_code_end(const WorkingLine& line, int line_length);
// The last column of the line's card: 80, or the statement field's end when
// that lies further, less for a TAB as in fixed_code_end; UNLIMITED_COLUMN
// without a limit.  Text after it is neither code nor sequence field.
int fixed_card_end(const WorkingLine& line, int line_length);

// The part of the line the rewrite pass analyses: fixed form looks no further
// than fixed_code_end, free form takes the whole line; trailing blanks are not part
// of it.  0 for a blank line.
int code_length(const WorkingLine& line, bool fixed_form, int line_length);

// Whether columns from..to (clipped to the line) hold anything but blanks.
bool holds_text(const WorkingLine& line, int from, int to);

// True when columns 1 to 6 are blanks (so no TAB stands there), as on most
// statement lines; a line shorter than 6 columns gives false.
inline bool columns_1_to_6_are_blank(const WorkingLine& line) {
    const std::string_view run = line.stored_run_from(1);
    return run.size() >= CONTINUATION_COLUMN && std::memcmp(run.data(), "      ", 6) == 0;
}

// First column from..to (direction >= 1) or to..from (direction < 1) holding c;
// -1 when none does or from > to.
int find_char(int direction, const WorkingLine& line, int from, int to, char c);

// Position in `text` of the first of a few `characters`, npos when none is
// there: one memchr for each character, each bounded by the best so far,
// which on lines of statement text is faster than a loop over the text.
size_t find_first_of_few(std::string_view text, std::string_view characters);

} // namespace vornel::renumber
