// The verification step of a renumbering run: after a job has written the
// renumbered file, and before that file may replace its source, the two are
// compiled and compared.  The step says whether the replacement may go ahead,
// which message the user gets and what goes into the renumbering log.
#pragma once

#include "verify/verify_renumbering.h"

#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vornel::verify {

// What the user chose for a run; read once per run.
struct VerifySettings {
    bool enabled = false;
    std::string compiler; // empty: VORNEL_FC, then gfortran on PATH
    std::chrono::milliseconds time_limit = kDefaultTimeLimit;
    // The user's flags for both compilations; nullopt: VORNEL_FFLAGS, if set.
    std::optional<std::vector<std::string>> compiler_flags;
    // The fixed line length the engine read the source with (0: no limit),
    // which the compiler is given for fixed-form files.
    int fixed_line_length = 72;
    // When given and true, a verification in progress is given up.
    const std::atomic<bool>* abandon = nullptr;
};

inline constexpr std::string_view kVerificationFailedText =
    "Verification failed: the renumbered program differs from the source.";
inline constexpr std::string_view kNotVerifiedText =
    "Not verified: the source does not compile (see log).";

struct VerifyStepOutcome {
    bool may_replace = false;     // the renumbered file is the same program
    bool counts_as_error = false; // the file is not done as asked
    bool warning = false;         // the message is a warning rather than an error
    std::string message;          // follows the file's prefix; empty when equal
    std::vector<std::string> log_lines;
};

// source_path as the user gave it, renumbered_path the file the engine wrote,
// shown_path the name that file will have (empty: renumbered_path).
VerifyStepOutcome VerifyRenumberedFile(const VerifySettings& settings, std::string_view source_path,
                                       std::string_view renumbered_path, int form,
                                       bool debug_lines_as_comments,
                                       std::string_view shown_path = {});

} // namespace vornel::verify
