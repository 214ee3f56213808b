/*
 * Cuts one text into lines with take_line_piece, feeding it in buffers of 1 byte up to the whole
 * text, and expects the same lines each time. The helper tags each finished line with the line end
 * reported, so the tests check both.
 */
#include "fortran/line_piece.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

using namespace vornel::fortran;
using namespace std::string_literals;

namespace {

// Lines cut from a text fed in buffers of every size, so that each line end
// also falls on a buffer boundary.
std::vector<std::string> cut_lines(const std::string& text, std::size_t buffer,
                                   bool lone_cr_ends_line) {
    std::vector<std::string> lines;
    std::string line;
    for (std::size_t at = 0; at < text.size(); at += buffer) {
        const std::size_t size = std::min(buffer, text.size() - at);
        std::size_t used = 0;
        while (used < size) {
            // The unfinished line is the only thing handed from one buffer to the next, so a CR at
            // the end of one buffer and the LF opening the next must still come out as one crlf.
            const LinePiece piece =
                take_line_piece(text.data() + at + used, size - used, line, lone_cr_ends_line);
            used += piece.used;
            if (piece.ended) {
                lines.push_back(line + "|" +
                                std::string(piece.line_end == "\r\n" ? "crlf"
                                            : piece.line_end == "\r" ? "cr"
                                                                     : "lf"));
                line.clear();
            }
        }
    }
    // Text after the last line end comes out without a tag, as G does.
    if (!line.empty())
        lines.push_back(line);
    return lines;
}

TEST(LinePiece, LineEndsOnEveryBufferBoundary) {
    const std::string text = "A\r\nB\nC\rD\r\r\nE\0F\n"s + "G";
    const std::vector<std::string> with_cr{"A|crlf", "B|lf",     "C|cr", "D|cr",
                                           "|crlf",  "E\0F|lf"s, "G"};
    // When a lone CR ends no line it stays in the text: the third line keeps the CR after C and
    // the one after D, and only the CR right before the LF belongs to the line end.
    const std::vector<std::string> without_cr{"A|crlf", "B|lf", "C\rD\r|crlf", "E\0F|lf"s, "G"};
    for (std::size_t buffer = 1; buffer <= text.size(); ++buffer) {
        SCOPED_TRACE(buffer);
        EXPECT_EQ(cut_lines(text, buffer, true), with_cr);
        EXPECT_EQ(cut_lines(text, buffer, false), without_cr);
    }
}

} // namespace
