#include "renumber/reference_scanner.h"

#include <algorithm>
#include <string>
#include <vector>

namespace vornel::renumber {

namespace {

const WorkingLine& line_of(const LineEditor& editor) {
    return editor.line();
}

bool is_letter_code(char c) {
    return static_cast<unsigned char>(c) > 64;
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

} // namespace

ReferenceScanner::ReferenceScanner(LineEditor& editor, bool fixed_form)
    : editor_(editor), fixed_form_(fixed_form) {}

void ReferenceScanner::reset() {
    pending_keyword_ = 0;
    paren_depth_ = 0;
    arith_label_count_ = 1;
    after_if_pending_ = false;
    call_depth_ = 0;
    call_item_fresh_ = false;
    end_ = 0;
    next_statement_ = 0;
    line_stopped_ = false;
}

void ReferenceScanner::find_statement_end(int from) {
    const WorkingLine& line = line_of(editor_);
    const int code_length = editor_.code_length();
    end_ = code_length;
    next_statement_ = 0;
    // The columns after the line's end are blanks, which end nothing.
    const std::string& text = line.text();
    const int text_end = std::min(code_length, line.size());
    char quote = 0;
    for (int column = std::max(from, 1); column <= text_end; ++column) {
        const char c = text[static_cast<size_t>(column - 1)];
        if (within_text(c, quote)) {
            continue;
        }
        if (c == '!' || c == ';') {
            end_ = column - 1;
            if (c == ';') {
                next_statement_ = column + 1;
            }
            break;
        }
    }
    if (!fixed_form_ && next_statement_ == 0) {
        int last = end_;
        while (last >= from && line.at(last) == BLANK) {
            --last;
        }
        if (last >= from && line.at(last) == '&') {
            end_ = last - 1; // the continuation mark is not statement text
        }
    }
}

int ReferenceScanner::first_non_blank(int from, int to) const {
    const WorkingLine& line = line_of(editor_);
    for (int column = from; column <= to; ++column) {
        if (line.at(column) != BLANK) {
            return column;
        }
    }
    return -1;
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
    if (result.undefined) {
        pending_keyword_ = 0;
    }
    return result.failure;
}

void ReferenceScanner::conversion_doubt() {
    editor_.mark_conversion_doubt(true);
    pending_keyword_ = 0;
    line_stopped_ = true;
}

RewriteFailure ReferenceScanner::scan_statement(int p) {
    line_stopped_ = false;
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
    paren_depth_ = 0;
    after_if_pending_ = false;
    pending_keyword_ = 0;
    const WorkingLine& line = line_of(editor_);
    while (p <= end_ && line.at(p) == BLANK) {
        ++p;
    }
    if (p > end_ || KEYWORD_INITIALS.find(to_upper(line.at(p))) == std::string_view::npos) {
        return RewriteFailure::none;
    }
    char buffer[KEYWORD_BUFFER_SIZE];
    int taken = 0;
    for (int column = p; taken < KEYWORD_BUFFER_SIZE; ++column) {
        const char c = column <= end_ ? line.at(column) : BLANK;
        if (c == BLANK && column <= end_) {
            continue;
        }
        buffer[taken++] = to_upper(c);
    }
    const std::string_view squeezed(buffer, KEYWORD_BUFFER_SIZE);
    int index = 0;
    const Keyword* keyword = nullptr;
    for (const Keyword& candidate : KEYWORDS) {
        ++index;
        if (candidate.text[0] == squeezed[0] &&
            squeezed.compare(0, candidate.text.size(), candidate.text) == 0) {
            keyword = &candidate;
            break;
        }
    }
    if (keyword == nullptr) {
        return RewriteFailure::none;
    }
    pending_keyword_ = index;
    const int m = static_cast<int>(keyword->text.size());
    const int cur = p + m;
    const char next = buffer[m];
    switch (keyword->kind) {
    case KeywordKind::control_list:
        return control_list(cur);
    case KeywordKind::if_condition: {
        const int open = find_char(1, line, cur - 1, end_, '(');
        if (open < 0) {
            pending_keyword_ = 0;
            return RewriteFailure::none;
        }
        return condition_scan(open);
    }
    case KeywordKind::label_before_equals:
        return label_before_equals(cur, next);
    case KeywordKind::go_to:
        return go_to_statement(cur, next);
    case KeywordKind::label_before_t:
        return label_before(cur, next, 'T');
    case KeywordKind::label_before_comma:
        return label_before(cur, next, ',');
    case KeywordKind::call_arguments:
        return call_arguments(cur, false);
    }
    return RewriteFailure::none;
}

RewriteFailure ReferenceScanner::single_label(int from, int to) {
    const LabelNumber label = read_label_number(line_of(editor_), from, to);
    if (!label) {
        conversion_doubt();
        return RewriteFailure::none;
    }
    int resume = 0;
    int delta = 0;
    return rewrite(label, resume, delta);
}

RewriteFailure ReferenceScanner::label_before_equals(int cur, char next) {
    if (!is_digit(next)) {
        return RewriteFailure::none; // DO WHILE, DO I = 1, N
    }
    const int equals = find_char(1, line_of(editor_), cur, end_, '=');
    if (equals < 0) {
        conversion_doubt();
        return RewriteFailure::none;
    }
    return single_label(cur, equals);
}

RewriteFailure ReferenceScanner::label_before(int cur, char next, char range_end) {
    if (!is_digit(next)) {
        return RewriteFailure::none; // PRINT *, X; READ FMT, X
    }
    int to = find_char(1, line_of(editor_), cur, end_, range_end);
    if (to < 0) {
        to = end_;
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
        const RewriteFailure failure = go_to_labels(cur, end_);
        pending_keyword_ = 0; // nothing of an unconditional GO TO is left for the next line
        return failure;
    }
    if (next == BLANK) {
        return RewriteFailure::none; // the label or the list is on the next line
    }
    const WorkingLine& line = line_of(editor_);
    const int open = find_char(1, line, cur, end_, '(');
    if (open < 0 || first_quote(line, cur, open) >= 0) {
        pending_keyword_ = 0; // assigned GO TO without a list, or no GO TO at all
        return RewriteFailure::none;
    }
    const int close = find_char(1, line, open + 1, end_, ')');
    const RewriteFailure failure = go_to_labels(open, close < 0 ? end_ : close);
    if (close >= 0) {
        pending_keyword_ = 0; // the list is complete on this line
    }
    return failure;
}

RewriteFailure ReferenceScanner::go_to_labels(int from, int to) {
    // A list of labels holds no character constant; digits after a quote are
    // text, never labels.
    const int quote = first_quote(line_of(editor_), from, to);
    if (quote >= 0) {
        to = quote - 1;
    }
    for (;;) {
        const LabelNumber label = read_label_number(line_of(editor_), from, to);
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
    const WorkingLine& line = line_of(editor_);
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
    const int next = first_non_blank(q + 1, end_);
    if (next < 0) {
        after_if_pending_ = true;
        return RewriteFailure::none;
    }
    const char c = line_of(editor_).at(next);
    if (is_letter_code(c)) {
        return scan_one(next);
    }
    if (is_digit(c)) {
        arith_label_count_ = 1;
        return arithmetic_if_labels(next);
    }
    pending_keyword_ = 0;
    return RewriteFailure::none;
}

RewriteFailure ReferenceScanner::arithmetic_if_labels(int from) {
    while (arith_label_count_ <= 3) {
        const LabelNumber label = read_label_number(line_of(editor_), from, end_);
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
    pending_keyword_ = 0;
    return RewriteFailure::none;
}

RewriteFailure ReferenceScanner::control_list(int cur) {
    const WorkingLine& line = line_of(editor_);
    const int open = find_char(1, line, cur - 1, end_, '(');
    if (open < 0) {
        conversion_doubt();
        return RewriteFailure::none;
    }
    // The items of the list at its own parenthesis level; character constants
    // (doubled quotes included) are stepped over.
    struct Item {
        int from;
        int to;
        int equals; // the item's own "=", -1 when it has none
    };
    std::vector<Item> items;
    auto add_item = [&items](const Item& item) { items.push_back(item); };
    int depth = 1;
    char quote = 0;
    int item_from = open + 1;
    int equals = -1;
    bool closed = false;
    for (int column = open + 1; column <= end_; ++column) {
        const char c = line.at(column);
        if (within_text(c, quote)) {
            continue;
        }
        if (c == '(') {
            ++depth;
        } else if (c == ')') {
            if (--depth == 0) {
                add_item({item_from, column - 1, equals});
                closed = true;
                break;
            }
        } else if (depth == 1 && c == ',') {
            add_item({item_from, column - 1, equals});
            item_from = column + 1;
            equals = -1;
        } else if (depth == 1 && c == '=' && equals < 0) {
            equals = column;
        }
    }
    if (!closed) {
        conversion_doubt();
        return RewriteFailure::none;
    }
    int shift = 0;
    for (size_t i = 0; i < items.size(); ++i) {
        const Item& item = items[i];
        const int from = item.from + shift;
        const int to = item.to + shift;
        int value_from = -1;
        if (item.equals >= 0) {
            const int at = item.equals + shift;
            std::string name;
            for (int column = from; column < at; ++column) {
                if (line.at(column) != BLANK) {
                    name += to_upper(line.at(column));
                }
            }
            if (name == "ERR" || name == "END" || name == "EOR" || name == "FMT") {
                value_from = first_non_blank(at + 1, to);
            }
        } else if (i == 1) {
            value_from = first_non_blank(from, to); // the format of READ (5, 100)
        }
        if (value_from < 0 || !is_digit(line.at(value_from))) {
            continue;
        }
        const LabelNumber label = read_label_number(line, value_from, to);
        if (!label) {
            continue;
        }
        int resume = 0;
        int delta = 0;
        const RewriteFailure failure = rewrite(label, resume, delta);
        if (failure != RewriteFailure::none) {
            return failure;
        }
        shift += delta;
    }
    pending_keyword_ = 0;
    return RewriteFailure::none;
}

RewriteFailure ReferenceScanner::alternate_return(int from, int to, int& delta) {
    delta = 0;
    const WorkingLine& line = line_of(editor_);
    const int mark = first_non_blank(from, to);
    if (mark < 0 || (line.at(mark) != '*' && line.at(mark) != '&')) {
        return RewriteFailure::none;
    }
    const int digits = first_non_blank(mark + 1, to);
    if (digits < 0 || !is_digit(line.at(digits))) {
        return RewriteFailure::none;
    }
    for (int column = digits; column <= to; ++column) {
        if (!is_digit(line.at(column)) && line.at(column) != BLANK) {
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

RewriteFailure ReferenceScanner::call_arguments(int from, bool continued) {
    const WorkingLine& line = line_of(editor_);
    int item_from = from;
    bool fresh = call_item_fresh_;
    if (!continued) {
        const int open = find_char(1, line, from, end_, '(');
        if (open < 0) {
            pending_keyword_ = 0;
            return RewriteFailure::none;
        }
        call_depth_ = 1;
        item_from = open + 1;
        fresh = true;
    }
    char quote = 0;
    for (int column = item_from; column <= end_; ++column) {
        const char c = line.at(column);
        if (within_text(c, quote)) {
            continue;
        }
        if (c == '(') {
            ++call_depth_;
        } else if (c == ')' || (c == ',' && call_depth_ == 1)) {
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
                pending_keyword_ = 0;
                return RewriteFailure::none;
            }
            item_from = column + 1;
            fresh = true;
        }
    }
    // The list goes on in the next line.
    int delta = 0;
    const bool blank_rest = first_non_blank(item_from, end_) < 0;
    if (fresh && !blank_rest) {
        const RewriteFailure failure = alternate_return(item_from, end_, delta);
        if (failure != RewriteFailure::none) {
            return failure;
        }
    }
    call_item_fresh_ = fresh && blank_rest;
    return RewriteFailure::none;
}

RewriteFailure ReferenceScanner::continue_statement(int p) {
    line_stopped_ = false;
    find_statement_end(p);
    RewriteFailure failure = RewriteFailure::none;
    if (after_if_pending_) {
        const int q = first_non_blank(p, end_);
        if (q >= 0) {
            after_if_pending_ = false;
            if (is_letter_code(line_of(editor_).at(q))) {
                failure = scan_one(q);
            } else {
                arith_label_count_ = 1;
                failure = arithmetic_if_labels(p);
            }
        }
    } else if (pending_keyword_ == IF_KEYWORD && paren_depth_ > 0) {
        failure = condition_scan(p);
    } else if (pending_keyword_ == IF_KEYWORD) {
        failure = arithmetic_if_labels(p);
    } else if (pending_keyword_ == GO_TO_KEYWORD) {
        const int close = find_char(1, line_of(editor_), p, end_, ')');
        failure = go_to_labels(p, close < 0 ? end_ : close);
        if (close >= 0) {
            pending_keyword_ = 0;
        }
    } else if (pending_keyword_ == CALL_KEYWORD) {
        failure = call_arguments(p, true);
    } else {
        pending_keyword_ = 0;
    }
    if (failure != RewriteFailure::none || line_stopped_ || next_statement_ == 0) {
        return failure;
    }
    return scan_statement(next_statement_);
}

} // namespace vornel::renumber
