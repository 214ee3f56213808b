#include "split/statement_reader.h"

#include "fortran/characters.h"
#include "fortran/columns.h"
#include "fortran/statement_text.h"
#include "split/text_operations.h"

#include <algorithm>
#include <cstring>

namespace vornel::split {

using fortran::FIXED_CONTINUATION_COLUMN;
using fortran::is_digit;
using fortran::is_nonzero_digit;
using fortran::LOGICAL_LINE_LENGTH;
using fortran::PHYSICAL_LINE_LENGTH;
using fortran::PhysicalLine;
using fortran::PhysicalLineKind;
using fortran::TAB;
using fortran::trim_trailing_blanks;
using fortran::trimmed_length;

namespace {

constexpr std::size_t npos = std::string::npos;

// How the splitting engine reads a source: debug lines are code, a "#" after
// blanks begins a directive and a "$" a directive of older systems (read as
// a comment), the lines end as its source lines do.
fortran::ReaderSettings reader_settings(SourceForm form) {
    fortran::ReaderSettings settings;
    settings.form = form;
    settings.debug_lines_as_code = true;
    settings.lone_cr_ends_line = true;
    settings.cr_cr_lf_is_one_line_end = true;
    settings.indented_preprocessor_lines = true;
    settings.dollar_lines_as_comments = true;
    return settings;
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

// Whether a constant of the group is open before its character `at`: begun
// before it and not closed until it or later.
bool open_before(const fortran::LogicalLine& group, std::size_t at) {
    if (at == 0) {
        return false;
    }
    const fortran::ConstantSpan* span = group.constant_at(at - 1);
    return span != nullptr && (span->end > at || (span->end == at && at == group.text.size() &&
                                                  group.ends_in_constant));
}

// For each line of the group, the index in its text of the line's first
// character there (where its text would begin when it has none).
std::vector<std::size_t>& first_indexes(const fortran::LogicalLine& group,
                                        std::vector<std::size_t>& firsts) {
    firsts.clear();
    for (const PhysicalLine& line : group.lines) {
        firsts.push_back(group.origin.first_from_line(line.number));
    }
    return firsts;
}

} // namespace

StatementReader::StatementReader(SourceLines& source, ScratchFile& scratch, SplitLog& log,
                                 SourceForm form, const std::function<void(std::size_t)>* on_line,
                                 std::size_t window_bytes)
    : source_(source), scratch_(scratch), log_(log), form_(form), on_line_(on_line),
      window_(source, reader_settings(form), window_bytes) {}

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

fortran::LogicalLine* StatementReader::Groups::take_ahead() {
    if (ahead_ == 0) {
        return nullptr;
    }
    current_ = head_;
    head_ = (head_ + 1) % ring_.size();
    --ahead_;
    return &ring_[current_];
}

fortran::LogicalLine& StatementReader::Groups::free_entry() {
    const std::size_t at = tail();
    if (ring_.empty() || ahead_ == ring_.size() || at == current_) {
        // Every entry is in use: a new one goes in at the tail, after the
        // last line read ahead.
        ring_.insert(ring_.begin() + static_cast<std::ptrdiff_t>(at), fortran::LogicalLine{});
        if (head_ >= at && ahead_ > 0) {
            ++head_;
        }
        if (current_ != NONE && current_ >= at) {
            ++current_;
        }
    }
    return ring_[tail()];
}

void StatementReader::Groups::give_back() {
    head_ = current_;
    ++ahead_;
    current_ = NONE;
}

fortran::LogicalLine* StatementReader::next_group() {
    if (fortran::LogicalLine* group = groups_.take_ahead()) {
        return group;
    }
    fortran::LogicalLine& group = groups_.free_entry();
    if (!window_.next(group)) {
        return nullptr;
    }
    groups_.take_free();
    return &group;
}

// The first reading of a line: it counts as read, and the observer hears of it.
void StatementReader::note_read(const PhysicalLine& line) {
    if (line.number <= lines_noted_) {
        return;
    }
    lines_noted_ = line.number;
    source_.line_taken(line.line_end);
    if (on_line_ != nullptr) {
        (*on_line_)(source_.line_number());
    }
}

// Takes a line for the unit being read: it counts among its lines, and a TAB
// in it raises the unit's tab convention when `measure` says so (lines read
// ahead were measured then).
void StatementReader::take_raw(const PhysicalLine& line, Raw& raw, bool measure) {
    note_read(line);
    ++lines_in_unit;
    raw.text.assign(line.text);
    trim_trailing_blanks(raw.text);
    if (!raw.text.empty() && raw.text.back() == '\r') {
        raw.text.pop_back();
    }
    // The one look for a TAB this line gets: a line without one is never
    // searched for one again, nor widened.
    raw.holds_tab = std::memchr(raw.text.data(), TAB, raw.text.size()) != nullptr;
    if (measure && raw.holds_tab) {
        const std::string_view analysable =
            std::string_view(raw.text).substr(0, std::min(raw.text.size(), PHYSICAL_LINE_LENGTH));
        measure_tab_width(analysable, tab_mode);
    }
}

// After a fixed-form statement the lines up to the next statement line were
// read to see that none continues it: their TABs count for this unit too.
void StatementReader::measure_lines_read_ahead() {
    for (;;) {
        fortran::LogicalLine& group = groups_.free_entry();
        if (!window_.next(group)) {
            return;
        }
        groups_.add_ahead();
        const bool statement = group.is_statement;
        const PhysicalLine& line = group.lines.front();
        note_read(line);
        if (std::memchr(line.text.data(), TAB, line.text.size()) != nullptr) {
            Raw raw;
            take_raw(line, raw, true);
            --lines_in_unit; // read ahead: it counts when it is taken
        }
        if (statement) {
            return;
        }
    }
}

// Holds the line taken; its string changes places with a spent one.
StatementReader::HeldLine& StatementReader::hold(Raw& raw, bool code) {
    HeldLine& held = held_.add();
    held.raw.swap(raw.text);
    held.code = code;
    held.holds_tab = raw.holds_tab;
    return held;
}

// Appends characters of a line, `text_begin` the byte of the line the first
// of them stands at, with their constant marks: a byte from the line's code
// on is the source reader's character `first_index` + its distance from it.
void StatementReader::append_marked(std::string_view text, std::size_t text_begin,
                                    const PhysicalLine& line, const fortran::LogicalLine& group,
                                    std::size_t first_index) {
    logical_.append(text);
    if (group.constants.empty()) {
        in_constant_.append(text.size(), '\0');
        return;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        const std::size_t byte = text_begin + i;
        bool marked = false;
        if (byte >= line.code_begin && byte < line.code_end) {
            marked = group.in_constant(first_index + (byte - line.code_begin));
        }
        in_constant_.push_back(marked ? '\1' : '\0');
    }
}

void StatementReader::append_fixed_form(HeldLine& held, const PhysicalLine& line,
                                        const fortran::LogicalLine& group, std::size_t first_index,
                                        bool initial) {
    const std::string& raw = held.raw;
    // The line's columns as a compiler reads them, TABs read as blanks: the
    // label field and column 6 (a TAB there moves the next character to
    // column 7, or a continuation digit to column 6), then the statement
    // text the source reader found.
    const std::size_t code_end = std::min(line.code_end, raw.size());
    const std::size_t code_begin = std::min(line.code_begin, code_end);
    held.mapped = held.holds_tab && raw.find(TAB) < code_end;
    if (!held.mapped) {
        append_fixed_form_columns(held, line, group, first_index, initial,
                                  std::string_view(raw).substr(0, code_end), code_begin);
        return;
    }
    std::string& columns = columns_;
    std::vector<std::size_t>& raw_of = columns_raw_of_;
    columns.clear();
    raw_of.clear();
    const std::size_t tab = raw.substr(0, code_begin).find(TAB);
    if (tab != npos) {
        columns.assign(raw, 0, tab);
        for (std::size_t i = 0; i < tab; ++i) {
            raw_of.push_back(i);
        }
        const bool digit_next = tab + 1 < raw.size() && is_nonzero_digit(raw[tab + 1]);
        const std::size_t stop =
            digit_next ? FIXED_CONTINUATION_COLUMN - 1 : FIXED_CONTINUATION_COLUMN;
        while (columns.size() < stop) {
            columns += ' ';
            raw_of.push_back(tab);
        }
        for (std::size_t i = tab + 1; i < code_begin; ++i) {
            columns += raw[i];
            raw_of.push_back(i);
        }
    } else {
        columns.assign(raw, 0, code_begin);
        for (std::size_t i = 0; i < code_begin; ++i) {
            raw_of.push_back(i);
        }
    }
    const std::size_t statement_column = columns.size();
    for (std::size_t i = code_begin; i < code_end; ++i) {
        columns += raw[i] == TAB ? ' ' : raw[i];
        raw_of.push_back(i);
    }
    const std::size_t end = trimmed_length(columns);
    const std::size_t begin = initial ? 0 : std::min(statement_column, end);
    const bool started_in_string = open_before(group, first_index);
    // A continuation that begins with FUNCTION or SUBROUTINE after a word
    // (DOUBLE PRECISION / +FUNCTION F) is read with a blank between: blanks
    // do not count in fixed form, and the classifiers look for keywords set
    // off by blanks.  Anything else joins as it stands (a name split over
    // two lines stays one name).
    if (!initial && !started_in_string && begin < end && !logical_.empty() &&
        fortran::is_name_char(logical_.back()) && begins_with_procedure_keyword(columns, begin) &&
        logical_.size() < LOGICAL_LINE_LENGTH) {
        logical_ += ' ';
        in_constant_.push_back('\0');
    }
    const std::size_t room = LOGICAL_LINE_LENGTH - std::min(logical_.size(), LOGICAL_LINE_LENGTH);
    const std::size_t length = std::min(end > begin ? end - begin : 0, room);
    held.logical_begin = logical_.size();
    held.logical_length = length;
    for (std::size_t i = begin; i < begin + length; ++i) {
        logical_ += columns[i];
        const std::size_t byte = raw_of[i];
        const bool in_code = i >= statement_column && byte >= line.code_begin;
        in_constant_.push_back(
            in_code && group.in_constant(first_index + (byte - line.code_begin)) ? '\1' : '\0');
    }
    held.raw_of.assign(raw_of.begin() + static_cast<std::ptrdiff_t>(begin),
                       raw_of.begin() + static_cast<std::ptrdiff_t>(begin + length));
}

// A line without TAB up to its code's end: its columns are its bytes.
void StatementReader::append_fixed_form_columns(HeldLine& held, const PhysicalLine& line,
                                                const fortran::LogicalLine& group,
                                                std::size_t first_index, bool initial,
                                                std::string_view columns,
                                                std::size_t statement_column) {
    const std::size_t end = trimmed_length(columns);
    const std::size_t begin = initial ? 0 : std::min(statement_column, end);
    if (!initial && begin < end && !logical_.empty() && fortran::is_name_char(logical_.back()) &&
        logical_.size() < LOGICAL_LINE_LENGTH && begins_with_procedure_keyword(columns, begin) &&
        !open_before(group, first_index)) {
        logical_ += ' '; // as in append_fixed_form
        in_constant_.push_back('\0');
    }
    const std::size_t room = LOGICAL_LINE_LENGTH - std::min(logical_.size(), LOGICAL_LINE_LENGTH);
    const std::size_t length = std::min(end > begin ? end - begin : 0, room);
    held.logical_begin = logical_.size();
    held.logical_length = length;
    held.raw_offset = begin;
    append_marked(columns.substr(begin, length), begin, line, group, first_index);
}

void StatementReader::append_free_form(HeldLine& held, const PhysicalLine& line,
                                       const fortran::LogicalLine& group, std::size_t first_index,
                                       bool joined) {
    // Free form: the statement text is read in the first 132 columns, every
    // TAB a blank, from column 1; a leading "&" is read as a blank.
    std::string& analysed = columns_;
    analysed.assign(held.raw, 0, std::min(held.raw.size(), PHYSICAL_LINE_LENGTH));
    std::replace(analysed.begin(), analysed.end(), TAB, ' ');
    const std::size_t first = analysed.find_first_not_of(' ');
    const bool started_in_string = open_before(group, first_index);
    const std::size_t end = trimmed_length(
        std::string_view(analysed).substr(0, std::min(line.code_end, analysed.size())));
    if (first == npos || end <= first) {
        // Nothing but an "&" on the line.
        if (logical_.size() < LOGICAL_LINE_LENGTH) {
            logical_ += ' ';
            in_constant_.push_back('\0');
        }
        held.logical_begin = logical_.size();
        return;
    }
    std::string_view text = std::string_view(analysed).substr(0, end);
    // The leading "&" of a continuation line joins it to the line before.
    const bool leading_ampersand = text[first] == '&';
    if (leading_ampersand && joined && !started_in_string &&
        logical_.size() < LOGICAL_LINE_LENGTH) {
        logical_ += ' ';
        in_constant_.push_back('\0');
    }
    const std::size_t room = LOGICAL_LINE_LENGTH - std::min(logical_.size(), LOGICAL_LINE_LENGTH);
    text = text.substr(0, room);
    held.logical_begin = logical_.size();
    append_marked(text, 0, line, group, first_index);
    if (leading_ampersand && first < text.size()) {
        logical_[held.logical_begin + first] = ' ';
    }
    held.logical_length = text.size();
}

ReadStatus StatementReader::read_logical_line() {
    // Lines of the last logical line that could not be written go first.
    if (!held_.empty() && !write_held(held_.size())) {
        log_.write(" Problem writing scratch file");
        return ReadStatus::scratch_write_failed;
    }
    logical_.clear();
    in_constant_.clear();
    const bool fixed = form_ == SourceForm::fixed;
    for (;;) {
        fortran::LogicalLine* next = next_group();
        if (next == nullptr) {
            if (window_.failed()) {
                log_.write(" Problem reading input");
                return ReadStatus::read_failed;
            }
            return ReadStatus::end;
        }
        const fortran::LogicalLine& group = *next;
        if (!group.is_statement) {
            const PhysicalLine& line = group.lines.front();
            take_raw(line, raw_, true);
            if (line.kind == PhysicalLineKind::preprocessor) {
                preprocessor_.take(raw_.text, in_unit);
            }
            if (!scratch_.write_line(raw_.text, raw_.holds_tab)) {
                --lines_in_unit;
                groups_.give_back();
                log_.write(" Problem writing scratch file");
                return ReadStatus::scratch_write_failed;
            }
            continue;
        }
        const std::vector<std::size_t>& firsts = first_indexes(group, firsts_);
        bool initial = true;
        for (std::size_t i = 0; i < group.lines.size(); ++i) {
            const PhysicalLine& line = group.lines[i];
            take_raw(line, raw_, true);
            if (!line.is_code()) {
                if (line.kind == PhysicalLineKind::preprocessor) {
                    preprocessor_.take(raw_.text, in_unit);
                }
                hold(raw_, false);
                continue;
            }
            HeldLine& held = hold(raw_, true);
            if (fixed) {
                append_fixed_form(held, line, group, firsts[i], initial);
            } else {
                append_free_form(held, line, group, firsts[i], !initial);
            }
            initial = false;
        }
        if (group.continued_past_end) {
            // The source ended inside a continued statement: its lines are
            // copied as they are.
            if (!write_held(held_.size())) {
                log_.write(" Problem writing scratch file");
                return ReadStatus::scratch_write_failed;
            }
            return ReadStatus::end;
        }
        if (fixed) {
            measure_lines_read_ahead();
        }
        start_cutting();
        return ReadStatus::ok;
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
        std::size_t separator = logical_.find(';', start);
        while (separator != npos && in_constant_[separator] != 0) {
            separator = logical_.find(';', separator + 1);
        }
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
