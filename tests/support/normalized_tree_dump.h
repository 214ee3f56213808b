// Compiling a Fortran source with gfortran and reducing its tree dump to a
// form in which two sources that differ only in their statement-label
// numbers, their line numbering or their compiler temporaries compare equal.
//
// A renumbered or split file is correct when it compiles to the same program
// as its source: compile both under the same file name (the file name is part
// of the dump) and compare the results of normalized_tree_dump.
//
// Standard library only; gfortran is run through std::system in a private
// temporary folder that is removed afterwards.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vornel::test_support {

// True when `gfortran --version` runs.
bool gfortran_available();

// The dump made normal:
// - statement labels (`__label_000123`) are renamed `__label_1`, `__label_2`, ...
//   in the order of their first appearance;
// - compiler temporaries (`D.1234`) are renamed the same way (`D.1`, `D.2`, ...);
// - source line numbers (`.line = 12;`, "At line 12 of file") are blanked to `?`.
std::string normalize_tree_dump(std::string_view dump);

struct CompileOptions {
    bool fixed_form = true;
    std::vector<std::string> extra_flags; // e.g. "-fd-lines-as-code"
};

// Copies `source` into a private temporary folder as `file_name`, compiles it
// there with `gfortran -fdump-tree-original` and returns the dump as written by
// the compiler.  On failure returns nullopt and, when `error` is given, fills it
// with the reason (the compiler's own messages included).
std::optional<std::string> raw_tree_dump(const std::filesystem::path& source,
                                         std::string_view file_name, const CompileOptions& options,
                                         std::string* error);

// raw_tree_dump followed by normalize_tree_dump.
std::optional<std::string> normalized_tree_dump(const std::filesystem::path& source,
                                                std::string_view file_name,
                                                const CompileOptions& options, std::string* error);

// The same with only the source form chosen.
std::optional<std::string> normalized_tree_dump(const std::filesystem::path& source,
                                                std::string_view file_name, bool fixed_form,
                                                std::string* error);

} // namespace vornel::test_support
