// Checks that a renumbered Fortran file is still the same program as its
// source: both are compiled under the same file name in a private temporary
// folder and the compiler's tree dumps are compared once the names the
// compiler makes up and the source line numbers are set aside.
#pragma once

#include "fortran/source_form.h"

#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vornel::verify {

inline constexpr std::chrono::seconds kDefaultTimeLimit{60};

struct VerifyOptions {
    std::string compiler; // --compiler; empty: VORNEL_FC, then gfortran on PATH
    std::chrono::milliseconds time_limit = kDefaultTimeLimit; // per compilation
    // The user's flags for both compilations, after the form and line length
    // (which they may override) and before the flags that make the dump;
    // nullopt: those of VORNEL_FFLAGS, if set.
    std::optional<std::vector<std::string>> compiler_flags;
    // For fixed-form files, -ffixed-line-length-N (0: none) on both command lines.
    int fixed_line_length = 72;
    // The name under which the renumbered file is shown in the compiler's
    // messages, when it lies elsewhere until it takes that name; empty: its own.
    std::string renumbered_shown_as;
    // When given and true, the compilers are stopped: the verdict is not wanted.
    const std::atomic<bool>* abandon = nullptr;
    // Both trees are compared without the label definitions that no jump
    // names (set_aside_unjumped_labels): for a change that removes labels.
    bool set_aside_unjumped_labels = false;
};

enum class VerifyResult {
    equal,                 // both compile to the same program
    different,             // the renumbered file is another program, or does not compile
    source_not_compilable, // the source does not compile (or the compiler failed on it)
    no_compiler,           // no compiler was found
};

struct VerifyReport {
    VerifyResult result = VerifyResult::no_compiler;
    std::string compiler;        // absolute path of the compiler used, or what was looked for
    std::string summary;         // one line for the log: why the result is what it is
    std::string error_line;      // the compiler's first error line, when there is one
    std::string compiler_output; // what the compiler printed, control characters escaped
};

// source_path is the file as the user has it, renumbered_path the engine's
// output.  The renumbered file is compiled under the source's file name, with
// the source's folder on the include path.  Never throws.
VerifyReport verify_renumbering(std::string_view source_path, std::string_view renumbered_path,
                                int form, bool debug_lines_as_comments,
                                const VerifyOptions& options);

// Text from outside (a compiler's messages) made safe for a log or terminal:
// control characters other than line feed and TAB are written as \xNN.
std::string escape_control_characters(std::string_view text);

} // namespace vornel::verify
