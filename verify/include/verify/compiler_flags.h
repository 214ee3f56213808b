// The user's own flags for the compiler of a verification: given on the
// command line or in the VORNEL_FFLAGS environment variable, as one text
// that is split into arguments the way a shell splits words.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vornel::verify {

inline constexpr const char* kFlagsVariable = "VORNEL_FFLAGS";

// Splits `text` at blanks, TABs and line ends into arguments.  Quotes group:
// '...' takes every character as it stands, "..." every character but a
// backslash before \ " $ ` or a line end, which stands for that character;
// outside quotes a backslash takes the next character as it stands.  Nothing
// is expanded (no variables, no file name patterns).  nullopt when a quote
// is not closed or the text ends in a lone backslash.
std::optional<std::vector<std::string>> split_compiler_flags(std::string_view text);

// The flags to use: `given` when the user gave them, else those of
// VORNEL_FFLAGS, else none.  nullopt when the variable cannot be split.
std::optional<std::vector<std::string>>
chosen_compiler_flags(const std::optional<std::vector<std::string>>& given);

} // namespace vornel::verify
