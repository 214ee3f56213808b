// The preview of a renumbering: a unified diff between a file's text and the
// text that the run would write, in the form `diff -u` gives and `patch -p1`
// applies (headers "--- a/PATH" and "+++ b/PATH", hunks with three lines of
// context), coloured with ANSI sequences when asked.  A PATH holding a
// control character, a quote or a backslash is written as a C string
// ("a/x\ny.f"), as diff quotes such names, so that no name can pass for a
// header line of its own; a PATH with a blank is followed by a TAB, which
// tells patch where the name ends.
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>

namespace vornel {

inline constexpr int kDiffContextLines = 3;

enum class DiffColor { never, always };

// Empty when both texts are equal.  A last line without a line end is marked
// "\ No newline at end of file" as diff does; a CR before a line end belongs
// to the line.  With colour, control characters of the texts other than TAB
// and a line's closing CR are shown as \xNN, so that a file cannot drive the
// terminal.
std::string UnifiedDiff(std::string_view old_text, std::string_view new_text, std::string_view path,
                        DiffColor color = DiffColor::never);
// The same text written to `out` as it is made, so that a large diff is
// never held whole.
void WriteUnifiedDiff(std::ostream& out, std::string_view old_text, std::string_view new_text,
                      std::string_view path, DiffColor color = DiffColor::never);

// "--- " or "+++ " and the rest of a header line: prefix ("a/" or "b/") and
// path, quoted as above.
std::string DiffHeaderName(std::string_view prefix, std::string_view path);

} // namespace vornel
