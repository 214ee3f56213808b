// `-r`: the Fortran source files below the folders of the command line, in a
// stable order, without the outputs of an earlier run.
#pragma once

#include "cli/path_glob.h"

#include <string>
#include <string_view>
#include <vector>

namespace vornel::cli {

struct TreeOptions {
    bool follow_links = false;              // enter linked folders and take linked files
    std::vector<std::string> include_globs; // further files to take
    std::vector<std::string> exclude_globs; // files and folders to leave out
    std::string destination;                // --dest as typed: not walked when inside a tree
    // Globs match letters in either case; without it they do so where the
    // file system of the folder given does.
    bool ignore_case = false;
    // Inside a git work tree, what its ignore rules name is left out.
    bool honour_gitignore = true;
};

struct SourceListing {
    std::vector<std::string> files; // in run order
    // By file: the folder of its path below the folder of the command line
    // it was found in ("a/b/", or empty for a file at the top of that folder
    // or named on its own), where its outputs go below a destination folder.
    std::vector<std::string> subfolders;
    std::vector<std::string> problems; // folders that could not be read
    std::vector<std::string> warnings; // --include and --exclude globs that matched nothing
};

// Each argument that names a folder stands for the files below it: those
// with a Fortran extension (.f .for .f77 .ftn .fpp .f90 .f95 .f03 .f08 in
// any letter case) or matching an include glob, less those matching an
// exclude glob; a folder matching an exclude glob is not entered.  A glob
// with "/" is matched against the path below the folder given (a leading
// "./" or "/" taken off), one without against the file or folder name.
// Left out as well: the outputs of earlier runs (".old" and ".f$$" files,
// the renumbering log, unit folders, known by the split log named after them
// that they hold), the --dest folder, ".git" folders and, inside a git work
// tree, what its ignore rules name (GitIgnore).  Symbolic links are
// not followed without `follow_links`.  Each folder's files come sorted by
// their path below it, byte by byte, after the folder as given ("." and a
// leading "./" written as nothing); any other argument stays as it is, in
// its place.  A file reached twice is taken once.
SourceListing ListSourceFiles(const std::vector<std::string>& arguments,
                              const TreeOptions& options);

bool HasFortranExtension(std::string_view file_name);

} // namespace vornel::cli
