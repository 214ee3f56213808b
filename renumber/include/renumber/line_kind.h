// Which kind of line a source line is to the renumbering engine: the one
// decision every pass over the source (the unit finder, the label pass and
// the rewrite pass) takes, so that no pass reads a line as code that another
// takes for a comment.  The comment and preprocessor rules are the shared
// ones of fortran/line_kinds.h, as a compiler reads lines.
#pragma once

#include "renumber/source_line.h"

#include <string_view>

namespace vornel::renumber {

enum class LineKind {
    form_feed,    // form feeds and blanks only; copied as read
    preprocessor, // '#' first: copied as read; defines and names no label
    comment,      // copied unchanged; defines and names no label
    statement,    // an initial or continuation line of a statement
};

struct LineRules {
    bool fixed_form = true;
    bool debug_lines_as_comments = true;
};

// The form feeds a line begins with, and the rest of it.  A page break does
// not change what the rest of the line is: the passes look at the rest, and
// the rewrite pass writes the form feeds back in front of it.
struct FormFeedSplit {
    std::string_view form_feeds;
    std::string_view rest;
};
FormFeedSplit split_form_feeds(std::string_view text);

// The kind of `line` (a line with its leading form feeds taken off) whose
// code_length() is `code_length`.  `had_form_feed` tells that form feeds stood
// in front of it: such a line with nothing else on it is a form-feed line.
LineKind line_kind(const WorkingLine& line, int code_length, LineRules rules,
                   bool had_form_feed = false);

} // namespace vornel::renumber
