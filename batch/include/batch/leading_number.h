// Reading a number typed into a text field: the way the C atoi function
// does, or as a whole number.
#pragma once

#include <optional>
#include <string_view>

namespace vornel {

// The leading decimal number of `text`: leading white space is skipped, one
// sign is allowed, reading stops at the first character that is not a digit,
// and a text without digits gives 0 ("120abc" gives 120).  A number beyond the
// range of int gives INT_MAX or INT_MIN instead of overflowing.
int LeadingNumber(std::string_view text);

// The whole number that `text` holds (white space around it and one sign
// allowed); nothing for any other text, or when it does not fit an int.
std::optional<int> WholeNumber(std::string_view text);

} // namespace vornel
