// The part of a read buffer that belongs to the current line.  Lines end at
// LF; a CR right before the LF is not part of the line.  Every other byte, NUL
// included, is kept.
#pragma once

#include <cstddef>
#include <string>

namespace vornel::platform {

struct LinePiece {
    std::size_t used = 0; // bytes taken from the buffer, the LF included
    bool ended = false;   // a LF ended the line
    bool crlf = false;    // the line ended in CR LF (the CR was dropped)
};

// Appends to `line` the bytes of [data, data + size) up to the first LF.  The
// CR may have come with an earlier buffer: it is looked for at the end of
// `line`.
LinePiece take_line_piece(const char* data, std::size_t size, std::string& line);

} // namespace vornel::platform
