#include "renumber/line_kind.h"

namespace vornel::renumber {

namespace {

bool has_comment_mark(char first, bool debug_lines_as_comments) {
    return first == 'C' || first == '*' || first == '!' ||
           (first == 'D' && debug_lines_as_comments);
}

} // namespace

LineKind line_kind(const WorkingLine& line, int code_length, LineRules rules) {
    const char first = line.at(1);
    if (first == FORM_FEED) {
        return LineKind::form_feed;
    }
    // A blank line is a comment to the compiler.
    if (code_length == 0 || has_comment_mark(first, rules.debug_lines_as_comments)) {
        return LineKind::comment;
    }
    if (!rules.fixed_form && is_free_form_comment(line, code_length)) {
        return LineKind::comment;
    }
    return LineKind::statement;
}

} // namespace vornel::renumber
