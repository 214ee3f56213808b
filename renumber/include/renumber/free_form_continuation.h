// A free-form line that renumbering made longer than the 132 characters a
// compiler reads by default goes on on continuation lines: each piece ends in
// "&" and the next one begins with "&", so that the statement text runs on
// unchanged.  A line is never cut inside a character or Hollerith constant,
// nor in its label; only its code counts, a comment may run past column 132.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vornel::renumber {

// True when the code of `text` (a trailing comment not counted) ends within
// column 132.
bool code_fits_free_form_line(std::string_view text);

// The lines to write for `text`; `text` itself when it fits, or when no cut
// is possible.
std::vector<std::string> free_form_pieces(std::string_view text);

} // namespace vornel::renumber
