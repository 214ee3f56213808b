// JSON string literals for the console front end's machine-readable output.
#pragma once

#include <string>
#include <string_view>

namespace vornel::cli {

// `text` as a JSON string literal, quotes included.  Quotes, backslashes and
// control characters are escaped; valid UTF-8 passes as it is, and a byte that
// is not part of valid UTF-8 (a file name or message in a single-byte code
// page) is read as Latin-1 and written as \u00XX, so the result is always
// valid JSON.
std::string JsonString(std::string_view text);

} // namespace vornel::cli
