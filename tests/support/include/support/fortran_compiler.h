// Compiling Fortran files with gfortran for the equivalence tests, the same
// way the verification of a renumbered file does: through the verifier's
// process runner, with its tree dump read back for the verifier's normaliser
// (verify/normalise_dump.h).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vornel::test_support {

// The absolute path of gfortran on PATH; empty when there is none.
std::string gfortran_path();

struct FortranCompilation {
    bool ok = false;      // the compiler ran and ended with status 0
    std::string messages; // what the compiler printed, or why it could not run
    std::string dump;     // the tree dump (-fdump-tree-original); empty when none was written
    std::filesystem::path compiled_path; // the path the compiler was given
};

// Compiles `folder`/`file_name` with gfortran: `flags`, then -fdump-tree-original,
// -c, the module files (-J, -I) and the object file in `folder`.
FortranCompilation compile_fortran(const std::filesystem::path& folder,
                                   const std::string& file_name,
                                   const std::vector<std::string>& flags);

// Copies `source` as `file_name` into `folder` (made afresh), compiles it
// there and returns its tree dump normalised as the verification does; nullopt,
// with the reason in `error`, when it does not compile.  Two files compared
// this way should be compiled in folders whose paths have one length.
std::optional<std::string> normalised_tree_dump(const std::filesystem::path& source,
                                                const std::filesystem::path& folder,
                                                const std::string& file_name,
                                                const std::vector<std::string>& flags,
                                                std::string& error);

// Runs `arguments` (arguments[0] a name looked up in PATH, or a path) with
// the verifier's process runner; its standard output and standard error go
// to `output_path`.  True when it exited with status 0.
bool run_tool(const std::vector<std::string>& arguments, const std::filesystem::path& output_path,
              std::string& error);

} // namespace vornel::test_support
