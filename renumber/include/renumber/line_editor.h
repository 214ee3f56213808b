// Edits the working line of the rewrite pass: puts a new label number where
// the old one stood, keeps the line's lengths and its columns 73 to 80 in
// order, cuts a fixed-form line whose code grew past column 72 and lays the
// cut-off text out on continuation lines, and writes lines and marker lines
// into the renumbered file.
#pragma once

#include "renumber/source_line.h"
#include "renumber/statement_constants.h"

#include <string>
#include <string_view>

namespace vornel::renumber {

class LabelTable;
class OutputFile;
class RenumberLog;

struct JobOptions {
    int start = 100;
    int increment = 10;
    bool fixed_form = true;
    bool debug_lines_as_comments = true;
    bool truncate_73_80 = true;
    // Where the statement field of a fixed-form line ends (NO_LINE_LIMIT: never).
    int fixed_line_length = FIXED_CODE_END;
};

// Label-field mode right-aligns a definition in columns 1 to 5 (2 to 5 on a
// debug line); in-place mode writes the number where the old one stood.
enum class PlacementMode { label_field, in_place };

enum class RewriteFailure { none, overflow, debug_column_overflow, conditional_column_overflow };

// The sentinel of an OpenMP conditional line ("!$", "c$", "*$") and its
// column: the line is edited with blanks in its place, and each line written
// for it gets it back.
struct LineSentinel {
    int column = 0; // 0: no sentinel
    char text[2] = {' ', ' '};
    bool any() const { return column > 0; }
};

struct RewriteResult {
    long long value = 0; // the new number; 0 for an undefined label
    int delta = 0;       // change of code_length
    bool undefined = false;
    RewriteFailure failure = RewriteFailure::none;
};

// Columns of statement text on a continuation line: 66 for lines of 72.
inline constexpr int continuation_text_width(int line_length) {
    return line_length - CONTINUATION_COLUMN;
}
inline constexpr int HELD_OVER_DOUBT_LENGTH = 54;
inline constexpr long long LABEL_OVERFLOW_VALUE = 99999;
inline constexpr long long DEBUG_LABEL_OVERFLOW_VALUE = 9999;
inline constexpr long long CONDITIONAL_LABEL_OVERFLOW_VALUE = 1000;

// The five-character field text of a new number: "?????" below 1, "*****"
// from 99999 on, otherwise right-aligned with leading blanks.  Held in place:
// it is made for every label rewritten.
struct LabelField {
    char text[MAX_LABEL_DIGITS];
    std::string_view view() const { return std::string_view(text, MAX_LABEL_DIGITS); }
    // The characters after the leading blanks.
    std::string_view digits() const;
};
LabelField label_field_text(long long value);

class LineEditor {
public:
    LineEditor(const JobOptions& options, LabelTable& table, OutputFile& output, RenumberLog& log,
               int& renumber_status);

    // Starts a new line: the per-line state is reset here and nowhere else.
    void begin_line(std::string_view text, int line_number, LineSentinel sentinel = {});
    const LineSentinel& sentinel() const { return sentinel_; }
    // The sentinel of the line the held-over text comes from.
    const LineSentinel& held_over_sentinel() const { return held_over_sentinel_; }
    // `text` with the line's sentinel put back in its columns.
    std::string with_sentinel(std::string_view text) const;

    // A comment line is written whole (without its trailing blanks), at any
    // line length and with truncation too: the compiler ignores it, and a
    // reader may not.
    void treat_as_comment_line();

    WorkingLine& line() { return line_; }
    const WorkingLine& line() const { return line_; }
    int raw_length() const { return raw_length_; }
    int code_length() const { return code_length_; }
    // How far the rewrites of this line moved the text after them.
    int growth() const { return code_length_ - code_length_at_start_; }
    int output_length() const { return output_length_; }
    int line_number() const { return line_number_; }
    // The last column of this line's statement field (fixed form).
    int code_end() const { return fixed_code_end(line_, options_.fixed_line_length); }
    // First digit of the last label rewritten on this line, 0 when none.
    int last_rewrite_position() const { return last_rewrite_position_; }

    RewriteResult rewrite_label(int first_digit, int span_end, int old_number, PlacementMode mode);
    // Blanks the columns `first` to `last`: the digits of a label whose new
    // number stands on an earlier line.
    void blank_columns(int first, int last);

    // Fixed form, at the end of a statement line: cuts the code at its last
    // column (72, less on a TAB line) and holds the rest for continuation
    // lines, never inside a character or Hollerith constant that can go whole;
    // puts columns 73 on back after the code.  A line that ends inside a
    // constant keeps the constant's text as the compiler read it;
    // `ends_in_constant` says that the statement's constant runs on into the
    // next line (a quote in the last column that the next line's first quote
    // doubles), where the line's own columns cannot tell.
    void cut_long_line(int statement_start, bool continuation, bool ends_in_constant = false);
    // What cut_long_line does for a fixed-form statement line that nothing
    // edited, with a line length: the line is neither cut nor moved, and
    // only the scan for the constant it leaves open is put off.  `stable`:
    // the line's text stays where it is until the next statement line (the
    // source is held whole), so that it is viewed rather than copied.
    void put_off_unedited(int statement_start, bool continuation, bool stable);

    bool has_held_over() const { return !held_over_text_.empty(); }
    const std::string& held_over_text() const { return held_over_text_; }
    // True when the held-over text holds a "!" comment (it then cannot be put
    // in front of another line's statement text).
    bool held_over_has_comment() const { return held_over_comment_ != std::string::npos; }
    // Writes the held-over text as continuation lines of its own.
    void write_held_over_lines();
    // Puts the held-over text in front of the statement text at column p of
    // this continuation line; returns its length.
    int insert_held_over(int p);

    void write_line();
    void write_raw_line();
    void write_failure_line();
    void mark_undefined_label();
    void mark_conversion_doubt(bool report);
    // Status, log line and failure line for a failed rewrite.
    void handle_failure(RewriteFailure failure);

private:
    void save_sequence_field();
    struct CutPosition {
        int column;           // first column carried over
        bool inside_constant; // the cut falls inside a constant too long to move
    };
    CutPosition cut_position(const ConstantScan& scan, int statement_start, int end) const;
    // The first column of a number that stands right before `column`, blanks
    // between, or `column` when none does: a cut there keeps them together,
    // as a number left at the end of a line reads back as a label of its own
    // (*205 '1 2').
    int number_before(int column, int statement_start) const;
    void keep_open_constant(const ConstantSpan& open, int growth, int end, int statement_start);
    // What the last statement line left open for its continuation line,
    // from its constant scan if that was put off.
    OpenConstant constant_left_open();
    void restore_sequence_field(int end);
    void grow_code(int delta);
    void restore_sentinel();

    const JobOptions& options_;
    LabelTable& table_;
    OutputFile& output_;
    RenumberLog& log_;
    int& renumber_status_;

    WorkingLine line_;
    int line_number_ = 0;
    int raw_length_ = 0;
    int code_length_ = 0;
    int output_length_ = 0;
    std::string sequence_field_; // columns 73 on, saved before the first edit
    bool sequence_saved_ = false;
    int last_rewrite_position_ = 0;
    LineSentinel sentinel_;
    LineSentinel held_over_sentinel_;

    int code_length_at_start_ = 0;
    OpenConstant open_constant_; // left open by the last statement line
    // A statement line that was neither cut nor moved is scanned for the
    // constant it leaves open only when a continuation line asks: most lines
    // are followed by a line of another statement, for which nothing is open.
    // Held: columns 1 to its last column (a copy in place, or the source's
    // own text where it stays put, viewed by put_off_line_), the scan's
    // first column and what the line before left open for it.
    std::string put_off_text_;
    WorkingLine put_off_line_;
    int put_off_from_ = 0;
    int put_off_end_ = 0;
    OpenConstant put_off_carried_;
    bool scan_put_off_ = false;

    std::string held_over_text_;
    size_t held_over_comment_ = std::string::npos;
    // Offsets in the held-over text of the constants it holds, where a
    // continuation line must run to its last column.
    std::vector<ConstantSpan> held_over_constants_;
    // Where the piece of held-over text from `at` that fills a continuation
    // line ends: at `at + take`, or before a number that would straddle it.
    size_t held_over_piece_end(size_t at, size_t take) const;
};

} // namespace vornel::renumber
