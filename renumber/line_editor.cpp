#include "renumber/line_editor.h"

#include "renumber/label_table.h"
#include "renumber/output_file.h"
#include "renumber/renumber_log.h"
#include "renumber/result_codes.h"
#include "renumber/statement_constants.h"

#include <algorithm>

namespace vornel::renumber {

std::string_view LabelField::digits() const {
    const std::string_view field = view();
    return field.substr(field.find_first_not_of(BLANK));
}

LabelField label_field_text(long long value) {
    LabelField field;
    if (value < 1 || value >= LABEL_OVERFLOW_VALUE) {
        std::fill_n(field.text, MAX_LABEL_DIGITS, value < 1 ? '?' : '*');
    } else {
        put_right_aligned(field.text, value, MAX_LABEL_DIGITS);
    }
    return field;
}

namespace {

// Where a cut before `cut` goes so that a number does not straddle it: a
// number that reaches `cut` goes whole after the cut, from its first digit,
// no earlier than `floor` (in fixed form blanks inside a number are part of
// it).  `cut` itself when no digit stands there.
size_t before_number(std::string_view text, size_t cut, size_t floor) {
    if (cut >= text.size() || !is_digit(text[cut])) {
        return cut;
    }
    size_t from = cut;
    while (from > floor && (is_digit(text[from - 1]) || text[from - 1] == BLANK)) {
        --from;
    }
    while (from < cut && text[from] == BLANK) {
        ++from;
    }
    return from;
}
} // namespace

LineEditor::LineEditor(const JobOptions& options, LabelTable& table, OutputFile& output,
                       RenumberLog& log, int& renumber_status)
    : options_(options), table_(table), output_(output), log_(log),
      renumber_status_(renumber_status) {}

void LineEditor::begin_line(std::string_view text, int line_number, LineSentinel sentinel) {
    line_.view(text);
    sentinel_ = sentinel;
    if (sentinel.any()) {
        line_.put(sentinel.column, "  ");
    }
    line_number_ = line_number;
    raw_length_ = line_.size();
    output_length_ = raw_length_;
    code_length_ = renumber::code_length(line_, options_.fixed_form, options_.fixed_line_length);
    code_length_at_start_ = code_length_;
    sequence_field_.clear();
    sequence_saved_ = false;
    last_rewrite_position_ = 0;
}

std::string LineEditor::with_sentinel(std::string_view text) const {
    std::string written(text);
    const auto at = static_cast<size_t>(sentinel_.column - 1);
    if (sentinel_.any() && written.size() >= at + 2) {
        written.replace(at, 2, sentinel_.text, 2);
    }
    return written;
}

void LineEditor::restore_sentinel() {
    if (sentinel_.any() && line_.size() >= sentinel_.column + 1) {
        line_.put(sentinel_.column, std::string_view(sentinel_.text, 2));
    }
}

void LineEditor::treat_as_comment_line() {
    if (options_.fixed_form) {
        code_length_ = line_.size();
        while (code_length_ >= 1 && line_.at(code_length_) == BLANK) {
            --code_length_;
        }
    }
}

void LineEditor::save_sequence_field() {
    if (sequence_saved_) {
        return;
    }
    sequence_saved_ = true;
    // Everything after the statement field is kept, not only columns 73 to
    // 80, so that no character of a longer line is lost when the code grows
    // over it.
    const int end = code_end();
    if (options_.fixed_form && !options_.truncate_73_80 && output_length_ > end) {
        sequence_field_ = line_.columns(end + 1, output_length_);
    }
}

void LineEditor::grow_code(int delta) {
    code_length_ += delta;
    const int end = options_.fixed_form ? code_end() : FIXED_CODE_END;
    if (code_length_ <= end && output_length_ <= end) {
        output_length_ = std::min(output_length_ + delta, end + SEQUENCE_FIELD_WIDTH);
    } else {
        output_length_ = std::max(output_length_, code_length_);
    }
}

RewriteResult LineEditor::rewrite_label(int first_digit, int span_end, int old_number,
                                        PlacementMode mode) {
    RewriteResult result;
    const int k = table_.find_label(old_number);
    if (k == 0) {
        mark_undefined_label();
        result.undefined = true;
    } else {
        result.value = table_.new_label_number(k);
        table_.set_new_label(k, static_cast<int>(std::min<long long>(result.value, 2147483647)));
    }
    const LabelField field = label_field_text(result.value);
    const bool overflow = result.value >= LABEL_OVERFLOW_VALUE;
    save_sequence_field();
    // The label field of a debug line is columns 2 to 5, also when a TAB ends
    // it: a longer number would push the TAB out of columns 1 to 6.
    const bool debug_line = line_.at(1) == 'D' || line_.at(1) == 'd';
    if (mode == PlacementMode::label_field && debug_line &&
        result.value >= DEBUG_LABEL_OVERFLOW_VALUE) {
        result.failure = RewriteFailure::debug_column_overflow;
        return result;
    }
    // A fixed-form conditional line's label field is columns 3 to 5.
    if (mode == PlacementMode::label_field && sentinel_.any() &&
        result.value >= CONDITIONAL_LABEL_OVERFLOW_VALUE) {
        result.failure = RewriteFailure::conditional_column_overflow;
        return result;
    }
    if (mode == PlacementMode::label_field && line_.at(span_end + 1) == TAB) {
        // The number goes to the start of the field, so that a longer one
        // does not push the TAB out of columns 1 to 6.
        int field_start = sentinel_.any() ? sentinel_.column + 2 : debug_line ? 2 : 1;
        while (field_start < first_digit && line_.at(field_start) != BLANK) {
            ++field_start;
        }
        bool blanks_only = true;
        for (int column = field_start; column < first_digit; ++column) {
            blanks_only = blanks_only && line_.at(column) == BLANK;
        }
        if (blanks_only) {
            first_digit = field_start;
        }
    }
    last_rewrite_position_ = first_digit;

    if (mode == PlacementMode::label_field && line_.at(span_end + 1) != TAB) {
        if (debug_line) {
            line_.put(2, field.view().substr(1));
        } else {
            line_.put(1, field.view());
        }
        // A line shorter than its label field (" 20") is written up to the
        // field's end, so that the new number stands whole.
        code_length_ = std::max(code_length_, LABEL_FIELD_END);
        output_length_ = std::max(output_length_, LABEL_FIELD_END);
    } else {
        const int old_width = span_end - first_digit + 1;
        const std::string_view digits = field.digits();
        const int delta = static_cast<int>(digits.size()) - old_width;
        if (delta != 0) {
            line_.shift(span_end + 1, code_length_, delta);
            grow_code(delta);
        }
        line_.put(first_digit, digits);
        result.delta = delta;
    }
    if (overflow) {
        result.failure = RewriteFailure::overflow;
    }
    return result;
}

void LineEditor::blank_columns(int first, int last) {
    save_sequence_field();
    for (int column = first; column <= last; ++column) {
        line_.put(column, BLANK);
    }
}

void LineEditor::cut_long_line(int statement_start, bool continuation, bool ends_in_constant) {
    const OpenConstant carried = continuation ? constant_left_open() : OpenConstant{};
    open_constant_ = {};
    scan_put_off_ = false;
    if (options_.fixed_line_length == NO_LINE_LIMIT) {
        // Nothing is cut, and the compiler pads no line: a constant left
        // open goes on right after the line's last character, wherever the
        // edits moved it.
        open_constant_ =
            scan_constants(line_, statement_start, line_.size(), carried).open_after(line_.size());
        return;
    }
    const int end = code_end();
    // The compiler reads a line that ends inside a constant as if blanks
    // filled it up to its last column; edits moved that text by `growth`.
    const int growth = code_length_ - code_length_at_start_;
    if (growth == 0 && code_length_ <= end) {
        // Neither moved nor past its last column: the full path below would
        // only set open_constant_ from scan_constants over columns
        // statement_start to end, a function of those columns alone.  They
        // are kept, and the scan is made from the copy when a continuation
        // line needs its result (constant_left_open).
        const LinePieces kept = line_.first_columns_in_pieces(end);
        put_off_text_.assign(kept.text.data(), kept.text.size());
        std::copy(kept.head.begin(), kept.head.end(), put_off_text_.begin());
        put_off_line_.view(put_off_text_);
        put_off_from_ = statement_start;
        put_off_end_ = end;
        put_off_carried_ = carried;
        scan_put_off_ = true;
        restore_sequence_field(end);
        return;
    }
    const int padded_end = end + std::max(growth, 0);
    const ConstantScan scan = scan_constants(line_, statement_start, padded_end, carried);
    // A constant that a shorter text ends before the last column, where the
    // statement goes on inside it, must end there again.
    const bool ends_open =
        !scan.constants.empty() &&
        (scan.constants.back().last > padded_end ||
         (ends_in_constant && growth < 0 && scan.constants.back().last >= end + growth));
    if (ends_open && growth != 0) {
        keep_open_constant(scan.constants.back(), growth, end, statement_start);
        open_constant_ = scan_constants(line_, statement_start, end, carried).open_after(end);
        restore_sequence_field(end);
        return;
    }
    if (code_length_ > end) {
        // Text after a "!" comment may stay past the last statement column:
        // the compiler ignores it there anyway.  Statement text may not.
        const int comment = scan.comment_start;
        if (comment >= 0) {
            int code_end = comment - 1;
            while (code_end >= 1 && line_.at(code_end) == BLANK) {
                --code_end;
            }
            if (code_end <= end) {
                if (!sequence_field_.empty()) {
                    // Keep what stood after the code behind the lengthened line.
                    line_.put(code_length_ + 1, sequence_field_);
                    output_length_ = code_length_ + static_cast<int>(sequence_field_.size());
                }
                return;
            }
        }
        const CutPosition cut = cut_position(scan, statement_start, end);
        const int held_from = cut.column;
        held_over_text_ = line_.columns(held_from, code_length_);
        held_over_sentinel_ = sentinel_;
        held_over_comment_ =
            comment >= 0 ? static_cast<size_t>(comment - held_from) : std::string::npos;
        held_over_constants_.clear();
        for (const ConstantSpan& constant : scan.constants) {
            if (constant.last >= held_from) {
                held_over_constants_.push_back({std::max(constant.first - held_from, 0),
                                                constant.last - held_from, constant.quote});
            }
        }
        for (int column = held_from; column <= line_.size(); ++column) {
            line_.put(column, BLANK);
        }
        // Cut inside a constant, the line keeps its blanks up to its last column.
        code_length_ = cut.inside_constant
                           ? end
                           : renumber::code_length(line_, true, options_.fixed_line_length);
        output_length_ = end;
        open_constant_ = scan.open_after(held_from - 1);
        if (static_cast<int>(held_over_text_.size()) > HELD_OVER_DOUBT_LENGTH) {
            mark_conversion_doubt(false);
        }
    } else {
        open_constant_ = scan.open_after(end);
    }
    restore_sequence_field(end);
}

void LineEditor::put_off_unedited(int statement_start, bool continuation, bool stable) {
    put_off_carried_ = continuation ? constant_left_open() : OpenConstant{};
    open_constant_ = {};
    const int end = code_end();
    const std::string_view kept = line_.first_columns(end);
    if (stable) {
        put_off_line_.view(kept);
    } else {
        put_off_text_.assign(kept.data(), kept.size());
        put_off_line_.view(put_off_text_);
    }
    put_off_from_ = statement_start;
    put_off_end_ = end;
    scan_put_off_ = true;
}

OpenConstant LineEditor::constant_left_open() {
    if (scan_put_off_) {
        scan_put_off_ = false;
        open_constant_ =
            scan_constants(put_off_line_, put_off_from_, put_off_end_, put_off_carried_)
                .open_after(put_off_end_);
    }
    return open_constant_;
}

void LineEditor::keep_open_constant(const ConstantSpan& open, int growth, int end,
                                    int statement_start) {
    if (growth < 0) {
        // Blanks in front of the constant, where fixed form ignores them, put
        // its text back in the columns it had.
        if (open.first > 0) {
            line_.shift(open.first, code_length_, -growth);
            line_.put(open.first, std::string(static_cast<size_t>(-growth), BLANK));
            grow_code(-growth);
        }
        return;
    }
    // The columns pushed past the last one, blanks included, go on in front
    // of the continuation line, so that the constant reads as it did.  Where
    // the constant begins among them, a number right before it goes with it:
    // left at the end of the line it would read back as a label of its own.
    int from = end + 1;
    if (open.first > end) {
        const int number = number_before(open.first, statement_start);
        if (number > statement_start && number <= end) {
            from = number;
        }
    }
    held_over_text_ = line_.columns(from, end + growth);
    held_over_sentinel_ = sentinel_;
    held_over_comment_ = std::string::npos;
    held_over_constants_.assign(1, {std::max(open.first - from, 0),
                                    static_cast<int>(held_over_text_.size()) - 1, open.quote});
    for (int column = from; column <= line_.size(); ++column) {
        line_.put(column, BLANK);
    }
    code_length_ = from - 1;
    output_length_ = from - 1;
}

void LineEditor::restore_sequence_field(int end) {
    // Columns 73 on go back after the code, where the edits may have moved them.
    if (!options_.truncate_73_80 && !sequence_field_.empty()) {
        for (int column = end + 1; column <= line_.size(); ++column) {
            line_.put(column, BLANK);
        }
        line_.put(end + 1, sequence_field_);
        output_length_ = end + static_cast<int>(sequence_field_.size());
    }
}

int LineEditor::number_before(int column, int statement_start) const {
    int last = column - 1;
    while (last > statement_start && line_.at(last) == BLANK) {
        --last;
    }
    if (last <= statement_start || !is_digit(line_.at(last))) {
        return column;
    }
    return static_cast<int>(before_number(line_.text(), static_cast<size_t>(last - 1),
                                          static_cast<size_t>(statement_start))) +
           1;
}

LineEditor::CutPosition LineEditor::cut_position(const ConstantScan& scan, int statement_start,
                                                 int end) const {
    const int first_held = end + 1;
    // A character or Hollerith constant that would straddle the last column
    // goes whole to the continuation line, when it fits there and something
    // stays before it.  Otherwise it is cut at the last column.
    for (const ConstantSpan& constant : scan.constants) {
        if (constant.first <= end && constant.last >= first_held) {
            const int constant_end = std::min(constant.last, code_length_);
            for (const int first :
                 {number_before(constant.first, statement_start), constant.first}) {
                if (first > statement_start &&
                    constant_end - first + 1 <=
                        continuation_text_width(options_.fixed_line_length)) {
                    return {first, false};
                }
            }
            return {first_held, true};
        }
    }
    // A number that would straddle the last column goes whole to the
    // continuation line, so that the renumbered file reads back with the same
    // labels.
    const size_t from = before_number(line_.text(), static_cast<size_t>(first_held - 1),
                                      static_cast<size_t>(std::max(statement_start, 0)));
    return {static_cast<int>(from) + 1, false};
}

void LineEditor::write_held_over_lines() {
    const std::string_view text = held_over_text_;
    const size_t code_end = std::min(held_over_comment_, text.size());
    // The code part fills continuation lines up to the last statement
    // column; a comment part stays on the last of them, where it may run past it.
    const size_t width = static_cast<size_t>(continuation_text_width(options_.fixed_line_length));
    size_t at = 0;
    do {
        size_t take = std::min<size_t>(width, code_end - at);
        if (at + take >= code_end) {
            take = text.size() - at;
        } else {
            take = held_over_piece_end(at, take) - at;
        }
        std::string piece = "     &" + std::string(text.substr(at, take));
        if (held_over_sentinel_.any()) {
            piece.replace(static_cast<size_t>(held_over_sentinel_.column - 1), 2,
                          held_over_sentinel_.text, 2);
        }
        output_.write_line(piece);
        at += take;
    } while (at < text.size());
    held_over_text_.clear();
    held_over_comment_ = std::string::npos;
    held_over_constants_.clear();
}

size_t LineEditor::held_over_piece_end(size_t at, size_t take) const {
    const size_t end = at + take;
    for (const ConstantSpan& constant : held_over_constants_) {
        if (static_cast<size_t>(constant.first) < end &&
            static_cast<size_t>(constant.last) >= end) {
            return end; // the line must reach its last column inside a constant
        }
    }
    // A number cut in two does not read back as a label: it goes whole to
    // the next line, as the first cut of the line does.
    const size_t from = before_number(held_over_text_, end, at);
    return from > at ? from : end;
}

int LineEditor::insert_held_over(int p) {
    const int length = static_cast<int>(held_over_text_.size());
    save_sequence_field();
    line_.shift(p, code_length_, length);
    line_.put(p, held_over_text_);
    grow_code(length);
    held_over_text_.clear();
    held_over_comment_ = std::string::npos;
    held_over_constants_.clear();
    return length;
}

void LineEditor::write_line() {
    restore_sentinel();
    const int length =
        options_.fixed_form && !options_.truncate_73_80 ? output_length_ : code_length_;
    const LinePieces pieces = line_.first_columns_in_pieces(length);
    const size_t width = static_cast<size_t>(std::max(length, 0));
    if (pieces.head.empty()) {
        output_.write_line(pieces.text, width);
    } else {
        output_.write_line(pieces.text, width, pieces.head);
    }
}

void LineEditor::write_raw_line() {
    restore_sentinel();
    output_.write_line(line_.text());
}

void LineEditor::write_failure_line() {
    restore_sentinel();
    output_.write_line("!!! " + line_.columns(1, output_length_) + " !!!");
}

void LineEditor::mark_undefined_label() {
    output_.write_line(std::string("! ??? Statement Label is not defined in the") +
                       " Following Statement ???");
    log_.undefined_label(line_number_);
    renumber_status_ = RENUMBER_UNDEFINED_LABEL;
}

void LineEditor::mark_conversion_doubt(bool report) {
    output_.write_line(std::string("! ??? Possible Statement Label Conversion Error in") +
                       " Following Statement ???");
    if (report) {
        log_.conversion_doubt(line_number_);
        renumber_status_ = RENUMBER_POSSIBLE_CONVERSION_ERROR;
    }
}

void LineEditor::handle_failure(RewriteFailure failure) {
    open_constant_ = {};
    scan_put_off_ = false;
    switch (failure) {
    case RewriteFailure::none:
        return;
    case RewriteFailure::overflow:
        renumber_status_ = RENUMBER_LABEL_OVERFLOW;
        log_.label_overflow();
        break;
    case RewriteFailure::debug_column_overflow:
        renumber_status_ = RENUMBER_DEBUG_COLUMN_OVERFLOW;
        log_.debug_column_overflow();
        break;
    case RewriteFailure::conditional_column_overflow:
        renumber_status_ = RENUMBER_DEBUG_COLUMN_OVERFLOW;
        log_.conditional_column_overflow(line_number_);
        break;
    }
    write_failure_line();
}

} // namespace vornel::renumber
