// Shell-style patterns over paths, for -r's --include and --exclude and the
// lines of .gitignore files.
#pragma once

#include <string_view>

namespace vornel::cli {

// "*" any run of characters and "?" any one character, neither matching
// "/"; "**" as a whole path component ("**/x", "a/**/x", "a/**") any run of
// components, none included; "[abc]", "[a-z]", "[!abc]" one character of
// (or not of) a set; "\" takes the next character as it is.  With
// `ignore_case` ASCII letters match in either case.
bool GlobMatches(std::string_view glob, std::string_view text, bool ignore_case = false);

} // namespace vornel::cli
