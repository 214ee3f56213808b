// Turns the analysis into the new text: the label of each converted DO goes,
// each converted loop gets its END DO after its terminal statement (a lone
// terminal CONTINUE becomes the innermost loop's END DO), unused labels are
// blanked out of their statements.  Every other byte of the source is copied
// as it stands; an END DO is indented like its DO.
#pragma once

#include "fortran/source_form.h"
#include "modernize/loop_analysis.h"
#include "modernize/statement_record.h"

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace vornel::modernize {

// A physical line and the line end after it ("" for a last line without one).
struct SourceLine {
    std::string_view text;
    std::string_view end;
    // The first byte past the line length, which a compiler does not read
    // (a fixed-form TAB counted as the reader counts it); npos when none.
    std::size_t ignored_begin = std::string_view::npos;

    bool has_ignored_part() const { return ignored_begin < text.size(); }
};

struct LayoutSettings {
    SourceForm form = SourceForm::fixed;
    int fixed_line_length = 72; // the last column of statement text in fixed form
    int free_line_length = 132;
    // Fixed form: columns past the line length on an edited line are cut
    // (true) or kept in their columns (false).
    bool truncate_past_line_length = false;
};

struct EditCounts {
    bool changed = false; // an edit was made: the text differs from the source
    int loops_converted = 0;
    int shared_terminations_undone = 0;
    int labels_removed = 0;
    // Fixed form, truncating: edited lines (0-based) whose text past the
    // line length was cut off.
    std::vector<int> lines_cut;
};

class LoopEdits {
public:
    LoopEdits(const std::vector<SourceLine>& lines, const std::vector<StatementRecord>& records,
              const LayoutSettings& layout);

    // The terminal statements of `nests` whose END DO lines would pass the
    // line length.
    std::set<int> terminals_too_long(const std::vector<LoopNest>& nests) const;

    // The source with the changes of `analysis` made.
    std::string apply(const LoopAnalysis& analysis, EditCounts& counts) const;

private:
    struct Edit {
        int column = 0; // 1-based first byte replaced
        int length = 0;
        std::string text;
    };
    std::string indentation_of(int statement) const;
    std::string end_do_text(int do_statement) const;
    bool lone_continue(int statement) const;
    std::string continue_replacement(int terminal, int innermost, bool keep_label) const;
    int line_limit(int line) const;
    std::string edited_line(int line, std::vector<Edit> edits, bool& cut) const;

    const std::vector<SourceLine>& lines_;
    const std::vector<StatementRecord>& records_;
    LayoutSettings layout_;
};

} // namespace vornel::modernize
