#include "split/statement_reader.h"

#include "fortran/characters.h"
#include "fortran/columns.h"
#include "fortran/line_kinds.h"
#include "fortran/statement_text.h"
#include "split/text_operations.h"

#include <algorithm>
#include <cstring>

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

// A line the reader never takes for a statement: a comment line of the form,
// or a "$" line (a compiler directive of older systems).  Debug lines are
// code to the splitting engine.
// `first`: the index of the line's first character other than a blank or a
// TAB (npos when none).
bool is_comment_or_dollar_line(std::string_view line, std::size_t first, SourceForm form) {
    return fortran::is_comment_line(line, form, false) || first == npos || line[first] == '$';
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

// Whether the text holds any of the three characters.
bool holds_any_of(std::string_view text, char a, char b, char c) {
    for (const char wanted : {a, b, c}) {
        if (std::memchr(text.data(), wanted, text.size()) != nullptr) {
            return true;
        }
    }
    return false;
}

// First index from `from` on of a character other than a blank or ";"; npos
// when there is none.
std::size_t skip_blanks_and_semicolons(std::string_view text, std::size_t from) {
    for (std::size_t i = from; i < text.size(); ++i) {
        if (text[i] != ' ' && text[i] != ';') {
            return i;
        }
    }
    return npos;
}

// The first position from `from` of `wanted` that stands outside character
// constants and Hollerith fields, with the quote state carried in `quote`
// (left set when the text ends inside a string); npos when there is none.
std::size_t find_outside_text(std::string_view text, std::size_t from, char wanted, char& quote) {
    if (from >= text.size() || !holds_any_of(text.substr(from), '\'', '"', wanted)) {
        // Nothing there opens or closes a string or is wanted: a Hollerith
        // field would only be stepped over.
        return npos;
    }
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
// not read.  A line without TAB there is its own columns; for any other the
// columns are made in `columns`, and `raw_of` gets the raw index of each.
std::string_view fixed_form_columns(std::string_view raw, bool holds_tab, std::string& columns,
                                    std::vector<std::size_t>& raw_of, bool& mapped) {
    const auto limit = static_cast<std::size_t>(FIXED_CODE_END);
    const std::string_view read = raw.substr(0, limit);
    mapped = holds_tab && read.find(TAB) != std::string_view::npos;
    if (!mapped) {
        return read;
    }
    columns.clear();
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

StatementReader::HeldLine& StatementReader::HeldLines::add() {
    if (size_ == lines_.size()) {
        lines_.emplace_back();
    }
    HeldLine& held = lines_[size_++];
    held.prefix.clear();
    held.from = 0;
    held.code = false;
    held.holds_tab = false;
    held.logical_begin = 0;
    held.logical_length = 0;
    held.mapped = false;
    held.raw_offset = 0;
    return held;
}

void StatementReader::HeldLines::drop_front(std::size_t count) {
    count = std::min(count, size_);
    if (count < size_) {
        // The dropped entries go behind the kept ones, to be reused.
        std::rotate(lines_.begin(), lines_.begin() + static_cast<std::ptrdiff_t>(count),
                    lines_.begin() + static_cast<std::ptrdiff_t>(size_));
    }
    size_ -= count;
}

StatementReader::Taken& StatementReader::take_line(bool reuse) {
    if (next_taken_ < taken_count_) {
        Taken& again = taken_[next_taken_++];
        if (again.status == ReadStatus::ok) {
            ++lines_in_unit;
        }
        return again;
    }
    if (reuse) {
        taken_count_ = next_taken_ = 0;
    }
    if (taken_count_ == taken_.size()) {
        taken_.emplace_back();
    }
    Taken& line = taken_[taken_count_++];
    next_taken_ = taken_count_;
    std::string& raw = line.raw;
    const SourceLines::Read read = source_.next(raw);
    if (read == SourceLines::Read::end) {
        line.status = ReadStatus::end;
        return line;
    }
    if (read == SourceLines::Read::failed) {
        line.status = ReadStatus::read_failed;
        return line;
    }
    line.status = ReadStatus::ok;
    line.kind_known = false;
    ++lines_in_unit;
    if (on_line_ != nullptr) {
        (*on_line_)(source_.line_number());
    }
    trim_trailing_blanks(raw);
    if (!raw.empty() && raw.back() == '\r') {
        raw.pop_back();
    }
    // The one look for a TAB this line gets: a line without one is never
    // searched for one again, nor widened.
    line.holds_tab = std::memchr(raw.data(), TAB, raw.size()) != nullptr;
    line.first_text = skip_blanks_and_tabs(raw, 0);
    return line;
}

// The lines last taken go back to be taken again, in their order.
void StatementReader::give_back(std::size_t count) {
    for (std::size_t i = next_taken_ - count; i < next_taken_; ++i) {
        if (taken_[i].status == ReadStatus::ok) {
            --lines_in_unit;
        }
    }
    next_taken_ -= count;
}

// Holds the line taken; its string changes places with a spent one.
StatementReader::HeldLine& StatementReader::hold(Taken& line, bool code) {
    HeldLine& held = held_.add();
    held.raw.swap(line.raw);
    held.code = code;
    held.holds_tab = line.holds_tab;
    return held;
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
    std::string_view text = analysed.substr(0, end);
    // The leading "&" of a continuation line joins it to the line before.
    const bool leading_ampersand = text[first] == '&';
    if (leading_ampersand && joined && !started_in_string &&
        logical_.size() < LOGICAL_LINE_LENGTH) {
        logical_ += ' ';
    }
    const std::size_t room = LOGICAL_LINE_LENGTH - std::min(logical_.size(), LOGICAL_LINE_LENGTH);
    text = text.substr(0, room);
    held.logical_begin = logical_.size();
    logical_.append(text);
    if (leading_ampersand && first < text.size()) {
        logical_[held.logical_begin + first] = ' ';
    }
    held.logical_length = text.size();
}

void StatementReader::append_fixed_form(HeldLine& held, bool initial, char& quote) {
    bool mapped = false;
    std::string_view columns =
        fixed_form_columns(held.raw, held.holds_tab, columns_, columns_raw_of_, mapped);
    columns = columns.substr(0, trimmed_length(columns));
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
    held.logical_length = length;
    logical_.append(columns.substr(begin, length));
    held.mapped = mapped;
    if (mapped) {
        held.raw_of.assign(columns_raw_of_.begin() + static_cast<std::ptrdiff_t>(begin),
                           columns_raw_of_.begin() + static_cast<std::ptrdiff_t>(begin + length));
    } else {
        held.raw_offset = begin;
    }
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
    std::size_t peeked = 0; // fixed form: lines read past the statement, the last taken
    bool directive_continues = preprocessor_.continues();
    for (;;) {
        Taken& line = take_line(peeked == 0);
        const ReadStatus status = line.status;
        if (status != ReadStatus::ok) {
            if (started && form_ == SourceForm::fixed) {
                give_back(peeked + 1);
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
        const std::string& raw = line.raw;

        // What kind of line it is, decided without taking it yet.
        const std::string_view analysable =
            std::string_view(raw).substr(0, std::min(raw.size(), PHYSICAL_LINE_LENGTH));
        LineKind kind = LineKind::code;
        if (line.kind_known && line.kind_after_directive == directive_continues) {
            // A line read ahead and given back keeps the kind found then.
            kind = line.kind;
        } else {
            std::size_t width = 0;
            if (line.holds_tab) {
                width = measure_tab_width(analysable, tab_mode);
            } else {
                // Without TAB the width only tells whether anything but blanks is there.
                width = line.first_text < analysable.size() ? 1 : 0;
            }
            if (directive_continues || (line.first_text != npos && raw[line.first_text] == '#')) {
                kind = LineKind::directive;
            } else if (width == 0 || is_comment_or_dollar_line(raw, line.first_text, form_)) {
                kind = LineKind::skipped;
            }
            // A line with a TAB is measured again each time: the measure
            // raises the tab convention of the unit that takes it.
            line.kind_known = !line.holds_tab;
            line.kind_after_directive = directive_continues;
            line.kind = kind;
        }
        if (kind == LineKind::directive) {
            directive_continues = ends_with_backslash(raw);
        }

        if (kind != LineKind::code) {
            if (started && form_ == SourceForm::fixed) {
                ++peeked;
                continue;
            }
            if (kind == LineKind::directive) {
                preprocessor_.take(raw, in_unit);
            }
            if (started) {
                hold(line, false);
                continue;
            }
            if (!scratch_.write_line(raw, line.holds_tab)) {
                give_back(1);
                log_.write(" Problem writing scratch file");
                return ReadStatus::scratch_write_failed;
            }
            continue;
        }

        if (form_ == SourceForm::fixed) {
            if (started) {
                if (!fortran::is_fixed_form_continuation_line(raw)) {
                    give_back(peeked + 1);
                    start_cutting();
                    return ReadStatus::ok;
                }
                // The comment lines read ahead are this statement's.
                for (std::size_t i = next_taken_ - 1 - peeked; i < next_taken_ - 1; ++i) {
                    preprocessor_.take(taken_[i].raw, in_unit);
                    hold(taken_[i], false);
                }
                peeked = 0;
            }
            append_fixed_form(hold(line, true), !started, quote);
            started = true;
            continue;
        }

        // Free form: analysis sees the first 132 columns, every TAB a blank.
        HeldLine& held = hold(line, true);
        std::string_view analysed = std::string_view(held.raw).substr(0, analysable.size());
        if (held.holds_tab && analysed.find(TAB) != std::string_view::npos) {
            analysed_.assign(analysed);
            fortran::tabs_to_blanks(analysed_);
            analysed = analysed_;
        } else {
            analysed = analysed.substr(0, trimmed_length(analysed));
        }
        bool continues = false;
        append_free_form(held, analysed, quote, continues);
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

    later_indent_known_ = false;
}

// A part of a line that begins a unit goes on a line of its own, indented as
// the first code line of the logical line is; in fixed form it must start in
// the statement field, never in the label or continuation columns.
void StatementReader::find_later_indent() {
    later_indent_.clear();
    for (const HeldLine& held : held_) {
        if (!held.code) {
            continue;
        }
        const std::size_t first = skip_blanks_and_tabs(held.raw, 0);
        const std::size_t text = first == npos ? held.raw.size() : first;
        later_indent_.assign(held.raw, 0, text);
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
        const std::size_t separator = logical_.find(';', start) == npos
                                          ? npos
                                          : find_outside_text(logical_, start, ';', quote);
        const std::size_t end = separator == npos ? length : separator;
        // Empty statements between separators are stepped over here, so that
        // the last statement of a line is known when it is delivered.
        const std::size_t next =
            end < length ? skip_blanks_and_semicolons(logical_, end + 1) : npos;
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
        const std::string_view rest = held.from < held.raw.size()
                                          ? std::string_view(held.raw).substr(held.from)
                                          : std::string_view();
        if (!scratch_.write_line(held.prefix, rest, held.holds_tab || !held.prefix.empty())) {
            ok = false;
            break;
        }
    }
    held_.drop_front(written);
    return ok;
}

// Cuts the held lines after the statement that ends at `separator`: the part
// before goes to the scratch file, the rest stays held for the next unit.
bool StatementReader::cut_after(std::size_t separator) {
    if (!later_indent_known_) {
        // Worked out from the held lines before any of them is written.
        find_later_indent();
        later_indent_known_ = true;
    }
    std::size_t k = 0;
    for (; k < held_.size(); ++k) {
        const HeldLine& held = held_[k];
        if (held.code && separator >= held.logical_begin &&
            separator < held.logical_begin + held.logical_length) {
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
    const std::size_t raw_cut = held.raw_index(separator - held.logical_begin);
    std::string part = held.prefix;
    part.append(held.raw, held.from, raw_cut - std::min(raw_cut, held.from));
    trim_trailing_blanks(part);
    if (!scratch_.write_line(part)) {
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
        held_.drop_front(1);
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
