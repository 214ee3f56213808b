/*
 * Turns Fortran source text, fixed or free form, into logical lines: a statement with its
 * continuation lines joined, or one line that is not code. For each, next() has take() cut
 * physical lines and classify() give their kinds, append_fixed() or append_free() picks the
 * columns that count, append_code() joins them and scan() records constants and statement breaks;
 * finish() closes what is still open. state_ carries an open constant from line to line. The text
 * may also come in pieces, and a statement that a piece cuts off is read again from resume_.
 */
#include "fortran/source_reader.h"

#include "fortran/characters.h"
#include "fortran/constants.h"
#include "fortran/line_kinds.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

namespace vornel::fortran {

namespace {

constexpr std::size_t LABEL_FIELD_WIDTH = FIXED_LABEL_FIELD_END;
constexpr std::size_t FIRST_STATEMENT_BYTE = FIXED_CONTINUATION_COLUMN; // without TAB
constexpr int LABEL_MODULUS = 100000; // a label has at most five digits

// The characters the scan of statement text stops at outside constants.
constexpr std::array<bool, 256> scan_stops() {
    std::array<bool, 256> stops{};
    for (const char c : {'\'', '"', '!', ';', '0', '1', '2', '3', '4', '5', '6', '7', '8', '9'}) {
        // The index goes through unsigned char: where char is signed, a byte from 0x80 up would
        // give a negative one.
        stops[static_cast<unsigned char>(c)] = true;
    }
    return stops;
}
constexpr std::array<bool, 256> SCAN_STOPS = scan_stops();

bool only_blanks_and_tabs(std::string_view text) {
    return std::all_of(text.begin(), text.end(), is_blank_or_tab);
}

// Blanks and TABs after the backslash do not matter. Empty or blank text gives npos, and so false.
bool ends_with_backslash(std::string_view text) {
    const std::size_t last = text.find_last_not_of(" \t");
    return last != std::string_view::npos && text[last] == '\\';
}

// Fixed form: "!$", "c$" or "*$" in columns 1-2 and a label field of blanks
// and digits after it (a TAB ends it): an OpenMP conditional line.  "!$omp"
// and the like are directives, comments here.
bool is_fixed_conditional_line(std::string_view text) {
    if (text.size() < 2 || text[1] != '$' ||
        std::string_view("!cC*").find(text[0]) == std::string_view::npos) {
        return false;
    }
    for (std::size_t i = 2; i < text.size() && i < FIRST_STATEMENT_BYTE; ++i) {
        if (text[i] == TAB) {
            return true;
        }
        // Column 6, the last byte checked, may hold any character, since a continuation mark
        // stands there: "!$   &x" is accepted, while "!$omp" fails at its "o".
        if (text[i] != ' ' && !is_digit(text[i]) && i + 1 < FIRST_STATEMENT_BYTE) {
            return false;
        }
    }
    return true;
}

// Free form: "!$" as the first characters other than blanks, followed by a
// blank, a TAB, an "&" or nothing.  The index after the sentinel, or
// NO_POSITION.
std::size_t free_conditional_end(std::string_view text, std::size_t first) {
    if (first + 1 >= text.size() || text[first] != '!' || text[first + 1] != '$') {
        return NO_POSITION;
    }
    const std::size_t after = first + 2;
    if (after < text.size() && !is_blank_or_tab(text[after]) && text[after] != '&') {
        return NO_POSITION;
    }
    return after;
}

// The label read from bytes [from, to) of a line, those before `blanked`
// read as blanks: the first digit starts it, blanks between digits do not
// count, anything else ends it; of more than five digits the last five count.
StatementLabel read_label(const PhysicalLine& line, std::size_t from, std::size_t to,
                          std::size_t blanked, bool blanks_inside) {
    StatementLabel label;
    std::size_t first = from;
    while (first < to && (first < blanked || line.text[first] == ' ')) {
        ++first;
    }
    if (first >= to || !is_digit(line.text[first])) {
        return label;
    }
    std::size_t last = first;
    int number = 0;
    for (std::size_t i = first; i < to; ++i) {
        const char c = line.text[i];
        if (is_digit(c)) {
            // The remainder keeps the last five digits and stops an overflow: for 1234567, 123456
            // becomes 23456, then 234567 becomes 34567.
            number = (number * 10 + (c - '0')) % LABEL_MODULUS;
            last = i;
        } else if (c != ' ' || !blanks_inside) {
            break;
        }
    }
    label.number = number;
    label.first = {line.number, first + 1};
    label.length = last - first + 1;
    return label;
}

// The bytes of a fixed-form line up to its last column (a TAB in columns 1-6
// ends the label field and moves the next character to column 7).
std::string_view fixed_columns_read(std::string_view text, int line_length) {
    // The statement field begins at byte 1 at the earliest (a TAB first), so
    // a line this short ends before its last column whatever it holds.
    if (line_length <= 0 ||
        text.size() + LABEL_FIELD_WIDTH <= static_cast<std::size_t>(line_length)) {
        return text;
    }
    std::size_t statement_begin = std::min(text.size(), FIRST_STATEMENT_BYTE);
    for (std::size_t i = 0; i < text.size() && i < FIRST_STATEMENT_BYTE; ++i) {
        if (text[i] == TAB) {
            // After a TAB a nonzero digit is the continuation mark, so the statement starts one
            // byte later. append_fixed() uses the same rule; the two must agree, or a line would
            // be classified by other columns than those joined.
            statement_begin = i + 1 < text.size() && is_nonzero_digit(text[i + 1]) ? i + 2 : i + 1;
            break;
        }
    }
    const auto field =
        static_cast<std::size_t>(std::max(line_length - FIXED_CONTINUATION_COLUMN, 0));
    // With 72 columns the field is 66 bytes: a TAB at byte 0 puts the statement at byte 1 and 67
    // bytes are kept; without a TAB it starts at byte 6 and 72 are kept.
    return text.substr(0, std::min(text.size(), statement_begin + field));
}

} // namespace

// A run stores only its beginning; it ends where the next one begins, or at size_. Empty runs are
// dropped, so no two share a beginning.
void OriginMap::append(std::size_t line, std::size_t column, std::size_t count) {
    if (count == 0) {
        return;
    }
    runs_.push_back({size_, line, column});
    size_ += count;
}

std::size_t OriginMap::first_from_line(std::size_t line) const {
    // The runs stand in line order.
    const auto run =
        std::lower_bound(runs_.begin(), runs_.end(), line,
                         [](const Run& run, std::size_t number) { return run.line < number; });
    return run == runs_.end() ? size_ : run->begin;
}

// The search starts at the second run, so the step back always lands on one; the map must not be
// empty. With runs beginning at 0 and 66, index 65 gives the first and 66 the second.
const OriginMap::Run& OriginMap::run_of(std::size_t at) const {
    const auto after =
        std::upper_bound(runs_.begin() + 1, runs_.end(), at,
                         [](std::size_t index, const Run& run) { return index < run.begin; });
    return *(after - 1);
}

// Finds the last constant that begins at or before `at`, then checks its end, which is exclusive:
// for a span from 4 to 9, index 8 is inside and 9 gives nullptr. The spans are in order because
// scan() records each as it closes, from left to right.
const ConstantSpan* LogicalLine::constant_at(std::size_t at) const {
    const auto after = std::upper_bound(
        constants.begin(), constants.end(), at,
        [](std::size_t index, const ConstantSpan& span) { return index < span.begin; });
    if (after == constants.begin()) {
        return nullptr;
    }
    const ConstantSpan& span = *(after - 1);
    return at < span.end ? &span : nullptr;
}

SourceReader::SourceReader(std::string_view text, ReaderSettings settings)
    : source_(text), settings_(settings), has_cr_(text.find('\r') != std::string_view::npos) {}

// Hands out the lines in ahead_ first, which keep the kind they were given when cut, then cuts a
// new one. When the text runs out, starved_ tells next() whether more is to come.
bool SourceReader::take(Taken& taken) {
    if (ahead_next_ < ahead_.size()) {
        taken = ahead_[ahead_next_++];
        return true;
    }
    if (pos_ >= source_.size()) {
        starved_ = goes_on_;
        return false;
    }
    taken.blanked = 0;
    // Saved before classify() changes it, so that a reading resumed at this line starts in the
    // same state.
    taken.preprocessor_before = preprocessor_continues_;
    PhysicalLine& line = taken.line;
    line = PhysicalLine{};
    line.number = ++line_number_;
    line.offset = base_ + pos_;
    // The line ends at the first LF, or at a CR that ends one.
    const char* const begin = source_.data();
    const std::size_t size = source_.size();
    std::size_t end = size;
    if (const void* lf = std::memchr(begin + pos_, '\n', size - pos_); lf != nullptr) {
        end = static_cast<std::size_t>(static_cast<const char*>(lf) - begin);
    }
    // A text without CR (most are) is not searched for one line by line.
    if (has_cr_) {
        for (const void* cr = std::memchr(begin + pos_, '\r', end - pos_); cr != nullptr;) {
            const auto at = static_cast<std::size_t>(static_cast<const char*>(cr) - begin);
            // A CR before anything but an LF or the end of the text stays in the line unless
            // lone_cr_ends_line is set.
            if (at + 1 == size || begin[at + 1] == '\n' || settings_.lone_cr_ends_line) {
                end = at;
                break;
            }
            cr = std::memchr(begin + at + 1, '\r', end - at - 1);
        }
    }
    line.text = source_.substr(pos_, end - pos_);
    std::size_t end_length = 0;
    if (end < size) {
        // For "A\r\r\n" with both settings on, the first CR ends the line and all three bytes are
        // consumed; taking only one would leave "\r\n" to be read as an empty line.
        if (begin[end] == '\r' && end + 1 < size && begin[end + 1] == '\n') {
            end_length = 2;
        } else if (begin[end] == '\r' && settings_.lone_cr_ends_line &&
                   settings_.cr_cr_lf_is_one_line_end && end + 2 < size && begin[end + 1] == '\r' &&
                   begin[end + 2] == '\n') {
            end_length = 3;
        } else {
            end_length = 1;
        }
    }
    line.line_end = source_.substr(end, end_length);
    pos_ = end + end_length;
    classify(taken);
    return true;
}

void SourceReader::classify(Taken& taken) {
    PhysicalLine& line = taken.line;
    const std::string_view text = line.text;
    // Fixed form needs the first character other than a blank only for
    // these settings.
    const bool wants_first_text = settings_.form == SourceForm::free ||
                                  settings_.indented_preprocessor_lines ||
                                  settings_.dollar_lines_as_comments;
    const std::size_t first_text =
        wants_first_text ? text.find_first_not_of(" \t") : std::string_view::npos;
    const bool indented_hash = settings_.indented_preprocessor_lines &&
                               first_text != std::string_view::npos && text[first_text] == '#';
    // This comes before every other test: a line after a final backslash is a preprocessor line
    // whatever it holds, and the first one without a backslash ends the run.
    if (preprocessor_continues_ || is_preprocessor_line(text) || indented_hash) {
        line.kind = PhysicalLineKind::preprocessor;
        preprocessor_continues_ = ends_with_backslash(text);
        return;
    }
    if (settings_.dollar_lines_as_comments && first_text != std::string_view::npos &&
        text[first_text] == '$') {
        line.kind = PhysicalLineKind::comment;
        return;
    }
    if (settings_.form == SourceForm::fixed) {
        // Only the columns up to the line length tell what the line is.
        std::string_view code = fixed_columns_read(text, settings_.fixed_line_length);
        std::string blanked_text;
        // The sentinel begins with a character that marks a comment in column 1, so it must be
        // tested before the comment check below.
        if (is_fixed_conditional_line(text)) {
            if (!settings_.conditional_lines_as_code) {
                line.kind = PhysicalLineKind::comment;
                return;
            }
            taken.blanked = 2;
        } else if (is_debug_line(text)) {
            if (!settings_.debug_lines_as_code) {
                line.kind = PhysicalLineKind::debug;
                return;
            }
            taken.blanked = 1;
        }
        // The prefix is blanked in a copy, used only to find the kind; line.text keeps the source
        // bytes. blanked_text is declared outside this block because `code` goes on pointing into
        // it.
        if (taken.blanked > 0) {
            blanked_text.assign(code);
            blanked_text.replace(0, std::min(taken.blanked, blanked_text.size()), taken.blanked,
                                 ' ');
            code = blanked_text;
        }
        if (is_fixed_form_comment_line(code, false)) {
            line.kind =
                only_blanks_and_tabs(code) ? PhysicalLineKind::blank : PhysicalLineKind::comment;
            return;
        }
        line.kind = is_fixed_form_continuation_line(code) ? PhysicalLineKind::continuation
                                                          : PhysicalLineKind::initial;
        return;
    }
    const std::size_t first = first_text;
    if (first == std::string_view::npos ||
        (settings_.free_line_length > 0 &&
         first >= static_cast<std::size_t>(settings_.free_line_length))) {
        line.kind = PhysicalLineKind::blank;
        return;
    }
    // A sentinel with only blanks after it is a comment even where conditional lines are code, so
    // it leaves a continuation in progress untouched.
    if (text[first] == '!') {
        const std::size_t after = free_conditional_end(text, first);
        if (after == NO_POSITION || !settings_.conditional_lines_as_code ||
            only_blanks_and_tabs(text.substr(after))) {
            line.kind = PhysicalLineKind::comment;
            return;
        }
        taken.blanked = after;
    }
    // append_code() set free_continues_ for the code line before, so each free-form line must be
    // joined before the next is taken. Fixed form can read ahead because a line's own columns
    // decide.
    line.kind = free_continues_ ? PhysicalLineKind::continuation : PhysicalLineKind::initial;
}

// Scans logical.text from state_.scanned to its end or to a "!" outside constants, whose index it
// returns. It works on a copy of state_, stored back only when `record` is set, so append_code()
// can look for a comment first and then scan the trimmed text from the same place. An open quote
// or the rest of a Hollerith count stays in the state for text appended later.
std::size_t SourceReader::scan(LogicalLine& logical, bool record, bool hold_last_quote) {
    ScanState state = state_;
    const std::string_view text = logical.text;
    std::size_t comment = NO_POSITION;
    std::size_t i = state.scanned;
    while (i < text.size()) {
        // Hollerith characters are counted, not examined, so quotes, "!" and ";" among them mean
        // nothing: "5HA!B;C" is one constant from 0 to 7.
        if (state.hollerith_left > 0) {
            const std::size_t step = std::min(state.hollerith_left, text.size() - i);
            state.hollerith_left -= step;
            i += step;
            if (state.hollerith_left == 0 && record) {
                logical.constants.push_back({state.open_begin, i, ConstantKind::hollerith});
            }
            continue;
        }
        if (state.quote != 0) {
            const std::size_t close = text.find(state.quote, i);
            if (close == std::string_view::npos) {
                i = text.size();
                break;
            }
            // The constant stays open with `scanned` on this quote. If "'it'" ends the line and
            // the next adds "'s'", the scan resumes at index 3, takes 3 and 4 as a doubled quote
            // and closes at 6, giving one constant instead of two.
            if (close + 1 == text.size() && hold_last_quote) {
                i = close; // the next line's text may double it
                break;
            }
            i = close + 1;
            if (i < text.size() && text[i] == state.quote) {
                ++i; // a doubled quote stands for one
                continue;
            }
            state.quote = 0;
            if (record) {
                logical.constants.push_back({state.open_begin, i, ConstantKind::character});
            }
            continue;
        }
        // Only quotes, "!", ";" and digits change anything.
        while (i < text.size() && !SCAN_STOPS[static_cast<unsigned char>(text[i])]) {
            ++i;
        }
        if (i == text.size()) {
            break;
        }
        const char c = text[i];
        if (is_quote(c)) {
            state.quote = c;
            state.open_begin = i;
        } else if (c == '!') {
            comment = i;
            break;
        } else if (c == ';') {
            if (record) {
                logical.statements.push_back({state.statement_begin, i});
            }
            state.statement_begin = i + 1;
        } else {
            // Only digits followed by an H can be a Hollerith count.
            std::size_t after = i + 1;
            while (after < text.size() && is_digit(text[after])) {
                ++after;
            }
            // Fixed form allows blanks between the count and its H. This is only a quick filter;
            // hollerith_marker() decides.
            while (settings_.form == SourceForm::fixed && after < text.size() &&
                   is_blank_or_tab(text[after])) {
                ++after;
            }
            std::size_t count = 0;
            const std::size_t h =
                after < text.size() && to_upper(text[after]) == 'H'
                    ? hollerith_marker(text, state.statement_begin, i, settings_.form, count)
                    : NO_POSITION;
            if (h != NO_POSITION) {
                state.open_begin = i;
                state.hollerith_left = count;
                i = h;
            } else {
                // The digits after the first begin no constant.
                while (i + 1 < text.size() && is_digit(text[i + 1])) {
                    ++i;
                }
            }
        }
        ++i;
    }
    if (record) {
        state.scanned = i;
        state_ = state;
    }
    return comment;
}

// Joins bytes [from, to) of the line, less a comment or a final "&", and returns where the code
// ends in the line. The bytes are appended whole at first, because only a scan that goes on from
// the earlier lines' state can tell a comment from a "!" inside a constant; then the text is cut
// back and scanned for the record.
std::size_t SourceReader::append_code(LogicalLine& logical, PhysicalLine& line, std::size_t from,
                                      std::size_t to, bool runs_on) {
    const std::size_t start = logical.text.size();
    logical.text.append(line.text.substr(from, to - from));
    // Only a "!" can begin a comment: without one the scan looks for none.
    const std::size_t comment =
        line.text.substr(from, to - from).find('!') == std::string_view::npos
            ? NO_POSITION
            : scan(logical, false);
    std::size_t end = to;
    if (comment != NO_POSITION) {
        // `comment` is an index in the joined text, `end` one in this line: with start 20 and from
        // 6, a "!" found at 30 is byte 16 of the line.
        end = from + (comment - start);
        line.comment_begin = end;
    }
    if (settings_.form == SourceForm::free) {
        std::size_t last = end;
        while (last > from && is_blank_or_tab(line.text[last - 1])) {
            --last;
        }
        free_continues_ = last > from && line.text[last - 1] == '&';
        if (free_continues_) {
            // Blanks before the "&" stay, as they may belong to a constant that goes on.
            end = last - 1;
        }
    }
    logical.text.resize(start + (end - from));
    // The run covers the text as cut, so the map stays as long as logical.text.
    logical.origin.append(line.number, from + 1, end - from);
    // In free form a line that a "&" continues runs on after its text.
    // A "!" comment ends a fixed-form line's text before its last column.
    scan(logical, true,
         settings_.form == SourceForm::free ? free_continues_ : runs_on && comment == NO_POSITION);
    line.code_begin = from;
    line.code_end = end;
    return end;
}

// Joins the statement field of one fixed-form line. The continuation mark is left out, as
// classify() has already used it, and a label is read from an initial line only.
void SourceReader::append_fixed(LogicalLine& logical, Taken& taken, bool initial) {
    PhysicalLine& line = taken.line;
    const std::string_view text = line.text;
    // The label field ends at column 5 or at a TAB in columns 1-6.
    std::size_t label_end = std::min(text.size(), LABEL_FIELD_WIDTH);
    std::size_t statement_begin = std::min(text.size(), FIRST_STATEMENT_BYTE);
    for (std::size_t i = taken.blanked; i < text.size() && i < FIRST_STATEMENT_BYTE; ++i) {
        if (text[i] == TAB) {
            label_end = i;
            statement_begin = i + 1 < text.size() && is_nonzero_digit(text[i + 1]) ? i + 2 : i + 1;
            break;
        }
    }
    std::size_t statement_end = text.size();
    if (settings_.fixed_line_length > 0) {
        const auto field = static_cast<std::size_t>(
            std::max(settings_.fixed_line_length - FIXED_CONTINUATION_COLUMN, 0));
        if (text.size() - statement_begin > field) {
            statement_end = statement_begin + field;
            line.ignored_begin = statement_end;
        }
    }
    if (initial) {
        logical.label = read_label(line, 0, label_end, taken.blanked, true);
    }
    // True when the text reaches the last column or there is no limit. Only then can a quote at
    // its end pair with one that starts the next line; after a shorter line, padding blanks stand
    // between them.
    const bool runs_on = settings_.fixed_line_length <= 0 ||
                         statement_end - statement_begin ==
                             static_cast<std::size_t>(std::max(
                                 settings_.fixed_line_length - FIXED_CONTINUATION_COLUMN, 0));
    const std::size_t end = append_code(logical, line, statement_begin, statement_end, runs_on);
    if (settings_.fixed_line_length > 0 && (state_.quote != 0 || state_.hollerith_left > 0)) {
        // A constant goes on past the line's end: a compiler reads the line
        // padded with blanks to its last column.
        const std::size_t used = FIRST_STATEMENT_BYTE + (end - statement_begin);
        const auto last = static_cast<std::size_t>(settings_.fixed_line_length);
        if (used < last) {
            logical.text.append(last - used, ' ');
            logical.origin.append(line.number, 0, last - used);
            scan(logical, true);
        }
    }
}

void SourceReader::append_free(LogicalLine& logical, Taken& taken, bool initial) {
    PhysicalLine& line = taken.line;
    const std::string_view text = line.text;
    std::size_t limit = text.size();
    if (settings_.free_line_length > 0 &&
        text.size() > static_cast<std::size_t>(settings_.free_line_length)) {
        limit = static_cast<std::size_t>(settings_.free_line_length);
        line.ignored_begin = limit;
    }
    std::size_t begin = std::min(taken.blanked, limit);
    const std::size_t first = std::min(limit, text.find_first_not_of(" \t", begin));
    if (initial) {
        begin = first;
        std::size_t digits = first;
        while (digits < limit && is_digit(text[digits])) {
            ++digits;
        }
        // Digits are a label only when a blank, a TAB or the end follows: "10 x = 1" gives label
        // 10 and code from index 2, "10x" gives no label.
        if (digits > first && (digits == limit || is_blank_or_tab(text[digits]))) {
            logical.label = read_label(line, first, digits, 0, false);
            begin = digits;
        }
    }
    // After a leading "&" the text joins directly: "'ab&" and "  &cd'" give "'abcd'". A
    // continuation line without one keeps its leading blanks.
    if (first < limit && text[first] == '&' && (!initial || begin == first)) {
        begin = first + 1; // a leading "&" continues the line before
    }
    append_code(logical, line, begin, limit, false);
}

// Completes the records once no further line can join. A constant still open is recorded up to the
// end of the text, and the last statement, which no ";" ended, is added.
void SourceReader::finish(LogicalLine& logical) {
    const std::size_t size = logical.text.size();
    if (state_.quote != 0 && state_.scanned < size) {
        scan(logical, true); // a quote held for a continuation that did not come
    }
    if (state_.quote != 0 || state_.hollerith_left > 0) {
        logical.constants.push_back(
            {state_.open_begin, size,
             state_.quote != 0 ? ConstantKind::character : ConstantKind::hollerith});
        logical.ends_in_constant = true;
    }
    logical.statements.push_back({state_.statement_begin, size});
    const std::string_view text = logical.text;
    // Blank spans go: "a;;b" leaves 0 to 1 and 3 to 4, and a line with only a label leaves none.
    logical.statements.erase(std::remove_if(logical.statements.begin(), logical.statements.end(),
                                            [text](const StatementSpan& span) {
                                                return only_blanks_and_tabs(
                                                    text.substr(span.begin, span.end - span.begin));
                                            }),
                             logical.statements.end());
}

// `text` must begin at the byte resume_ stood for, and `offset` is that byte's place in the whole
// source. A piece with more to follow has to end at a line end, since take() treats whatever is
// left at its end as a full line.
void SourceReader::read_piece(std::string_view text, std::size_t offset, bool goes_on) {
    // The reading went back to resume_ (or has just begun there).
    source_ = text;
    has_cr_ = text.find('\r') != std::string_view::npos;
    base_ = offset;
    goes_on_ = goes_on;
    starved_ = false;
    pos_ = 0;
    line_number_ = resume_.line_number;
    preprocessor_continues_ = resume_.preprocessor_continues;
    resume_.pos = 0;
}

// Returns to the first line of a statement that ran out of text. Lines read ahead are dropped
// because they will be cut again, and free_continues_ is cleared, or that first line would be
// classified as a continuation.
void SourceReader::go_back() {
    pos_ = resume_.pos;
    line_number_ = resume_.line_number;
    preprocessor_continues_ = resume_.preprocessor_continues;
    ahead_.clear();
    ahead_next_ = 0;
    between_.clear();
    free_continues_ = false;
    state_ = {};
}

// Fills `logical` with the next logical line. False means the end of the text or, while goes_on_
// is set, a statement that needs more of it; `logical` may then hold a partial statement and must
// not be used.
bool SourceReader::next(LogicalLine& logical) {
    if (goes_on_) {
        if (ahead_next_ == ahead_.size()) {
            resume_ = {pos_, line_number_, preprocessor_continues_};
        } else {
            // pos_ is already past the lines in ahead_, so the place to resume comes from the
            // first one not yet handed out. Its number is lowered by one because take() adds one
            // before use.
            const Taken& first = ahead_[ahead_next_];
            resume_ = {first.line.offset - base_, first.line.number - 1, first.preprocessor_before};
        }
    }
    logical.lines.clear();
    logical.is_statement = false;
    logical.text.clear();
    logical.origin.clear();
    logical.constants.clear();
    logical.statements.clear();
    logical.label = {};
    logical.ends_in_constant = false;
    logical.continued_past_end = false;
    Taken taken;
    if (!take(taken)) {
        return false;
    }
    if (!taken.line.is_code()) {
        logical.lines.push_back(taken.line);
        return true;
    }
    logical.is_statement = true;
    state_ = {};
    const bool fixed = settings_.form == SourceForm::fixed;
    if (fixed) {
        append_fixed(logical, taken, true);
    } else {
        append_free(logical, taken, true);
    }
    logical.lines.push_back(taken.line);
    if (fixed) {
        // Comment lines may stand between a line and its continuation; those
        // after the statement's last line are not its own.
        std::vector<Taken>& between = between_;
        between.clear();
        // Only the next initial line or the end of the text ends a fixed-form statement, so this
        // reads past it. Lines in `between` join the statement when a continuation follows;
        // otherwise they go back through ahead_, with the initial line last.
        while (take(taken)) {
            if (!taken.line.is_code()) {
                between.push_back(std::move(taken));
                continue;
            }
            if (taken.line.kind != PhysicalLineKind::continuation) {
                between.push_back(std::move(taken));
                break;
            }
            for (Taken& comment : between) {
                logical.lines.push_back(comment.line);
            }
            between.clear();
            append_fixed(logical, taken, false);
            logical.lines.push_back(taken.line);
        }
        // Every line given back before has been taken again by now.
        std::swap(ahead_, between);
        ahead_next_ = 0;
    } else {
        // Lines that are not code are kept with the statement and do not end the continuation,
        // since only append_free() leads to a change of free_continues_ here.
        while (free_continues_ && take(taken)) {
            if (taken.line.is_code()) {
                append_free(logical, taken, false);
            }
            logical.lines.push_back(taken.line);
        }
        // Still set only if the text ran out after a "&". It is then cleared so that the next
        // statement begins with an initial line.
        logical.continued_past_end = free_continues_;
        free_continues_ = false;
    }
    // In fixed form this happens to the last statement of each piece that has more to follow,
    // because its end shows only in the text after it.
    if (starved_) {
        go_back();
        return false;
    }
    finish(logical);
    return true;
}

std::vector<LogicalLine> read_logical_lines(std::string_view text, const ReaderSettings& settings) {
    std::vector<LogicalLine> lines;
    SourceReader reader(text, settings);
    LogicalLine line;
    while (reader.next(line)) {
        lines.push_back(std::move(line));
        line = LogicalLine{};
    }
    return lines;
}

// The column counts from 1, and 0 means no sentinel. The kind is not checked, so a plain comment
// line would give a column too: pass code lines only.
std::size_t free_conditional_sentinel_column(const PhysicalLine& line) {
    // A free-form code line that begins with "!" is a conditional line.
    const std::string_view text = line.text;
    const std::size_t first = text.find_first_not_of(" \t");
    return first != std::string_view::npos && text[first] == '!' ? first + 1 : 0;
}

bool holds_conditional_lines(std::string_view text, ReaderSettings settings) {
    // `settings` is a copy, so conditional lines can be read as code here even if the caller
    // treats them as comments.
    settings.conditional_lines_as_code = true;
    SourceReader reader(text, settings);
    LogicalLine line;
    while (reader.next(line)) {
        for (const PhysicalLine& physical : line.lines) {
            if (conditional_sentinel_column(physical, settings.form) != 0) {
                return true;
            }
        }
    }
    return false;
}

} // namespace vornel::fortran
