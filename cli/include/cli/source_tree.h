// `-r`: the Fortran source files below the folders of the command line, in a
// stable order, without the outputs of an earlier run.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vornel::cli {

struct TreeOptions {
    bool follow_links = false;              // enter linked folders and take linked files
    std::vector<std::string> include_globs; // further files to take
    std::vector<std::string> exclude_globs; // files and folders to leave out
    std::string destination;                // --dest as typed: not walked when inside a tree
};

struct SourceListing {
    std::vector<std::string> files;    // in run order
    std::vector<std::string> problems; // folders that could not be read
};

// Each argument that names a folder stands for the files below it: those
// with a Fortran extension (.f .for .f77 .ftn .fpp .f90 .f95 .f03 .f08 in
// any letter case) or matching an include glob, less those matching an
// exclude glob; a folder matching an exclude glob is not entered.  Left out
// as well: the outputs of earlier runs (".old" and ".f$$" files, the
// renumbering log, unit folders, known by the split log named after them that
// they hold) and the --dest folder.  Symbolic links are not followed without
// `follow_links`.  Each folder's files come sorted by their path below it,
// byte by byte; any other argument stays as it is, in its place.  A file
// reached twice is taken once.
SourceListing ListSourceFiles(const std::vector<std::string>& arguments,
                              const TreeOptions& options);

// Shell-style pattern: "*" any run of characters and "?" any one character,
// neither matching "/"; "[abc]", "[a-z]", "[!abc]" one character of (or not
// of) a set; "\" takes the next character as it is.  Letter case counts.
bool GlobMatches(std::string_view glob, std::string_view text);

bool HasFortranExtension(std::string_view file_name);

} // namespace vornel::cli
