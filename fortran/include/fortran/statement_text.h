// Small operations on statement text shared by the unit-boundary classifiers
// and both engines: trailing blanks, letter case outside quotes, the leading
// label, TABs read as blanks.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vornel::fortran {

// Length of the text without trailing blanks.
std::size_t trimmed_length(std::string_view text);
void trim_trailing_blanks(std::string& text);

// Lower-case letters outside quoted strings become capitals.
void upcase_outside_quotes(std::string& text);

// Removes a leading statement label: when the text begins with a digit, the
// leading run of digits and blanks goes.
void strip_label(std::string& text);

// Every TAB becomes one blank; trailing blanks are removed.
void tabs_to_blanks(std::string& line);

} // namespace vornel::fortran
