#include "split/statement_reader.h"

#include "fortran/characters.h"
#include "fortran/columns.h"
#include "fortran/line_kinds.h"
#include "fortran/statement_text.h"

#include <algorithm>
#include <numeric>

namespace vornel::split {

using fortran::FIXED_CODE_END;
using fortran::FIXED_CONTINUATION_COLUMN;
using fortran::is_blank_or_tab;
using fortran::is_digit;
using fortran::is_nonzero_digit;
using fortran::is_quote;
using fortran::LOGICAL_LINE_LENGTH;
using fortran::PHYSICAL_LINE_LENGTH;
using fortran::TAB;
using fortran::trim_trailing_blanks;
using fortran::trimmed_length;

namespace {

constexpr std::size_t npos = std::string::npos;

enum class LineKind { skipped, directive, code };

// A line the reader never takes for a statement: a comment line of the form,
// or a "$" line (a compiler directive of older systems).  Debug lines are
// code to the splitting engine.
bool is_comment_or_dollar_line(std::string_view line, SourceForm form) {
    if (fortran::is_comment_line(line, form, false)) {
        return true;
    }
    for (char c : line) {
        if (!is_blank_or_tab(c)) {
            return c == '$';
        }
    }
    return true;
}

bool is_directive_start(std::string_view line) {
    for (char c : line) {
        if (!is_blank_or_tab(c)) {
            return c == '#';
        }
    }
    return false;
}

bool ends_with_backslash(std::string_view line) {
    const std::size_t n = line.find_last_not_of(" \t");
    return n != npos && line[n] == '\\';
}

// The end (exclusive) of a Hollerith constant (nH followed by n characters)
// that begins at `at`, or npos when none begins there.  A Hollerith count
// follows "(", ",", "/", "*" or "=", as in FORMAT(4H A;B) or DATA X/2HAB/.
std::size_t hollerith_end(std::string_view text, std::size_t at) {
    if (at == 0 || !is_nonzero_digit(text[at]) || is_digit(text[at - 1])) {
        return npos;
    }
    std::size_t before = at;
    while (before > 0 && text[before - 1] == ' ') {
        --before;
    }
    if (before == 0 || std::string_view("(,/*=").find(text[before - 1]) == npos) {
        return npos;
    }
    std::size_t count = 0;
    std::size_t end = at;
    while (end < text.size() && is_digit(text[end]) && count < LOGICAL_LINE_LENGTH) {
        count = count * 10 + static_cast<std::size_t>(text[end] - '0');
        ++end;
    }
    if (end >= text.size() || (text[end] != 'H' && text[end] != 'h')) {
        return npos;
    }
    return std::min(text.size(), end + 1 + count);
}

// The first position from `from` of `wanted` that stands outside character
// constants and Hollerith fields, with the quote state carried in `quote`
// (left set when the text ends inside a string); npos when there is none.
std::size_t find_outside_text(std::string_view text, std::size_t from, char wanted, char& quote) {
    for (std::size_t pos = from; pos < text.size(); ++pos) {
        const char c = text[pos];
        if (quote != 0) {
            if (c == quote) {
                quote = 0;
            }
        } else if (is_quote(c)) {
            quote = c;
        } else if (c == wanted) {
            return pos;
        } else if (const std::size_t end = hollerith_end(text, pos); end != npos) {
            pos = end - 1;
        }
    }
    return npos;
}

// The end (exclusive) of a line's text before a "!" comment.
std::size_t text_end_before_comment(std::string_view line, std::size_t from, char& quote) {
    const std::size_t bang = find_outside_text(line, from, '!', quote);
    return bang == npos ? line.size() : trimmed_length(line.substr(0, bang));
}

// A fixed-form line as a compiler reads its columns: a TAB in the label field
// moves the next character to column 7 (to column 6 when it is a
// continuation digit), any other TAB is one blank, and columns after 72 are
// not read.  `raw_of` gets the raw index of each column.
std::string fixed_form_columns(std::string_view raw, std::vector<std::size_t>& raw_of) {
    const auto limit = static_cast<std::size_t>(FIXED_CODE_END);
    const std::string_view read = raw.substr(0, limit);
    if (read.find(TAB) == std::string_view::npos) {
        // Each column is the character of that index.
        raw_of.resize(read.size());
        std::iota(raw_of.begin(), raw_of.end(), std::size_t(0));
        return std::string(read);
    }
    std::string columns;
    raw_of.clear();
    for (std::size_t i = 0; i < raw.size() && columns.size() < limit; ++i) {
        if (raw[i] == TAB && columns.size() < static_cast<std::size_t>(FIXED_CONTINUATION_COLUMN)) {
            const bool digit_next = i + 1 < raw.size() && is_nonzero_digit(raw[i + 1]);
            const std::size_t stop =
                digit_next ? FIXED_CONTINUATION_COLUMN - 1 : FIXED_CONTINUATION_COLUMN;
            while (columns.size() < stop) {
                columns += ' ';
                raw_of.push_back(i);
            }
            continue;
        }
        columns += raw[i] == TAB ? ' ' : raw[i];
        raw_of.push_back(i);
    }
    return columns;
}

// The text from `at` begins with the word FUNCTION or SUBROUTINE, in any
// letter case.
bool begins_with_procedure_keyword(std::string_view text, std::size_t at) {
    for (std::string_view keyword :
         {std::string_view("FUNCTION"), std::string_view("SUBROUTINE")}) {
        if (text.size() - at < keyword.size()) {
            continue;
        }
        bool same = true;
        for (std::size_t i = 0; i < keyword.size() && same; ++i) {
            same = fortran::to_upper(text[at + i]) == keyword[i];
        }
        const std::size_t after = at + keyword.size();
        if (same && (after == text.size() || !fortran::is_name_char(text[after]))) {
            return true;
        }
    }
    return false;
}

} // namespace

StatementReader::StatementReader(SourceLines& source, ScratchFile& scratch, SplitLog& log,
                                 SourceForm form, const std::function<void(std::size_t)>* on_line)
    : source_(source), scratch_(scratch), log_(log), form_(form), on_line_(on_line) {}

ReadStatus StatementReader::take_line(std::string& raw) {
    if (!queue_.empty()) {
        Queued queued = std::move(queue_.front());
        queue_.pop_front();
        raw = std::move(queued.raw);
        if (queued.status == ReadStatus::ok) {
            ++lines_in_unit;
        }
        return queued.status;
    }
    const SourceLines::Read read = source_.next(raw);
    if (read == SourceLines::Read::end) {
        return ReadStatus::end;
    }
    if (read == SourceLines::Read::failed) {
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
    return ReadStatus::ok;
}

// Lines read ahead go back to be read again, in their order.
void StatementReader::give_back(std::vector<Queued>& lines) {
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
        if (it->status == ReadStatus::ok) {
            --lines_in_unit;
        }
        queue_.push_front(std::move(*it));
    }
    lines.clear();
}

bool StatementReader::write_line(std::string_view line) {
    return scratch_.write_line(line);
}

void StatementReader::append_free_form(HeldLine& held, std::string_view analysed, char& quote,
                                       bool& continues) {
    const std::size_t first = analysed.find_first_not_of(' ');
    const bool started_in_string = quote != 0;
    std::size_t end = text_end_before_comment(analysed, first, quote);
    continues = end > 0 && analysed[end - 1] == '&';
    if (continues) {
        end = trimmed_length(analysed.substr(0, end - 1));
    }
    const auto append = [this, &held](std::string_view text, std::size_t raw_start) {
        const std::size_t room =
            LOGICAL_LINE_LENGTH - std::min(logical_.size(), LOGICAL_LINE_LENGTH);
        text = text.substr(0, room);
        held.logical_begin = logical_.size();
        logical_.append(text);
        held.raw_of.resize(text.size());
        for (std::size_t i = 0; i < text.size(); ++i) {
            held.raw_of[i] = raw_start + i;
        }
    };
    // A continuation line joins the lines before it; the first line of a
    // statement joins nothing.
    const bool joined =
        std::count_if(held_.begin(), held_.end(), [](const HeldLine& h) { return h.code; }) > 1;
    if (end <= first) {
        // Nothing but an "&" on the line.
        logical_.append(logical_.size() < LOGICAL_LINE_LENGTH ? " " : "");
        held.logical_begin = logical_.size();
        return;
    }
    std::string text(analysed.substr(0, end));
    if (text[first] == '&') {
        // The leading "&" of a continuation line joins it to the line before.
        text[first] = ' ';
        if (joined && !started_in_string && logical_.size() < LOGICAL_LINE_LENGTH) {
            logical_ += ' ';
        }
    }
    append(text, 0);
}

void StatementReader::append_fixed_form(HeldLine& held, const std::string& raw, bool initial,
                                        char& quote) {
    std::vector<std::size_t> raw_of;
    std::string columns = fixed_form_columns(raw, raw_of);
    trim_trailing_blanks(columns);
    std::size_t from = 0;
    if (!initial) {
        from = std::min(columns.size(), static_cast<std::size_t>(FIXED_CONTINUATION_COLUMN));
    } else {
        from = std::min(columns.size(), columns.find_first_not_of(' '));
    }
    const bool started_in_string = quote != 0;
    const std::size_t end = text_end_before_comment(columns, from, quote);
    const std::size_t begin = initial ? 0 : from;
    // A continuation that begins with FUNCTION or SUBROUTINE after a word
    // (DOUBLE PRECISION / +FUNCTION F) is read with a blank between: blanks
    // do not count in fixed form, and the classifiers look for keywords set
    // off by blanks.  Anything else joins as it stands (a name split over
    // two lines stays one name).
    if (!initial && !started_in_string && begin < end && !logical_.empty() &&
        fortran::is_name_char(logical_.back()) && begins_with_procedure_keyword(columns, begin) &&
        logical_.size() < LOGICAL_LINE_LENGTH) {
        logical_ += ' ';
    }
    const std::size_t room = LOGICAL_LINE_LENGTH - std::min(logical_.size(), LOGICAL_LINE_LENGTH);
    const std::size_t length = std::min(end > begin ? end - begin : 0, room);
    held.logical_begin = logical_.size();
    logical_.append(columns, begin, length);
    held.raw_of.assign(raw_of.begin() + static_cast<std::ptrdiff_t>(begin),
                       raw_of.begin() + static_cast<std::ptrdiff_t>(begin + length));
}

ReadStatus StatementReader::read_logical_line() {
    // Lines of the last logical line that could not be written go first.
    if (!held_.empty() && !write_held(held_.size())) {
        log_.write(" Problem writing scratch file");
        return ReadStatus::scratch_write_failed;
    }
    logical_.clear();
    char quote = 0;
    bool started = false;
    std::vector<Queued> peeked; // fixed form: lines read past the statement
    bool directive_continues = preprocessor_.continues();
    std::string raw;
    for (;;) {
        const ReadStatus status = take_line(raw);
        if (status != ReadStatus::ok) {
            if (started && form_ == SourceForm::fixed) {
                peeked.push_back({std::string(), status});
                give_back(peeked);
                start_cutting();
                return ReadStatus::ok;
            }
            // The source ended inside a continued statement, or before one:
            // its lines are copied as they are.
            if (!write_held(held_.size())) {
                log_.write(" Problem writing scratch file");
                return ReadStatus::scratch_write_failed;
            }
            if (status == ReadStatus::read_failed) {
                log_.write(" Problem reading input");
            }
            return status;
        }

        // What kind of line it is, decided without taking it yet.
        LineKind kind = LineKind::code;
        const std::size_t width =
            raw.empty() ? 0
                        : measure_tab_width(std::string_view(raw).substr(
                                                0, std::min(raw.size(), PHYSICAL_LINE_LENGTH)),
                                            tab_mode);
        if (directive_continues || is_directive_start(raw)) {
            kind = LineKind::directive;
            directive_continues = ends_with_backslash(raw);
        } else if (width == 0 || is_comment_or_dollar_line(raw, form_)) {
            kind = LineKind::skipped;
        }

        if (kind != LineKind::code) {
            if (started && form_ == SourceForm::fixed) {
                peeked.push_back({raw, ReadStatus::ok});
                continue;
            }
            if (kind == LineKind::directive) {
                preprocessor_.take(raw, in_unit);
            }
            if (started) {
                held_.push_back(HeldLine{raw, {}, 0, false, 0, {}});
                continue;
            }
            if (!write_line(raw)) {
                std::vector<Queued> again{{raw, ReadStatus::ok}};
                give_back(again);
                log_.write(" Problem writing scratch file");
                return ReadStatus::scratch_write_failed;
            }
            continue;
        }

        if (form_ == SourceForm::fixed) {
            if (started) {
                if (!fortran::is_fixed_form_continuation_line(raw)) {
                    peeked.push_back({raw, ReadStatus::ok});
                    give_back(peeked);
                    start_cutting();
                    return ReadStatus::ok;
                }
                for (Queued& comment : peeked) {
                    preprocessor_.take(comment.raw, in_unit);
                    held_.push_back(HeldLine{std::move(comment.raw), {}, 0, false, 0, {}});
                }
                peeked.clear();
            }
            held_.push_back(HeldLine{raw, {}, 0, true, 0, {}});
            append_fixed_form(held_.back(), raw, !started, quote);
            started = true;
            continue;
        }

        // Free form: analysis sees the first 132 columns, every TAB a blank.
        std::string analysed = raw.substr(0, std::min(raw.size(), PHYSICAL_LINE_LENGTH));
        if (analysed.find(TAB) != std::string::npos) {
            fortran::tabs_to_blanks(analysed);
        } else {
            trim_trailing_blanks(analysed);
        }
        held_.push_back(HeldLine{raw, {}, 0, true, 0, {}});
        bool continues = false;
        append_free_form(held_.back(), analysed, quote, continues);
        started = true;
        if (!continues) {
            start_cutting();
            return ReadStatus::ok;
        }
    }
}

void StatementReader::start_cutting() {
    trim_trailing_blanks(logical_);
    cut_ = 0;
    const std::size_t leading = logical_.find_first_not_of(' ');
    statement_indent_ = leading == npos ? 0 : leading;

    // A part of a line that begins a unit goes on a line of its own, indented
    // as the line is; in fixed form it must start in the statement field,
    // never in the label or continuation columns.
    later_indent_.clear();
    for (const HeldLine& held : held_) {
        if (!held.code) {
            continue;
        }
        const std::size_t first = held.raw.find_first_not_of(" \t");
        const std::size_t text = first == npos ? held.raw.size() : first;
        later_indent_ = held.raw.substr(0, text);
        if (form_ == SourceForm::fixed) {
            const bool tab_led = later_indent_.find(TAB) != npos && text < held.raw.size() &&
                                 !is_digit(held.raw[text]);
            if (later_indent_.size() < FIXED_CONTINUATION_COLUMN && !tab_led) {
                later_indent_.assign(FIXED_CONTINUATION_COLUMN, ' ');
            }
        }
        break;
    }
}

ReadStatus StatementReader::next_statement(Statement& statement) {
    for (;;) {
        if (!line_in_use_) {
            const ReadStatus status = read_logical_line();
            if (status != ReadStatus::ok) {
                return status;
            }
            line_in_use_ = true;
        }
        const std::size_t length = logical_.size();
        const std::size_t start = cut_;
        char quote = 0;
        const std::size_t separator = find_outside_text(logical_, start, ';', quote);
        const std::size_t end = separator == npos ? length : separator;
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
            // A line of empty statements is written before the next line is read.
            continue;
        }
        statement.shares_line = !(start == 0 && end == length);
        statement.last_of_line = used_up;
        statement.separator = end;
        statement.text.assign(start > 0 ? statement_indent_ : 0, ' ');
        statement.text += text;
        return ReadStatus::ok;
    }
}

bool StatementReader::write_held(std::size_t count) {
    std::size_t written = 0;
    bool ok = true;
    for (; written < count && written < held_.size(); ++written) {
        const HeldLine& held = held_[written];
        std::string line = held.prefix;
        if (held.from < held.raw.size()) {
            line.append(held.raw, held.from, npos);
        }
        if (!write_line(line)) {
            ok = false;
            break;
        }
    }
    held_.erase(held_.begin(), held_.begin() + static_cast<std::ptrdiff_t>(written));
    return ok;
}

// Cuts the held lines after the statement that ends at `separator`: the part
// before goes to the scratch file, the rest stays held for the next unit.
bool StatementReader::cut_after(std::size_t separator) {
    std::size_t k = 0;
    for (; k < held_.size(); ++k) {
        const HeldLine& held = held_[k];
        if (held.code && separator >= held.logical_begin &&
            separator < held.logical_begin + held.raw_of.size()) {
            break;
        }
    }
    if (k == held_.size()) {
        return write_held(held_.size());
    }
    if (!write_held(k)) {
        return false;
    }
    HeldLine& held = held_.front();
    const std::size_t raw_cut = held.raw_of[separator - held.logical_begin];
    std::string part = held.prefix;
    part.append(held.raw, held.from, raw_cut - std::min(raw_cut, held.from));
    trim_trailing_blanks(part);
    if (!write_line(part)) {
        return false;
    }
    std::size_t rest = held.raw.find_first_not_of(" \t;", raw_cut + 1);
    if (rest != npos && held.raw[rest] == '&') {
        // Only the continuation mark is left: the next part begins on the
        // next line, whose own leading "&" no longer joins anything.
        rest = held.raw.find_first_not_of(" \t", rest + 1);
        for (std::size_t i = 1; i < held_.size(); ++i) {
            HeldLine& next = held_[i];
            if (!next.code) {
                continue;
            }
            const std::size_t first = next.raw.find_first_not_of(" \t", next.from);
            if (first != npos && next.raw[first] == '&') {
                next.from = first + 1;
                next.prefix = later_indent_;
            }
            break;
        }
    }
    if (rest == npos) {
        held_.erase(held_.begin());
    } else {
        held.from = rest;
        held.prefix = later_indent_;
    }
    return true;
}

bool StatementReader::emit_statement(const Statement& statement, bool ends_unit) {
    bool written = true;
    if (!statement.shares_line || statement.last_of_line) {
        written = write_held(held_.size());
    } else if (ends_unit) {
        written = cut_after(statement.separator);
    }
    if (!written) {
        log_.write(" Problem writing scratch file");
    }
    return written;
}

} // namespace vornel::split
