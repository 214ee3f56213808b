/*
 * Reads the integer at the start of a text, after white space and an optional sign; without digits
 * it gives 0, and a value out of range becomes INT_MIN or INT_MAX.
 */
#include "batch/leading_number.h"

#include <climits>

namespace vornel {

static bool is_c_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

int LeadingNumber(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && is_c_space(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // Magnitude capped just past INT_MIN's, so that it never overflows.
    constexpr long long kCap = -static_cast<long long>(INT_MIN);
    long long magnitude = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        magnitude = magnitude * 10 + (text[i] - '0');
        if (magnitude > kCap)
            magnitude = kCap;
    }
    // The cap negated is exactly INT_MIN; without a minus it is one above INT_MAX.
    if (negative)
        return int(-magnitude);
    return magnitude > INT_MAX ? INT_MAX : int(magnitude);
}

} // namespace vornel
