// The reader of Fortran source text: turns a text in memory into physical
// lines, each with its kind, and logical lines, each one statement line with
// its continuation lines joined into one statement text.  Comment lines and
// the columns past the line length are set aside, character and Hollerith
// constants are marked (by the rule of fortran/constants.h), and every
// character of the statement text maps back to the line and column it came
// from, so that a change found in the text can be made in the source.
//
// Fixed form (ISO/IEC 1539-1, 6.3.3): columns 1-5 hold the label, a character
// other than a blank or zero in column 6 continues the statement, columns 7
// up to the line length hold its text.  A TAB in columns 1-6 ends the label
// field: the next character stands in column 7, or in column 6 when it is a
// digit 1-9; any other TAB is one column.  A line that ends inside a
// constant is read padded with blanks to the line length, as a compiler reads
// it.  Free form (6.3.2): a statement goes on after a line whose last
// character other than a blank is "&"; a leading "&" on the next line is
// no part of the text; without one, the whole line is.
#pragma once

#include "fortran/reader_settings.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vornel::fortran {

inline constexpr std::size_t NO_POSITION = std::string_view::npos;

enum class PhysicalLineKind {
    blank,        // blanks and TABs only up to the line length: a comment to a compiler
    comment,      // a comment line (also a conditional line read as a comment)
    debug,        // fixed form: a debug line read as a comment
    preprocessor, // '#' in column 1, or a line a trailing '\' continues one into
    initial,      // the first line of a statement
    continuation, // a continuation line (in fixed form also one with no statement before it)
};

struct PhysicalLine {
    std::size_t number = 0;    // 1-based
    std::size_t offset = 0;    // of its first byte in the text
    std::string_view text;     // without its line end
    std::string_view line_end; // "\n", "\r\n", "\r", or "" for a last line without one
    PhysicalLineKind kind = PhysicalLineKind::blank;
    // Initial and continuation lines: bytes [code_begin, code_end) of `text`
    // are statement text (fixed form: of the statement field; free form: a
    // leading label or "&" and a trailing "&" excluded).
    std::size_t code_begin = 0;
    std::size_t code_end = 0;
    std::size_t comment_begin = NO_POSITION; // the "!" of a comment after the code
    std::size_t ignored_begin = NO_POSITION; // the first byte past the line length

    bool is_code() const {
        return kind == PhysicalLineKind::initial || kind == PhysicalLineKind::continuation;
    }
};

// Where a character of statement text stands in the source: its line's
// number and its 1-based byte column in that line.  Column 0 is a blank a
// compiler pads a fixed-form line with (a constant goes on past its end).
struct CharOrigin {
    std::size_t line = 0;
    std::size_t column = 0;
};

// The origin of every character of a statement text, kept as runs of
// characters that stand side by side on one line (one run per line of the
// statement, one for each stretch of padding), so that building it costs
// nothing per character.
class OriginMap {
public:
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    CharOrigin operator[](std::size_t at) const {
        const Run& run = runs_.size() == 1 ? runs_.front() : run_of(at);
        return {run.line, run.column == 0 ? 0 : run.column + (at - run.begin)};
    }
    // The first character that stands on line `line` or a later one; size()
    // when there is none.
    std::size_t first_from_line(std::size_t line) const;
    void clear() {
        runs_.clear();
        size_ = 0;
    }
    // Appends `count` characters of line `line` from `column` on; column 0
    // appends blanks of the padding, each at column 0.
    void append(std::size_t line, std::size_t column, std::size_t count);

private:
    struct Run {
        std::size_t begin = 0; // its first character in the text
        std::size_t line = 0;
        std::size_t column = 0;
    };
    const Run& run_of(std::size_t at) const;

    std::vector<Run> runs_;
    std::size_t size_ = 0;
};

enum class ConstantKind { character, hollerith };

// Characters [begin, end) of a statement text: the quotes, or the count and
// H, included.
struct ConstantSpan {
    std::size_t begin = 0;
    std::size_t end = 0;
    ConstantKind kind = ConstantKind::character;
};

// Characters [begin, end) of a statement text, between ";" separators.
struct StatementSpan {
    std::size_t begin = 0;
    std::size_t end = 0;
};

// The label of a statement line: its value (the last five digits; 0 for
// none), where its first digit stands, and its length in bytes from its
// first digit to its last (blanks between digits of a fixed-form label
// count).
struct StatementLabel {
    int number = 0;
    CharOrigin first;
    std::size_t length = 0;
    explicit operator bool() const { return number != 0; }
};

// A statement line and its continuation lines, with the comment lines among
// them; or a line of another kind on its own (is_statement false).
struct LogicalLine {
    std::vector<PhysicalLine> lines;
    bool is_statement = false;
    std::string text; // the statement text, label field excluded
    OriginMap origin; // one per character of text
    std::vector<ConstantSpan> constants;
    std::vector<StatementSpan> statements; // those holding more than blanks
    StatementLabel label;
    bool ends_in_constant = false; // the text ends inside a constant
    // Free form: the last line announced a continuation ("&") and the text
    // ended before one came.
    bool continued_past_end = false;
    // The bytes the views of `lines` point into when a window reads the
    // source (fortran/source_window.h): kept while the line is.  None when
    // the caller holds the text.
    std::shared_ptr<const std::string> source_bytes;

    // The constant that character `at` of the text lies in, or nullptr.
    const ConstantSpan* constant_at(std::size_t at) const;
    bool in_constant(std::size_t at) const { return constant_at(at) != nullptr; }
};

class SourceReader {
public:
    // `text` must outlive the reader and the lines it gives.
    SourceReader(std::string_view text, ReaderSettings settings);

    // The next logical line; false when the text has ended.
    bool next(LogicalLine& line);

    // Reading a source piece by piece: `text` holds its bytes from
    // `offset` on, each piece ending at a line end, and `goes_on` says
    // more of the source follows.  While more follows, next() gives no line
    // that the bytes past the text could change (a continuation still to
    // come): it returns false and needs_more() is true.  The next piece
    // must then begin at resume_offset(); the lines given so far no longer
    // point into this reader's text.
    void read_piece(std::string_view text, std::size_t offset, bool goes_on);
    bool needs_more() const { return starved_; }
    std::size_t resume_offset() const { return resume_.pos + base_; }

    const ReaderSettings& settings() const { return settings_; }

private:
    struct Taken {
        PhysicalLine line;
        std::size_t blanked = 0; // leading bytes read as blanks (a debug or conditional line)
        bool preprocessor_before = false; // the state before the line was read
    };
    // Where a logical line begins: the reading goes back there when the
    // piece ends before the line is known to be whole.
    struct Resume {
        std::size_t pos = 0;
        std::size_t line_number = 0;
        bool preprocessor_continues = false;
    };
    void go_back();
    bool take(Taken& taken);
    void classify(Taken& taken);
    void append_fixed(LogicalLine& logical, Taken& taken, bool initial);
    void append_free(LogicalLine& logical, Taken& taken, bool initial);
    // Appends bytes [from, to) of the line, a comment set aside; the end of
    // the text appended.  `runs_on`: the next line's text may follow right
    // after the last byte, so that a quote there may be the first of a
    // doubled quote (the line's text reaches its last column, or has none).
    std::size_t append_code(LogicalLine& logical, PhysicalLine& line, std::size_t from,
                            std::size_t to, bool runs_on);
    // Scans the text from the last scanned character on; with `record`, the
    // state moves on and constants and separators are noted.  The index of a
    // "!" outside constants, or NO_POSITION.  With `hold_last_quote`, a quote
    // that would close a constant as the text's last character is left for
    // the scan after the next line's text, which may double it.
    std::size_t scan(LogicalLine& logical, bool record, bool hold_last_quote = false);
    void finish(LogicalLine& logical);

    std::string_view source_;
    ReaderSettings settings_;
    std::size_t base_ = 0; // offset of source_ in the whole source
    bool goes_on_ = false; // more of the source follows source_
    bool has_cr_ = false;  // source_ holds a CR
    bool starved_ = false; // a line was wanted past the end of source_
    Resume resume_;
    std::size_t pos_ = 0;
    std::size_t line_number_ = 0;
    std::vector<Taken> ahead_;   // lines read ahead and given back, in order
    std::size_t ahead_next_ = 0; // the next of them to take again
    std::vector<Taken> between_; // fixed form: comment lines after a statement line
    bool preprocessor_continues_ = false;
    bool free_continues_ = false;

    // The scan of the statement text being built.
    struct ScanState {
        std::size_t scanned = 0;
        char quote = 0;
        std::size_t hollerith_left = 0;
        std::size_t open_begin = 0;
        std::size_t statement_begin = 0;
    };
    ScanState state_;
};

// conditional_sentinel_column (below) of a free-form code line: the column
// of its "!" where "!" is its first character other than a blank.
std::size_t free_conditional_sentinel_column(const PhysicalLine& line);

// The column (1-based) of the sentinel ("!$", "c$", "*$") of an OpenMP
// conditional line that a reader with conditional_lines_as_code took for
// code; 0 for any other line.  Asked of every line, so kept inline.
inline std::size_t conditional_sentinel_column(const PhysicalLine& line, SourceForm form) {
    if (!line.is_code()) {
        return 0;
    }
    if (form != SourceForm::fixed) {
        return free_conditional_sentinel_column(line);
    }
    // A code line with one of these in column 1 is a conditional line.
    const std::string_view text = line.text;
    return text.size() >= 2 && text[1] == '$' &&
                   (text[0] == '!' || text[0] == 'c' || text[0] == 'C' || text[0] == '*')
               ? 1
               : 0;
}

// Whether the text holds an OpenMP conditional line with code in it.
bool holds_conditional_lines(std::string_view text, ReaderSettings settings);

// Reads the whole text: every logical line in order.
std::vector<LogicalLine> read_logical_lines(std::string_view text, const ReaderSettings& settings);

} // namespace vornel::fortran
