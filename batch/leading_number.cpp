/*
 * Reads decimal integers from text in two ways: one takes the number the text starts with and
 * clamps it to the int range, the other accepts the text only as one whole number that fits.
 */
#include "batch/leading_number.h"

#include <charconv>
#include <climits>
#include <system_error>

namespace vornel {

static bool is_c_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Text without leading digits gives 0, and whatever follows the digits is ignored: " -12abc" gives
// -12.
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
        // Once capped, further digits keep it at 2147483648, which ends as INT_MAX, or as INT_MIN
        // after a minus sign.
        if (magnitude > kCap)
            magnitude = kCap;
    }
    if (negative)
        return int(-magnitude);
    return magnitude > INT_MAX ? INT_MAX : int(magnitude);
}

std::optional<int> WholeNumber(std::string_view text) {
    while (!text.empty() && is_c_space(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && is_c_space(text.back()))
        text.remove_suffix(1);
    // from_chars takes a minus sign but no plus sign.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        // Otherwise "+-5" would pass as -5.
        if (!text.empty() && text.front() == '-')
            return std::nullopt;
    }
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    // Overflow is refused here, not clamped, and so is "12x", where parsing stops before the end.
    if (text.empty() || error != std::errc{} || stop != end)
        return std::nullopt;
    return value;
}

} // namespace vornel
