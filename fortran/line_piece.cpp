/*
 * Builds a line across successive buffers: the caller's string keeps the partial text between
 * calls, including a CR whose meaning depends on the next byte.
 */
#include "fortran/line_piece.h"

#include <cstring>

namespace vornel::fortran {

LinePiece take_line_piece(const char* data, std::size_t size, std::string& line,
                          bool lone_cr_ends_line) {
    LinePiece piece;
    // Here used stays 0: no byte of this buffer was taken, so the caller must offer the same data
    // again for the next line.
    if (lone_cr_ends_line && size > 0 && !line.empty() && line.back() == '\r' && data[0] != '\n') {
        line.pop_back(); // the CR at the end of the last buffer stood alone
        piece.ended = true;
        piece.line_end = "\r";
        return piece;
    }
    const void* newline = std::memchr(data, '\n', size);
    const std::size_t length =
        newline != nullptr ? static_cast<std::size_t>(static_cast<const char*>(newline) - data)
                           : size;
    if (lone_cr_ends_line) {
        const void* cr = std::memchr(data, '\r', length);
        const std::size_t at =
            cr != nullptr ? static_cast<std::size_t>(static_cast<const char*>(cr) - data) : size;
        // For "ab\rcd\n", at is 2 and length 5, so "ab" ends with 3 bytes used. In "ab\r\n" the CR
        // is last before the LF and falls through to the CRLF case.
        if (at + 1 < length) {
            line.append(data, at);
            piece.used = at + 1;
            piece.ended = true;
            piece.line_end = "\r";
            return piece;
        }
    }
    line.append(data, length);
    if (newline == nullptr) {
        piece.used = size;
        return piece;
    }
    piece.used = length + 1;
    piece.ended = true;
    piece.line_end = "\n";
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
        piece.line_end = "\r\n";
    }
    return piece;
}

} // namespace vornel::fortran
