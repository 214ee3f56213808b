#include "split/statement_reader.h"

#include "fortran/characters.h"
#include "fortran/columns.h"
#include "fortran/line_kinds.h"
#include "fortran/statement_text.h"

#include <algorithm>

namespace vornel::split {

using fortran::FIXED_CONTINUATION_COLUMN;
using fortran::is_digit;
using fortran::LOGICAL_LINE_LENGTH;
using fortran::PHYSICAL_LINE_LENGTH;
using fortran::TAB;
using fortran::tabs_to_blanks;
using fortran::trim_trailing_blanks;
using fortran::trimmed_length;

namespace {

constexpr std::size_t npos = std::string::npos;

// A line the reader never takes for a statement: a comment line of the
// form, or a directive line, whose first character other than a blank or TAB
// is "#" (a preprocessor line, indented or not) or "$" (a compiler directive
// of older systems).  The renumbering engine reads only column-1 "#" lines
// as preprocessor lines; here an indented one must not open a unit either.
bool is_skipped_line(std::string_view line, SourceForm form) {
    const bool comment = form == SourceForm::fixed
                             ? fortran::is_fixed_form_comment_line(line, false)
                             : fortran::is_free_form_comment_line(line);
    if (comment) {
        return true;
    }
    for (char c : line) {
        if (!fortran::is_blank_or_tab(c)) {
            return c == '#' || c == '$';
        }
    }
    return true;
}

// The end (exclusive) of a line's text before a "!" comment outside quotes,
// searching from `from` with the quote state carried in `quote`, which is left
// set when the line ends inside a string.
std::size_t text_end_before_comment(const std::string& line, std::size_t from, char& quote) {
    for (std::size_t pos = from; pos < line.size(); ++pos) {
        const char c = line[pos];
        if (quote != 0) {
            if (c == quote) {
                quote = 0;
            }
        } else if (c == '\'' || c == '"') {
            quote = c;
        } else if (c == '!') {
            return trimmed_length(std::string_view(line).substr(0, pos));
        }
    }
    return line.size();
}

void append_within_capacity(std::string& logical, std::string_view text) {
    const std::size_t room = LOGICAL_LINE_LENGTH - std::min(logical.size(), LOGICAL_LINE_LENGTH);
    logical.append(text.substr(0, room));
}

} // namespace

StatementReader::StatementReader(SourceLines& source, ScratchFile& scratch, SplitLog& log,
                                 SourceForm form, const std::function<void(std::size_t)>* on_line)
    : source_(source), scratch_(scratch), log_(log), form_(form), on_line_(on_line) {}

bool StatementReader::write_pending() {
    if (!pending_line) {
        return true;
    }
    if (!scratch_.write_line(*pending_line)) {
        return false;
    }
    pending_line.reset();
    return true;
}

ReadStatus StatementReader::read_logical_line(std::string& logical_line) {
    logical_line.clear();
    physical_lines_ = 0;
    char quote = 0;
    std::string& raw = raw_;
    std::string& line = analysed_;
    for (;;) {
        if (!write_pending()) {
            log_.write(" Problem writing scratch file");
            return ReadStatus::scratch_write_failed;
        }
        const SourceLines::Read read = source_.next(raw);
        if (read == SourceLines::Read::end) {
            pending_line.reset();
            return ReadStatus::end;
        }
        if (read == SourceLines::Read::failed) {
            pending_line.reset();
            log_.write(" Problem reading input");
            return ReadStatus::read_failed;
        }
        ++lines_in_unit;
        if (on_line_ != nullptr) {
            (*on_line_)(source_.line_number());
        }

        trim_trailing_blanks(raw);
        if (!raw.empty() && raw.back() == '\r') {
            raw.pop_back();
        }
        if (raw.empty()) {
            pending_line.emplace();
            continue;
        }
        pending_line = raw;

        // Analysis sees the first 132 columns with every TAB as one blank.
        line.assign(raw, 0, std::min(raw.size(), PHYSICAL_LINE_LENGTH));
        if (measure_tab_width(line, tab_mode) == 0 || is_skipped_line(line, form_)) {
            continue;
        }
        tabs_to_blanks(line);
        const std::size_t first = line.find_first_not_of(' ');
        const char lead = line[first];

        const bool started_in_string = quote != 0;
        std::size_t end = text_end_before_comment(line, first, quote);
        const bool continues = end > 0 && line[end - 1] == '&';
        if (continues) {
            end = trimmed_length(std::string_view(line).substr(0, end - 1));
        }

        if (end <= first) {
            // Nothing but an "&" on the line.
            append_within_capacity(logical_line, " ");
        } else {
            if (lead == '&') {
                line[first] = ' ';
                if (physical_lines_ > 0 && !started_in_string) {
                    append_within_capacity(logical_line, " ");
                }
            }
            append_within_capacity(logical_line, std::string_view(line).substr(0, end));
        }

        ++physical_lines_;
        if (physical_lines_ == 1) {
            // Kept for the records of a line holding several statements.
            if (line.find(';') != npos) {
                first_raw_ = raw;
            } else {
                first_raw_.clear();
            }
            first_text_ = first;
        }
        if (!continues) {
            trim_trailing_blanks(logical_line);
            return ReadStatus::ok;
        }
    }
}

void StatementReader::start_cutting() {
    cut_ = 0;
    const std::size_t leading = logical_.find_first_not_of(' ');
    statement_indent = leading == npos ? 0 : leading;

    // Later statements of a line go on lines of their own, indented as the
    // line is; in fixed form they must start in the statement field, never
    // in the label or continuation columns.
    std::string prefix = first_raw_.substr(0, std::min(first_text_, first_raw_.size()));
    if (form_ == SourceForm::fixed) {
        const bool tab_led = prefix.find(TAB) != npos && first_text_ < first_raw_.size() &&
                             !is_digit(first_raw_[first_text_]);
        if (prefix.size() < FIXED_CONTINUATION_COLUMN && !tab_led) {
            prefix.assign(FIXED_CONTINUATION_COLUMN, ' ');
        }
    }
    later_indent_ = std::move(prefix);
}

ReadStatus StatementReader::next_statement(Statement& statement) {
    for (;;) {
        if (!line_in_use_) {
            const ReadStatus status = read_logical_line(logical_);
            if (status != ReadStatus::ok) {
                return status;
            }
            line_in_use_ = true;
            start_cutting();
        }
        const std::size_t length = logical_.size();
        const std::size_t start = cut_;
        std::size_t end = length;
        char quote = 0;
        for (std::size_t i = start; i < length; ++i) {
            const char c = logical_[i];
            if (quote != 0) {
                if (c == quote) {
                    quote = 0;
                }
            } else if (c == '\'' || c == '"') {
                quote = c;
            } else if (c == ';') {
                end = i;
                break;
            }
        }
        // Empty statements between separators are stepped over here, so that
        // the last statement of a line is known when it is delivered.
        const std::size_t next = end < length ? logical_.find_first_not_of(" ;", end + 1) : npos;
        const bool used_up = next == npos;
        if (used_up) {
            line_in_use_ = false;
        } else {
            cut_ = next;
        }

        std::string_view text = std::string_view(logical_).substr(start, end - start);
        text = text.substr(0, trimmed_length(text));
        if (text.find_first_not_of(' ') == std::string_view::npos) {
            continue;
        }
        statement.shares_line = !(start == 0 && end == length);
        statement.text.assign(start > 0 ? statement_indent : 0, ' ');
        statement.text += text;
        statement.single_physical_line = physical_lines_ == 1;
        statement.record.clear();
        if (statement.shares_line && statement.single_physical_line) {
            if (start > 0) {
                statement.record = later_indent_;
            }
            const std::size_t raw_start = std::min(start, first_raw_.size());
            statement.record +=
                used_up ? first_raw_.substr(raw_start) : first_raw_.substr(raw_start, end - start);
            trim_trailing_blanks(statement.record);
        }
        return ReadStatus::ok;
    }
}

bool StatementReader::emit_statement(const Statement& statement) {
    bool written = true;
    if (statement.shares_line && statement.single_physical_line) {
        written = scratch_.write_line(statement.record);
    } else if (pending_line) {
        written = scratch_.write_line(*pending_line);
    }
    pending_line.reset();
    if (!written) {
        log_.write(" Problem writing scratch file");
    }
    return written;
}

} // namespace vornel::split
