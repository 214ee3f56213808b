// The part of a read buffer that belongs to the current line.  Lines end at
// LF; a CR right before the LF is not part of the line.  A reader that also
// takes a lone CR (old Macintosh files) as a line end says so.  Every other
// byte, NUL included, is kept.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vornel::fortran {

struct LinePiece {
    std::size_t used = 0;      // bytes taken from the buffer, the line end included
    bool ended = false;        // a line end ended the line
    std::string_view line_end; // "\n", "\r\n" or "\r" when ended
};

// Appends to `line` the bytes of [data, data + size) up to the first line end.
// A CR may have come at the end of an earlier buffer: it is looked for at the
// end of `line`.  With `lone_cr_ends_line`, a CR not followed by LF ends the
// line; a CR that is the buffer's last byte waits for the next buffer.
LinePiece take_line_piece(const char* data, std::size_t size, std::string& line,
                          bool lone_cr_ends_line = false);

} // namespace vornel::fortran
