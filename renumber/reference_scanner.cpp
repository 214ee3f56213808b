#include "renumber/reference_scanner.h"

#include "renumber/statement_constants.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace vornel::renumber {

namespace {

bool is_letter_code(char c) {
    return static_cast<unsigned char>(c) > 64;
}

// A blank or a TAB separates words in statement text, in either form.
bool is_white(char c) {
    return c == BLANK || c == TAB;
}

bool is_name_char(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || is_digit(c) || c == '_';
}

// Follows character constants: true when c opens, closes or lies inside one
// (a doubled quote closes the constant and opens it again).
bool within_text(char c, char& quote) {
    if (quote != 0) {
        if (c == quote) {
            quote = 0;
        }
        return true;
    }
    if (is_quote(c)) {
        quote = c;
        return true;
    }
    return false;
}

// A "=" that assigns, not one of "==", "/=", "<=", ">=" or "=>".
bool assigns(const WorkingLine& line, int column) {
    const char before = line.at(column - 1);
    const char after = line.at(column + 1);
    return before != '=' && before != '/' && before != '<' && before != '>' && after != '=' &&
           after != '>';
}

// True when `text` is the beginning of a keyword (and not yet all of one
// followed by its next character).
bool begins_a_keyword(std::string_view text) {
    if (text.empty()) {
        return true;
    }
    for (const Keyword& keyword : KEYWORDS) {
        // The first letters differ for most keywords; they are compared first.
        if (keyword.text[0] == text[0] && keyword.text.size() >= text.size() &&
            keyword.text.compare(0, text.size(), text) == 0) {
            return true;
        }
    }
    return false;
}

// True when `text` holds a digit, tested eight characters at a time.  A
// character c is a digit exactly when c ^ '0' is below 10 (the XOR maps '0'
// to '9' onto 0 to 9 and nothing else there).  For a word w of such values,
// (w - 0x0A..0A) & ~w & 0x80..80 is nonzero exactly when some byte is below
// 10.  A borrow into the next byte starts only at a byte below 10, so the
// lowest such byte takes none, goes below zero and has its high bit set,
// which ~w keeps (its own high bit is clear).  Without such a byte nothing
// borrows: a byte from 10 to 127 keeps its high bit clear, and ~w clears it
// for a byte of 128 or more.
bool holds_a_digit(std::string_view text) {
    constexpr std::uint64_t ones = 0x0101010101010101u;
    size_t at = 0;
    for (; at + sizeof(std::uint64_t) <= text.size(); at += sizeof(std::uint64_t)) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + at, sizeof word);
        const std::uint64_t values = word ^ (ones * '0');
        if (((values - ones * 10) & ~values & (ones * 0x80)) != 0) {
            return true;
        }
    }
    for (; at < text.size(); ++at) {
        if (is_digit(text[at])) {
            return true;
        }
    }
    return false;
}

// For each capital letter, the second letters of the keywords it begins, one
// bit each ('A' the lowest).  Every keyword begins with two letters.
struct SecondLetters {
    unsigned int of[26] = {};
};
constexpr SecondLetters second_letters() {
    SecondLetters table;
    for (const Keyword& keyword : KEYWORDS) {
        table.of[keyword.text[0] - 'A'] |= 1u << (keyword.text[1] - 'A');
    }
    return table;
}
constexpr SecondLetters SECOND_LETTERS = second_letters();

// True when some keyword begins with a and b (capitals or other characters).
bool two_letters_begin_a_keyword(char a, char b) {
    return a >= 'A' && a <= 'Z' && b >= 'A' && b <= 'Z' &&
           (SECOND_LETTERS.of[a - 'A'] & (1u << (b - 'A'))) != 0;
}

} // namespace

ReferenceScanner::ReferenceScanner(LineEditor& editor, bool fixed_form)
    : editor_(editor), fixed_form_(fixed_form) {}

void ReferenceScanner::reset() {
    follow_ = Follow::none;
    keyword_prefix_.clear();
    paren_depth_ = 0;
    arith_label_count_ = 1;
    call_depth_ = 0;
    call_item_fresh_ = false;
    call_argument_start_ = false;
    call_hollerith_left_ = 0;
    list_depth_ = 0;
    list_item_ = 0;
    item_name_.clear();
    item_equals_ = false;
    item_decided_ = false;
    shape_depth_ = 0;
    statement_rewritten_ = false;
    is_do_ = false;
    do_undecided_ = false;
    open_quote_ = 0;
    end_ = 0;
    next_statement_ = 0;
    line_stopped_ = false;
    put_off_ = false;
    replaying_ = false;
}

void ReferenceScanner::find_statement_end(int from) {
    const WorkingLine& line = current_line();
    const int code_length = current_code_length();
    end_ = code_length;
    next_statement_ = 0;
    // The columns after the line's end are blanks, which end nothing.
    const int first = std::max(from, 1);
    const int text_end = std::min(code_length, line.size());
    const std::string_view text = line.text_from(first);
    char quote = 0;
    bool stopped = false;
    // Outside a constant only a quote, "!" or ";" does anything here, and the
    // scan begins outside one: it may begin at the first of them.
    const size_t count = static_cast<size_t>(std::max(text_end - first + 1, 0));
    const size_t special = find_first_of_few(text.substr(0, count), "'\"!;");
    const int from_special =
        special == std::string_view::npos ? text_end + 1 : first + static_cast<int>(special);
    for (int column = from_special; column <= text_end; ++column) {
        const char c = text[static_cast<size_t>(column - first)];
        if (within_text(c, quote)) {
            continue;
        }
        if (c == '!' || c == ';') {
            end_ = column - 1;
            if (c == ';') {
                next_statement_ = column + 1;
            }
            stopped = true;
            break;
        }
    }
    // A constant still open at the end of the line goes on in the next one.
    open_quote_ = stopped ? 0 : quote;
    if (!fixed_form_ && next_statement_ == 0) {
        int last = end_;
        while (last >= from && is_white(line.at(last))) {
            --last;
        }
        if (last >= from && line.at(last) == '&') {
            end_ = last - 1; // the continuation mark is not statement text
        }
    }
}

int ReferenceScanner::first_non_white(int from, int to) const {
    const WorkingLine& line = current_line();
    for (int column = from; column <= to; ++column) {
        if (!is_white(line.at(column))) {
            return column;
        }
    }
    return -1;
}

LabelNumber ReferenceScanner::label_in(int from, int to) const {
    const WorkingLine& line = current_line();
    for (int column = from; column <= to; ++column) {
        if (is_digit(line.at(column))) {
            return read_label_number(line, column, to);
        }
    }
    return {};
}

ReferenceScanner::Shape ReferenceScanner::shape_of(int from, int to) {
    const WorkingLine& line = current_line();
    Shape shape;
    // Columns before 1 and after the line's end are blanks, which change
    // nothing here.
    const int first = std::max(from, 1);
    const int last = std::min(to, line.size());
    if (last < first) {
        return shape;
    }
    const size_t count = static_cast<size_t>(last - first + 1);
    std::string_view text = line.stored_run_from(first);
    if (text.size() < count) {
        text = line.text_from(first); // held in two pieces: made one
    }
    text = text.substr(0, count);
    // A character constant is passed over to its closing quote at once (a
    // doubled quote closes it and opens it again, as within_text has it), and
    // only "(", ")", "=" and "," outside constants count.
    for (size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        switch (c) {
        case '\'':
        case '"': {
            const size_t close = text.find(c, at + 1);
            if (close == std::string_view::npos) {
                return shape; // the rest of the line is text
            }
            at = close;
            break;
        }
        case '(':
            ++shape_depth_;
            break;
        case ')':
            shape_depth_ = std::max(0, shape_depth_ - 1);
            break;
        case '=':
            if (shape_depth_ == 0 && shape.assignment < 0 &&
                assigns(line, first + static_cast<int>(at))) {
                shape.assignment = first + static_cast<int>(at);
            }
            break;
        case ',':
            if (shape_depth_ == 0) {
                shape.comma = true;
                shape.comma_after = shape.assignment >= 0;
            }
            break;
        default:
            break;
        }
    }
    return shape;
}

RewriteFailure ReferenceScanner::rewrite(const LabelNumber& label, int& resume, int& delta) {
    const RewriteResult result = editor_.rewrite_label(label.first_digit, label.span_end,
                                                       label.number, PlacementMode::in_place);
    delta = result.delta;
    end_ += delta;
    if (next_statement_ > 0) {
        next_statement_ += delta;
    }
    resume = label.span_end + delta + 1;
    statement_rewritten_ = true;
    if (result.undefined) {
        follow_ = Follow::none;
    }
    return result.failure;
}

void ReferenceScanner::conversion_doubt() {
    editor_.mark_conversion_doubt(true);
    follow_ = Follow::none;
    line_stopped_ = true;
}

// A statement without any digit is not scanned when it comes, only when a
// continuation line follows it.  Why that gives what scanning it at once gives:
//  - Its scan rewrites nothing and raises no doubt.  Every rewrite takes a
//    label number whose first digit lies between p and the code's end (the
//    ranges searched begin at p or after it and end at end_, which is at most
//    the code length), and a doubt on a statement's first line needs a digit
//    right after DO, PRINT, READ, TYPE, ACCEPT or ASSIGN.  So the line, the
//    output and the log are what they would be, and so is the scan's result:
//    none, with line_stopped_ false.
//  - Its scan reads nothing that an earlier line left: find_statement_end sets
//    end_, next_statement_ and open_quote_, scan_one sets follow_,
//    keyword_prefix_, paren_depth_, shape_depth_, statement_rewritten_, is_do_
//    and do_undecided_, and the rest is set before it is read (the control-list
//    state in dispatch, call_depth_, the fresh item, the argument start and the
//    Hollerith count where the argument list opens, arith_label_count_ where
//    the labels of an arithmetic IF begin).
//    So scanning it later, from a copy of the line as it stood, sets the same
//    state.
//  - That state is only read by a continuation line, which scans the put-off
//    line first.  An initial line that begins with "!" leaves the state alone
//    and the put-off line waiting.  Any other initial line drops it: its own
//    scan (at once or when it is put off in turn) writes every member that
//    the put-off scan would, before anything reads it, with one
//    exception: call_item_fresh_ and call_argument_start_ stay as they were
//    when a rewrite in an argument list fails.  A statement that may open an
//    argument list (a "(" and an "L" of CALL) is therefore scanned at once.
bool ReferenceScanner::may_put_off(int p) const {
    const std::string_view text = current_line().text_from(p);
    const size_t count = static_cast<size_t>(std::max(current_code_length() - p + 1, 0));
    const std::string_view statement = text.substr(0, count);
    if (holds_a_digit(statement)) {
        return false;
    }
    return statement.find('(') == std::string_view::npos ||
           find_first_of_few(statement, "Ll") == std::string_view::npos;
}

void ReferenceScanner::scan_put_off_line() {
    if (!put_off_) {
        return;
    }
    put_off_ = false;
    replaying_ = true;
    scan_statements(put_off_from_); // rewrites nothing (see may_put_off)
    replaying_ = false;
}

RewriteFailure ReferenceScanner::scan_statement(int p) {
    line_stopped_ = false;
    // A fixed-form line whose first character is "!" is a comment line, also
    // when it is indented: the statement being followed goes on after it.
    const int first = first_non_white(p, current_code_length());
    if (first > 0 && current_line().at(first) == '!') {
        return RewriteFailure::none; // a line put off still waits
    }
    put_off_ = false; // what its scan would set, this one sets
    if (may_put_off(p)) {
        put_off_line_.assign(current_line().text());
        put_off_code_length_ = current_code_length();
        put_off_from_ = p;
        put_off_ = true;
        return RewriteFailure::none;
    }
    return scan_statements(p);
}

RewriteFailure ReferenceScanner::scan_statements(int p) {
    int start = p;
    for (;;) {
        find_statement_end(start);
        const RewriteFailure failure = scan_one(start);
        if (failure != RewriteFailure::none || line_stopped_ || next_statement_ == 0) {
            return failure;
        }
        start = next_statement_;
    }
}

RewriteFailure ReferenceScanner::scan_one(int p) {
    follow_ = Follow::none;
    keyword_prefix_.clear();
    paren_depth_ = 0;
    shape_depth_ = 0;
    statement_rewritten_ = false;
    is_do_ = false;
    do_undecided_ = false;
    const WorkingLine& line = current_line();
    while (p <= end_ && is_white(line.at(p))) {
        ++p;
    }
    // A construct name before the statement ("outer: do 10 i = 1, n").  It
    // needs a ":" up to the statement's end, which most statements lack.
    if (p <= end_ && is_name_char(line.at(p)) && !is_digit(line.at(p)) &&
        line.find(':', p, end_) > 0) {
        int column = p;
        while (column <= end_ &&
               (is_name_char(line.at(column)) || (fixed_form_ && is_white(line.at(column))))) {
            ++column;
        }
        while (column <= end_ && is_white(line.at(column))) {
            ++column;
        }
        // The ":" must be statement text: after the code of a fixed-form line
        // stand columns 73 on, which are no part of it.
        if (column <= end_ && line.at(column) == ':' && line.at(column + 1) != ':') {
            p = column + 1;
            while (p <= end_ && is_white(line.at(p))) {
                ++p;
            }
        }
    }
    if (p > end_ || KEYWORD_INITIALS.find(to_upper(line.at(p))) == std::string_view::npos) {
        return RewriteFailure::none;
    }
    // Every keyword has two letters or more, so a statement whose first two
    // characters (blanks and TABs left out) begin none is no keyword
    // statement, and none of it is left for the next line: dispatch would
    // match no keyword, find that the line does not end inside one, and
    // return with the state as scan_one set it (no prefix of an earlier line
    // comes in here).
    const int second = first_non_white(p + 1, end_);
    if (second > 0 &&
        !two_letters_begin_a_keyword(to_upper(line.at(p)), to_upper(line.at(second)))) {
        return RewriteFailure::none;
    }
    return dispatch(p);
}

RewriteFailure ReferenceScanner::dispatch(int p) {
    const WorkingLine& line = current_line();
    // The keyword's characters: those of earlier lines, then this line's,
    // blanks and TABs squeezed out, letters in capitals.
    // Held in fixed arrays: this runs for every statement line, and the
    // prefix of an earlier line is always shorter than the buffer.
    char letters[KEYWORD_BUFFER_SIZE];
    int columns[KEYWORD_BUFFER_SIZE] = {};
    size_t taken = std::min(keyword_prefix_.size(), static_cast<size_t>(KEYWORD_BUFFER_SIZE));
    keyword_prefix_.copy(letters, taken);
    // Columns after the line's end are blanks, which give no letter; columns
    // stored in one piece are read from there.
    const int last = std::min(end_, line.size());
    const std::string_view run = line.stored_run_from(p);
    const bool in_run = p >= 1 && last >= p && static_cast<size_t>(last - p) < run.size();
    for (int column = p; column <= last && taken < KEYWORD_BUFFER_SIZE; ++column) {
        const char c = in_run ? run[static_cast<size_t>(column - p)] : line.at(column);
        if (!is_white(c)) {
            letters[taken] = to_upper(c);
            columns[taken] = column;
            ++taken;
        }
    }
    const size_t from_earlier = keyword_prefix_.size();
    keyword_prefix_.clear();
    std::fill(letters + taken, letters + KEYWORD_BUFFER_SIZE, BLANK);
    const std::string_view buffer(letters, KEYWORD_BUFFER_SIZE);
    const Keyword* keyword = nullptr;
    for (const Keyword& candidate : KEYWORDS) {
        // The first letters differ for most keywords; they are compared first.
        if (candidate.text[0] == buffer[0] &&
            buffer.substr(0, candidate.text.size()) == candidate.text) {
            keyword = &candidate;
            break;
        }
    }
    const size_t m = keyword != nullptr ? keyword->text.size() : 0;
    // The line ends inside the keyword, or right after it: what decides the
    // statement comes on the next line, when that continues it.
    const bool ends_early =
        taken < KEYWORD_BUFFER_SIZE &&
        (keyword != nullptr ? taken <= m : begins_a_keyword(buffer.substr(0, taken)));
    if (ends_early) {
        keyword_prefix_ = buffer.substr(0, taken);
        follow_ = Follow::keyword;
        return RewriteFailure::none;
    }
    if (keyword == nullptr) {
        return RewriteFailure::none;
    }
    // The column after the keyword, and the column of its "(" (0 when the
    // keyword ended on an earlier line).
    const int cur = m > from_earlier ? columns[m - 1] + 1 : p;
    const int open = m > from_earlier && keyword->text.back() == '(' ? columns[m - 1] : 0;
    const char next = buffer[m];
    if (keyword->kind == KeywordKind::if_condition) {
        follow_ = Follow::if_condition;
        if (open == 0) {
            paren_depth_ = 1;
            return condition_scan(cur);
        }
        return condition_scan(open);
    }
    // An assignment is no keyword statement: GOTOS(10) = 7, PRINT10 = 5, and
    // DO10I = 1.5, which is a DO only when a top-level comma follows the "=".
    const Shape shape = shape_of(p, end_);
    is_do_ = keyword->kind == KeywordKind::label_before_equals;
    if (shape.assignment >= 0 && !(is_do_ && shape.comma_after)) {
        do_undecided_ = is_do_ && is_digit(next);
        follow_ = do_undecided_ ? Follow::shape : Follow::none;
        return RewriteFailure::none;
    }
    follow_ = Follow::shape;
    switch (keyword->kind) {
    case KeywordKind::control_list: {
        list_depth_ = 1;
        list_item_ = 0;
        item_name_.clear();
        item_equals_ = false;
        item_decided_ = false;
        follow_ = Follow::control_list;
        return control_list(open == 0 ? cur : open + 1);
    }
    case KeywordKind::label_before_equals:
        return do_statement(cur, next, shape);
    case KeywordKind::go_to:
        return go_to_statement(cur, next);
    case KeywordKind::label_before_t:
        return label_before(cur, next, 'T');
    case KeywordKind::label_before_comma:
        return label_before(cur, next, ',');
    case KeywordKind::call_arguments:
        return call_arguments(cur, false);
    case KeywordKind::if_condition:
        break;
    }
    return RewriteFailure::none;
}

RewriteFailure ReferenceScanner::single_label(int from, int to) {
    const LabelNumber label = label_in(from, to);
    if (!label) {
        conversion_doubt();
        return RewriteFailure::none;
    }
    int resume = 0;
    int delta = 0;
    return rewrite(label, resume, delta);
}

RewriteFailure ReferenceScanner::do_statement(int cur, char next, const Shape& shape) {
    if (!is_digit(next)) {
        return RewriteFailure::none; // DO WHILE, DO I = 1, N, DO CONCURRENT
    }
    if (shape.assignment >= 0) {
        return single_label(cur, shape.assignment); // DO 10 I = 1, N
    }
    // DO 10, DO 10 WHILE (...), or a loop control that follows on the next
    // line; should that turn out to be an assignment (DO 10 I / = 1.5), the
    // continuation raises a doubt.
    return single_label(cur, end_);
}

RewriteFailure ReferenceScanner::label_before(int cur, char next, char range_end) {
    if (!is_digit(next)) {
        return RewriteFailure::none; // PRINT *, X; READ FMT, X
    }
    int to = find_char(1, current_line(), cur, end_, range_end);
    if (to < 0) {
        to = end_;
    }
    const LabelNumber label = label_in(cur, to);
    if (label) {
        // Only the label stands before the comma: PRINT 1_'(I3)', 5 has a
        // character format with a kind, PRINT 2.IP.8 a format expression.
        const int after = first_non_white(label.span_end + 1, end_);
        if (after > 0 && to_upper(current_line().at(after)) != range_end) {
            return RewriteFailure::none;
        }
    }
    return single_label(cur, to);
}

namespace {

// Position of the first quote or apostrophe from `from` to `to`, or -1.
int first_quote(const WorkingLine& line, int from, int to) {
    for (int column = from; column <= to; ++column) {
        if (is_quote(line.at(column))) {
            return column;
        }
    }
    return -1;
}

} // namespace

RewriteFailure ReferenceScanner::go_to_statement(int cur, char next) {
    if (is_digit(next)) {
        // An unconditional GO TO names one label; digits after it are not
        // read as labels, wherever the line breaks.
        follow_ = Follow::shape; // nothing of it is left for the next line
        const LabelNumber label = label_in(cur, end_);
        if (!label) {
            return RewriteFailure::none;
        }
        int resume = cur;
        int delta = 0;
        return rewrite(label, resume, delta);
    }
    const WorkingLine& line = current_line();
    const int open = find_char(1, line, cur, end_, '(');
    if (open < 0 || first_quote(line, cur, open) >= 0) {
        // An assigned GO TO whose list may follow on the next line, or no GO
        // TO at all.
        follow_ =
            open < 0 && first_quote(line, cur, end_) < 0 ? Follow::go_to_await_list : Follow::none;
        return RewriteFailure::none;
    }
    return go_to_list(open);
}

RewriteFailure ReferenceScanner::go_to_list(int from) {
    const int close = find_char(1, current_line(), from, end_, ')');
    follow_ = Follow::go_to_list;
    const RewriteFailure failure = go_to_labels(from, close < 0 ? end_ : close);
    if (close >= 0 && follow_ != Follow::none) {
        follow_ = Follow::shape; // the list is complete on this line
    }
    return failure;
}

RewriteFailure ReferenceScanner::go_to_labels(int from, int to) {
    // A list of labels holds no character constant; digits after a quote are
    // text, never labels.
    const int quote = first_quote(current_line(), from, to);
    if (quote >= 0) {
        to = quote - 1;
    }
    for (;;) {
        const LabelNumber label = label_in(from, to);
        if (!label) {
            return RewriteFailure::none;
        }
        int delta = 0;
        const RewriteFailure failure = rewrite(label, from, delta);
        if (failure != RewriteFailure::none) {
            return failure;
        }
        to += delta;
    }
}

RewriteFailure ReferenceScanner::condition_scan(int from) {
    const WorkingLine& line = current_line();
    char quote = 0;
    for (int column = from; column <= end_; ++column) {
        const char c = line.at(column);
        if (within_text(c, quote)) {
            continue;
        }
        if (c == '(') {
            ++paren_depth_;
        } else if (c == ')') {
            if (--paren_depth_ == 0) {
                return after_condition(column);
            }
        }
    }
    return RewriteFailure::none; // the condition goes on in the next line
}

RewriteFailure ReferenceScanner::after_condition(int q) {
    const int next = first_non_white(q + 1, end_);
    if (next < 0) {
        follow_ = Follow::after_if;
        return RewriteFailure::none;
    }
    const char c = current_line().at(next);
    if (is_letter_code(c)) {
        return scan_one(next);
    }
    if (is_digit(c)) {
        arith_label_count_ = 1;
        follow_ = Follow::arithmetic_if;
        return arithmetic_if_labels(next);
    }
    follow_ = Follow::none;
    return RewriteFailure::none;
}

RewriteFailure ReferenceScanner::arithmetic_if_labels(int from) {
    while (arith_label_count_ <= 3) {
        const LabelNumber label = label_in(from, end_);
        if (!label) {
            return RewriteFailure::none; // the labels go on in the next line
        }
        int delta = 0;
        const RewriteFailure failure = rewrite(label, from, delta);
        if (failure != RewriteFailure::none) {
            return failure;
        }
        ++arith_label_count_;
    }
    if (follow_ != Follow::none) {
        follow_ = Follow::shape;
    }
    return RewriteFailure::none;
}

RewriteFailure ReferenceScanner::control_list(int from) {
    // The items of the list at its own parenthesis level, followed from line
    // to line; character constants (doubled quotes included) are stepped over.
    const WorkingLine& line = current_line();
    char quote = 0;
    int item_from = from;
    for (int column = from; column <= end_; ++column) {
        const char c = line.at(column);
        if (within_text(c, quote)) {
            continue;
        }
        const bool closes = c == ')' && list_depth_ == 1;
        if (c == '(') {
            ++list_depth_;
        } else if (c == ')' && !closes) {
            --list_depth_;
        } else if (closes || (list_depth_ == 1 && c == ',')) {
            int delta = 0;
            const RewriteFailure failure = control_item(item_from, column - 1, true, delta);
            if (failure != RewriteFailure::none) {
                return failure;
            }
            column += delta;
            if (closes) {
                list_depth_ = 0;
                if (follow_ != Follow::none) {
                    follow_ = Follow::shape;
                    shape_depth_ = 0;
                    shape_of(column + 1, end_);
                }
                return RewriteFailure::none;
            }
            ++list_item_;
            item_name_.clear();
            item_equals_ = false;
            item_decided_ = false;
            item_from = column + 1;
        } else if (list_depth_ == 1 && c == '=' && !item_equals_ && assigns(line, column)) {
            for (int name = item_from; name < column; ++name) {
                if (!is_white(line.at(name))) {
                    item_name_ += to_upper(line.at(name));
                }
            }
            item_equals_ = true;
            item_from = column + 1;
        }
    }
    // The list goes on in the next line.
    int delta = 0;
    return control_item(item_from, end_, false, delta);
}

RewriteFailure ReferenceScanner::control_item(int from, int to, bool complete, int& delta) {
    delta = 0;
    const WorkingLine& line = current_line();
    if (!item_equals_ && !complete) {
        // The item's name may end on the next line, before its "=".
        for (int name = from; name <= to; ++name) {
            if (!is_white(line.at(name))) {
                item_name_ += to_upper(line.at(name));
            }
        }
    }
    if (item_decided_) {
        return RewriteFailure::none;
    }
    // The format of READ (5, 100) and the labels of ERR=, END=, EOR=, FMT=.
    const bool label_item = item_equals_ ? item_name_ == "ERR" || item_name_ == "END" ||
                                               item_name_ == "EOR" || item_name_ == "FMT"
                                         : list_item_ == 1;
    if (!label_item) {
        return RewriteFailure::none;
    }
    const int value = first_non_white(from, to);
    if (value < 0) {
        return RewriteFailure::none; // the value is on the next line
    }
    if (!item_equals_ && !complete && !is_digit(line.at(value))) {
        return RewriteFailure::none; // a name, which a "=" may still follow
    }
    item_decided_ = true;
    if (!is_digit(line.at(value))) {
        return RewriteFailure::none;
    }
    const LabelNumber label = read_label_number(line, value, to);
    // Only a number stands in the item: 1_'(I3)' is a character format.
    if (!label || first_non_white(label.span_end + 1, to) > 0) {
        return RewriteFailure::none;
    }
    int resume = 0;
    return rewrite(label, resume, delta);
}

RewriteFailure ReferenceScanner::alternate_return(int from, int to, int& delta) {
    delta = 0;
    const WorkingLine& line = current_line();
    const int mark = first_non_white(from, to);
    if (mark < 0 || (line.at(mark) != '*' && line.at(mark) != '&')) {
        return RewriteFailure::none;
    }
    const int digits = first_non_white(mark + 1, to);
    if (digits < 0 || !is_digit(line.at(digits))) {
        return RewriteFailure::none;
    }
    for (int column = digits; column <= to; ++column) {
        if (!is_digit(line.at(column)) && !is_white(line.at(column))) {
            return RewriteFailure::none; // *10 + 1 is no label
        }
    }
    const LabelNumber label = read_label_number(line, digits, to);
    if (!label) {
        return RewriteFailure::none;
    }
    int resume = 0;
    return rewrite(label, resume, delta);
}

// The last column of a Hollerith argument whose count begins at `column`
// (12HERROR, *20 AT), or 0 when none begins there.
int ReferenceScanner::hollerith_argument_end(int column) {
    ConstantSpan span;
    return hollerith_at(current_line(), column, end_, span) ? hollerith_text_end(span.last) : 0;
}

// The last column on this line of Hollerith characters that end at `last`.
// On a fixed-form line they run to the last statement column, which the
// compiler pads with blanks; those it still counts are left to the next line.
int ReferenceScanner::hollerith_text_end(int last) {
    if (last <= end_) {
        return last;
    }
    // Past a ";" or "!" the line holds no more of it (that character was
    // taken as the statement's end); free-form lines are not padded.
    if (fixed_form_ && next_statement_ == 0 && !replaying_ && end_ == current_code_length()) {
        // Without a line limit nothing is padded: the rest goes on after the
        // line's end, where the edits have moved it.
        const int padded_end = editor_.code_end() == UNLIMITED_COLUMN
                                   ? current_line().size()
                                   : editor_.code_end() + std::max(editor_.growth(), 0);
        call_hollerith_left_ = std::max(last - padded_end, 0);
    }
    return end_;
}

RewriteFailure ReferenceScanner::call_arguments(int from, bool continued) {
    const WorkingLine& line = current_line();
    int item_from = from;
    bool fresh = call_item_fresh_;
    bool argument_start = call_argument_start_;
    int column = item_from;
    if (!continued) {
        const int open = find_char(1, line, from, end_, '(');
        if (open < 0) {
            // CALL SUB, whose argument list may begin on the next line.
            follow_ = Follow::call_await_list;
            return RewriteFailure::none;
        }
        call_depth_ = 1;
        item_from = open + 1;
        column = item_from;
        fresh = true;
        argument_start = true;
        call_hollerith_left_ = 0;
    } else if (call_hollerith_left_ > 0) {
        // The rest of a Hollerith argument of the line before.
        const int left = call_hollerith_left_;
        call_hollerith_left_ = 0;
        column = hollerith_text_end(from + left - 1) + 1;
        argument_start = false;
    }
    follow_ = Follow::call_arguments;
    char quote = 0;
    for (; column <= end_; ++column) {
        const char c = line.at(column);
        if (within_text(c, quote)) {
            argument_start = false;
            continue;
        }
        // A Hollerith argument may hold quotes, commas and "*20": none of
        // them is statement text.
        if (argument_start && is_digit(c)) {
            const int hollerith_end = hollerith_argument_end(column);
            argument_start = false;
            if (hollerith_end > 0) {
                column = hollerith_end;
                continue;
            }
        }
        if (c == '(') {
            ++call_depth_;
            argument_start = true;
        } else if (c == ')' || (c == ',' && call_depth_ == 1)) {
            argument_start = c == ',';
            if (c == ')' && --call_depth_ > 0) {
                continue;
            }
            int delta = 0;
            if (fresh) {
                const RewriteFailure failure = alternate_return(item_from, column - 1, delta);
                if (failure != RewriteFailure::none) {
                    return failure;
                }
            }
            column += delta;
            if (c == ')') {
                follow_ = Follow::none;
                return RewriteFailure::none;
            }
            item_from = column + 1;
            fresh = true;
        } else if (c == ',') {
            argument_start = true;
        } else if (!is_white(c)) {
            argument_start = false;
        }
    }
    // The list goes on in the next line, with the constant left open here.
    if (next_statement_ == 0 && end_ == current_code_length()) {
        open_quote_ = call_hollerith_left_ > 0 ? 0 : quote;
    }
    call_argument_start_ = argument_start;
    int delta = 0;
    const bool blank_rest = first_non_white(item_from, end_) < 0;
    if (fresh && !blank_rest) {
        const RewriteFailure failure = alternate_return(item_from, end_, delta);
        if (failure != RewriteFailure::none) {
            return failure;
        }
    }
    call_item_fresh_ = fresh && blank_rest;
    return RewriteFailure::none;
}

bool ReferenceScanner::skip_rest_of_constant(int& p) {
    const WorkingLine& line = current_line();
    const int code_length = current_code_length();
    for (int column = p; column <= code_length; ++column) {
        if (line.at(column) != open_quote_) {
            continue;
        }
        if (line.at(column + 1) == open_quote_) {
            ++column; // a doubled quote inside the constant
            continue;
        }
        open_quote_ = 0;
        p = column + 1;
        return true;
    }
    return false;
}

RewriteFailure ReferenceScanner::continue_statement(int p) {
    scan_put_off_line();
    line_stopped_ = false;
    // The line may begin inside a character constant of the line before; its
    // text is no statement text (PRINT *, 'abc / +; GO TO 10').
    if (open_quote_ != 0 && !skip_rest_of_constant(p)) {
        return RewriteFailure::none;
    }
    find_statement_end(p);
    // A label was read from a statement that this line turns into an
    // assignment (DO 10 I / = 1.5), or an assignment such as DO10I = 1 turns
    // into a DO by a comma here: either reading may be wrong.
    if (follow_ != Follow::none) {
        const Shape shape = shape_of(p, end_);
        const bool becomes_assignment =
            statement_rewritten_ && shape.assignment >= 0 && !(is_do_ && shape.comma_after) &&
            follow_ != Follow::control_list && follow_ != Follow::call_arguments &&
            follow_ != Follow::if_condition;
        if (becomes_assignment || (do_undecided_ && shape.comma)) {
            conversion_doubt();
            return RewriteFailure::none;
        }
    }
    RewriteFailure failure = RewriteFailure::none;
    const WorkingLine& line = current_line();
    switch (follow_) {
    case Follow::keyword: {
        const int q = first_non_white(p, end_);
        if (q > 0) {
            failure = dispatch(q);
        }
        break;
    }
    case Follow::after_if: {
        const int q = first_non_white(p, end_);
        if (q >= 0) {
            if (is_letter_code(line.at(q))) {
                failure = scan_one(q);
            } else {
                arith_label_count_ = 1;
                follow_ = Follow::arithmetic_if;
                failure = arithmetic_if_labels(p);
            }
        }
        break;
    }
    case Follow::if_condition:
        failure = condition_scan(p);
        break;
    case Follow::arithmetic_if:
        failure = arithmetic_if_labels(p);
        break;
    case Follow::go_to_list: {
        const int close = find_char(1, line, p, end_, ')');
        failure = go_to_labels(p, close < 0 ? end_ : close);
        if (close >= 0 && follow_ != Follow::none) {
            follow_ = Follow::shape;
        }
        break;
    }
    case Follow::go_to_await_list: {
        const int q = first_non_white(p, end_);
        if (q > 0 && (line.at(q) == '(' || line.at(q) == ',')) {
            const int open = find_char(1, line, q, end_, '(');
            if (open > 0 && first_quote(line, q, open) < 0) {
                failure = go_to_list(open);
            }
        } else if (q > 0) {
            follow_ = Follow::shape;
        }
        break;
    }
    case Follow::call_await_list: {
        const int q = first_non_white(p, end_);
        if (q > 0 && line.at(q) == '(') {
            failure = call_arguments(q, false);
        } else if (q > 0) {
            follow_ = Follow::none;
        }
        break;
    }
    case Follow::call_arguments:
        failure = call_arguments(p, true);
        break;
    case Follow::control_list:
        failure = control_list(p);
        break;
    case Follow::shape:
    case Follow::none:
        break;
    }
    if (failure != RewriteFailure::none || line_stopped_ || next_statement_ == 0) {
        return failure;
    }
    return scan_statement(next_statement_);
}

} // namespace vornel::renumber
