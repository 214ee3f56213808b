#include "renumber/line_kind.h"

#include "fortran/line_kinds.h"

namespace vornel::renumber {

FormFeedSplit split_form_feeds(std::string_view text) {
    if (text.empty() || text[0] != FORM_FEED) {
        return {text.substr(0, 0), text}; // most lines
    }
    const std::size_t count = text.find_first_not_of(FORM_FEED);
    const std::size_t split = count == std::string_view::npos ? text.size() : count;
    return {text.substr(0, split), text.substr(split)};
}

LineKind line_kind(const WorkingLine& line, int code_length, LineRules rules, bool had_form_feed) {
    const std::string_view text = line.text();
    if (had_form_feed && text.find_first_not_of(BLANK) == std::string_view::npos) {
        return LineKind::form_feed;
    }
    if (fortran::is_preprocessor_line(text)) {
        return LineKind::preprocessor;
    }
    // A blank line is a comment to the compiler.
    if (code_length == 0) {
        return LineKind::comment;
    }
    if (rules.fixed_form && columns_1_to_6_are_blank(line)) {
        // What the comment-line rule gives for such a line: neither a letter
        // in column 1 nor a debug line, and the first character other than a
        // blank or TAB, if any, lies past column 6.
        for (const char c : text.substr(CONTINUATION_COLUMN)) {
            if (c != BLANK && c != TAB) {
                return c == '!' ? LineKind::comment : LineKind::statement;
            }
        }
        return LineKind::comment;
    }
    const SourceForm form = rules.fixed_form ? SourceForm::fixed : SourceForm::free;
    return fortran::is_comment_line(text, form, rules.debug_lines_as_comments)
               ? LineKind::comment
               : LineKind::statement;
}

} // namespace vornel::renumber
