// Finds the Fortran compiler used for verification: the one named by the
// user, else the one named by the VORNEL_FC environment variable, else
// gfortran on PATH.  PATH is searched here, not by a shell.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vornel::verify {

inline constexpr const char* kCompilerVariable = "VORNEL_FC";
inline constexpr const char* kDefaultCompiler = "gfortran";

// A name with a path separator is taken as a path (made absolute); a bare
// name is looked up in the folders of `search_path` (PATH's syntax).  The
// result is the absolute path of an executable regular file.
std::optional<std::string> locate_program(std::string_view name, std::string_view search_path);

struct CompilerChoice {
    std::optional<std::string> path; // absolute path, or nullopt when none was found
    std::string wanted;              // what was looked for, for the message
};

// `option` is the user's choice (empty: none).  A choice that is made but not
// found is not replaced by the next one: the user asked for that compiler.
CompilerChoice find_compiler(std::string_view option);

} // namespace vornel::verify
