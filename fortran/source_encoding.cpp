#include "fortran/source_encoding.h"

#include <cstring>

namespace vornel::fortran {

namespace {

bool starts_with(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// Most texts hold no NUL at all: memchr passes over them fastest.
std::size_t count_nuls(std::string_view text) {
    std::size_t count = 0;
    const char* at = text.data();
    const char* const end = at + text.size();
    while (at < end) {
        const void* nul = std::memchr(at, '\0', static_cast<std::size_t>(end - at));
        if (nul == nullptr) {
            break;
        }
        ++count;
        at = static_cast<const char*>(nul) + 1;
    }
    return count;
}

} // namespace

std::size_t byte_order_mark_length(std::string_view head) {
    return starts_with(head, UTF8_BYTE_ORDER_MARK) ? UTF8_BYTE_ORDER_MARK.size() : 0;
}

SourceEncoding detect_source_encoding(std::string_view head) {
    // UTF-32 marks first: the UTF-32 LE mark begins with the UTF-16 LE one.
    static constexpr std::string_view wide_marks[] = {std::string_view("\xFF\xFE\0\0", 4),
                                                      std::string_view("\0\0\xFE\xFF", 4),
                                                      "\xFF\xFE", "\xFE\xFF"};
    for (std::string_view mark : wide_marks) {
        if (starts_with(head, mark)) {
            return SourceEncoding::not_single_byte;
        }
    }
    // UTF-16 or UTF-32 text without a mark has a NUL beside nearly every
    // ASCII character; a stray NUL in a real source does not come close.
    const std::size_t nuls = count_nuls(head);
    if (head.size() >= 4 && nuls * 4 >= head.size()) {
        return SourceEncoding::not_single_byte;
    }
    return byte_order_mark_length(head) > 0 ? SourceEncoding::utf8_with_bom
                                            : SourceEncoding::single_byte;
}

} // namespace vornel::fortran
