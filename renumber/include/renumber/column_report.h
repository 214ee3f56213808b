// What a renumber job tells beside its result code, for the log, the run's
// summary and the per-file record: the lines whose sequence field truncation
// dropped, the line that stopped the job because truncation would cut text
// past the end of its card, the label table, and where a label refused or
// warned about stands.
#pragma once

#include <string>
#include <vector>

namespace vornel::renumber {

// A label in the text a source includes (or in a #define body), which
// refused the source (RENUMBER_LABELS_IN_INCLUDED_TEXT).
struct IncludedLabels {
    std::string file;    // the included file as named; empty for a #define body
    int line = 0;        // its line that names the label (0 for a #define body)
    int source_line = 0; // the source's INCLUDE, #include or #define line; 0: none
    int label = 0;
    bool defined = false; // defined there; else referenced
};

struct ColumnReport {
    // Statement lines whose columns after the statement field, up to the
    // card's end (73 to 80 for lines of 72), held text that was dropped.
    int lines_cut = 0;
    // The first statement line with text past the card's end, when the job
    // was refused for it (RENUMBER_TEXT_PAST_CARD); 0 otherwise.
    int refused_line = 0;
    // That card end: 80, or the line length when it is longer.
    int card_end = 0;

    // The comparison table as the log shows it: each label in the order of
    // definition, with the unit's heading (trimmed) when units are numbered
    // on their own.  Filled once a renumbered text was written.
    struct LabelChange {
        int old_label = 0;
        long long new_label = 0; // what the log shows as NEW
        std::string unit;
    };
    std::vector<LabelChange> labels;

    // The label that refused the job (defined twice, one too many) or that
    // the first warning is about (not defined, in doubt), and where: its
    // line and first column; 0 when none.  For a label defined twice,
    // first_line is the line of its first definition.
    struct LabelPlace {
        int line = 0;
        int column = 0;
        int label = 0;
        int first_line = 0;
    };
    LabelPlace label_place;

    // The label in included text that refused the job, if one did.
    IncludedLabels included;
};

// "12 lines lost columns 73-80": how many lines truncation cut at a fixed
// line length of `line_length` (below 80), for the log and the summary.
inline std::string lines_cut_text(int lines, int line_length) {
    std::string text =
        std::to_string(lines) + (lines == 1 ? " line lost column" : " lines lost column");
    if (line_length + 1 < 80) {
        text += "s " + std::to_string(line_length + 1) + "-80";
    } else {
        text += " 80";
    }
    return text;
}

} // namespace vornel::renumber
