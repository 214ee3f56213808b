// The text encodings a source file may come in.  Sources are single-byte
// text; a UTF-8 byte-order mark before the first line is accepted (compilers
// accept it) and kept in the output.  Text that is evidently not single-byte
// (a UTF-16 or UTF-32 byte-order mark, or NUL bytes throughout) is refused,
// never rewritten.
#pragma once

#include <cstddef>
#include <string_view>

namespace vornel::fortran {

inline constexpr std::string_view UTF8_BYTE_ORDER_MARK = "\xEF\xBB\xBF";

enum class SourceEncoding {
    single_byte,     // plain text, no byte-order mark
    utf8_with_bom,   // begins with UTF8_BYTE_ORDER_MARK
    not_single_byte, // UTF-16/32 or binary: to be refused
};

// Decides from the first bytes of a file (any number; a few KB is plenty).
SourceEncoding detect_source_encoding(std::string_view head);

// Length of the byte-order mark that `head` begins with (0 or 3).
std::size_t byte_order_mark_length(std::string_view head);

} // namespace vornel::fortran
