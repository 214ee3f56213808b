// The modernizing engine: Fortran source text in, the text with its labelled
// DO loops made block DO constructs and its unused labels removed out, with a
// record of what was done and of each loop left as it was, and why.  One
// settings value makes an engine; an engine keeps no state between texts.
#pragma once

#include "fortran/source_form.h"

#include <string>
#include <string_view>
#include <vector>

namespace vornel::modernize {

struct ModernizeSettings {
    bool do_loops = true;            // labelled DO loops become DO ... END DO
    bool keep_unused_labels = false; // labels nothing names stay
    SourceForm form = SourceForm::fixed;
    int fixed_line_length = 72;          // the last column of statement text in fixed form
    int free_line_length = 132;          // the last column read in free form
    bool truncate_73_80 = false;         // fixed form: an edited line loses its columns past it
    bool debug_lines_as_comments = true; // fixed form: 'D' in column 1
};

enum class ModernizeStatus {
    completed,
    not_single_byte_text, // UTF-16/32 or binary: refused, never rewritten
    no_memory,
    internal_error,
};

struct ModernizeCounts {
    int loops_converted = 0;
    int shared_terminations_undone = 0; // terminal statements that several loops shared
    int labels_removed = 0;
    int loops_left = 0;
};

// A labelled DO left as it was.
struct LoopLeftRecord {
    int line = 0; // 1-based, of the DO
    int label = 0;
    std::string reason;
    int other_line = 0; // 1-based line of what decided it (a jump, an INCLUDE); 0 when none
};

// A message about the source at a place in it.
struct Diagnostic {
    int line = 0;   // 1-based
    int column = 0; // 1-based; 0 for the whole line
    std::string message;
};

struct ModernizeResult {
    ModernizeStatus status = ModernizeStatus::completed;
    std::string text; // the new text; the source's when nothing changed or on failure
    bool changed = false;
    ModernizeCounts counts;
    std::vector<LoopLeftRecord> loops_left;
    std::vector<Diagnostic> diagnostics;
};

class ModernizeEngine {
public:
    explicit ModernizeEngine(const ModernizeSettings& settings) : settings_(settings) {}

    const ModernizeSettings& settings() const { return settings_; }

    // Never throws: a failure is a status with a diagnostic.
    ModernizeResult modernize(std::string_view text) const;

private:
    ModernizeResult run(std::string_view text) const;

    ModernizeSettings settings_;
};

} // namespace vornel::modernize
