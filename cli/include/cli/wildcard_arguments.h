// Wildcards in the file arguments.  The shells of Windows (cmd.exe,
// PowerShell) pass "*.f" to the program as typed and leave the expansion to
// it; on Windows vornel expands "*" and "?" in the last component of a file
// argument itself, with the rules of Windows names: letters match in either
// case, "*.*" takes names without a dot too, and a pattern ending in "."
// takes only names without one.  Elsewhere the shell has expanded them.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vornel::cli {

// True when the last component of `argument` (after the last "\" or "/", or
// after a drive "X:") holds "*" or "?".
bool HasWildcard(std::string_view argument);

// True when the name `name` matches `pattern`: "*" any run of characters,
// "?" any one character (a whole UTF-8 sequence), everything else itself,
// letters in either case (ASCII, Latin-1, Latin Extended-A, Greek and
// Cyrillic, as Windows compares names).  A pattern ending in ".*" also takes
// a name without a dot that matches what stands before the ".*"; a pattern
// ending in a single "." takes the names without a dot that match the rest.
bool WildcardMatches(std::string_view pattern, std::string_view name);

// One entry of a folder as the expansion sees it.
struct FolderEntry {
    std::string name;
    bool folder = false;
};

// The entries of the folder named by `prefix` (an argument's text before its
// last component: "" for the current folder, "src\", "C:"); none when the
// folder cannot be read.
using FolderLister = std::function<std::vector<FolderEntry>(const std::string& prefix)>;

struct ExpandedArguments {
    std::vector<std::string> files;     // the arguments, each pattern replaced by its matches
    std::vector<std::string> unmatched; // the patterns that matched nothing, as given
};

// Replaces each argument with a wildcard in its last component by the
// entries of its folder that match, each as the folder's part of the
// argument as typed followed by the entry's name, sorted by name without
// regard to case; files only, and folders too when `take_folders` (-r takes
// folders).  Every other argument stays as it is, in its place.
ExpandedArguments ExpandWildcards(const std::vector<std::string>& arguments, bool take_folders,
                                  const FolderLister& list_folder);

// On Windows ExpandWildcards over the file system, leaving out hidden and
// system entries as the shells' own listings do; elsewhere the arguments
// as they are.
ExpandedArguments ExpandFileArguments(const std::vector<std::string>& arguments, bool take_folders);

} // namespace vornel::cli
