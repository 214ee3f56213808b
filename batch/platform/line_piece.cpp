/*
 * Moves bytes from a read buffer into the current line; without an LF the whole buffer is taken
 * and the line stays open.
 */
#include "batch/platform/line_piece.h"

#include <cstring>

namespace vornel::platform {

LinePiece take_line_piece(const char* data, std::size_t size, std::string& line) {
    LinePiece piece;
    const void* newline = std::memchr(data, '\n', size);
    if (newline == nullptr) {
        line.append(data, size);
        piece.used = size;
        return piece;
    }
    const std::size_t length = static_cast<std::size_t>(static_cast<const char*>(newline) - data);
    line.append(data, length);
    // For "ab\r\ncd" length is 3 and used is 4.
    piece.used = length + 1;
    piece.ended = true;
    piece.crlf = !line.empty() && line.back() == '\r';
    if (piece.crlf) {
        line.pop_back();
    }
    return piece;
}

} // namespace vornel::platform
