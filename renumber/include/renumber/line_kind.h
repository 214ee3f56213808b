// Which kind of line a source line is to the renumbering engine: the one
// decision every pass over the source (the unit finder, the label pass and
// the rewrite pass) takes, so that no pass reads a line as code that another
// takes for a comment.
#pragma once

#include "renumber/source_line.h"

namespace vornel::renumber {

enum class LineKind {
    form_feed, // begins with a form feed; copied as read
    comment,   // copied unchanged; defines and names no label
    statement, // an initial or continuation line of a statement
};

struct LineRules {
    bool fixed_form = true;
    bool debug_lines_as_comments = true;
};

// `code_length` as code_length() gives it for the line.
LineKind line_kind(const WorkingLine& line, int code_length, LineRules rules);

} // namespace vornel::renumber
