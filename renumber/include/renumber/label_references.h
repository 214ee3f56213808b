// The labels of a source, found in one reading of its text by the Fortran
// reader and its label finder: the definitions and the references, as
// records of the physical line and columns each stands in.  The label pass
// puts the definitions into the label table; the rewrite pass splices the
// new numbers in at those columns, and copies the lines without a record.
#pragma once

#include "fortran/label_finder.h"
#include "fortran/reader_settings.h"
#include "fortran/source_reader.h"
#include "renumber/included_text.h"
#include "renumber/source_reader.h"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vornel::renumber {

// A label number in the source: its physical line (1-based), the byte
// columns of its first and last digit (blanks between digits of a
// fixed-form label lie between them) and its value (the last five digits).
struct LabelDefinition {
    int line = 0;
    int first_column = 0;
    int last_column = 0;
    int number = 0;
    int line_size = 0; // bytes of its line, without the line end
};

struct ReferenceRecord {
    int line = 0;         // physical line, 1-based
    int first_column = 0; // of the first digit (a doubt: of its statement's keyword)
    int last_column = 0;  // of the last digit (a doubt: first_column)
    int number = 0;       // the label named; 0 for a doubt
    int statement = 0;    // the statement it belongs to, counted through the text
    bool doubt = false;   // a label is named where none can be read (DO 0 I = 1, N)
    // Digits of a label that a line break split, on a line after its first
    // digit's: the new number goes where the first line holds it, and these
    // become blanks.
    bool tail = false;
};

// An OpenMP conditional line read as code: where its sentinel ("!$", "c$",
// "*$"; two bytes) stands.
struct ConditionalLine {
    int line = 0;   // physical line, 1-based
    int column = 0; // of the sentinel's first byte
};

// Where the statement text of a physical line begins (its 1-based column)
// and whether the line continues a statement, as the reader read it.
struct LineStart {
    int statement_start = 0; // 0: no statement line
    bool continuation = false;
};

struct SourceLabels {
    std::vector<LabelDefinition> definitions; // in the order of their lines
    // In the order of their lines and columns.  A label whose digits a line
    // break splits is recorded, with its whole number, on the line of its
    // first digit, as far as that line holds it, and on each later line of
    // its digits by a tail record.
    std::vector<ReferenceRecord> references;
    // The lines whose statement text a character or Hollerith constant
    // carries on into the next line (a doubled quote split by the line end
    // too), in order: an edit must not move the end of the line's text.
    std::vector<int> lines_ending_in_constant;
    // In the order of their lines.
    std::vector<ConditionalLine> conditional_lines;
    // With debug lines read as comments: the references that the debug lines
    // make when read as code, in the order of their lines.  They stay as they
    // are.
    std::vector<ReferenceRecord> debug_line_references;
    // INCLUDE lines and #include lines, and #define lines, in order.
    std::vector<IncludeDirective> includes;
    std::vector<DefineDirective> defines;
    // Of every physical line, by its number (1-based; none for line 0).
    std::vector<LineStart> lines;

    // The start of physical line `number`; a line the reader took for no
    // statement, or past the end, has none.
    LineStart line_start(int number) const {
        return number > 0 && static_cast<std::size_t>(number) < lines.size() ? lines[number]
                                                                             : LineStart{};
    }
};

// How the renumbering engine has the reader read a source: OpenMP
// conditional lines as code, since they are code to every OpenMP build and
// comments to the rest, so that renumbering them as code is right for both.
fortran::ReaderSettings reader_settings(bool fixed_form, bool debug_lines_as_comments,
                                        int fixed_line_length);

// The text without the form feeds that begin its lines (the engine reads
// the rest of such a line; the rewrite pass writes them back): `text`
// itself where it holds no form feed, else `storage`.
std::string_view without_leading_form_feeds(std::string_view text, std::string& storage);

// The labels of the logical lines added, in order.
class LabelCollector {
public:
    explicit LabelCollector(SourceForm form) : form_(form), finder_(form) {}
    void expect_lines(std::size_t count) { labels_.lines.reserve(count); }
    // Adds a logical line, shown first to `on_line` when given.
    void add(const fortran::LogicalLine& line,
             const std::function<void(const fortran::LogicalLine&)>& on_line = {});
    // With debug lines read as comments, whether the lines added held one:
    // then a second reading of the source, with debug lines read as code
    // (debug_reading_settings), is to be added by add_debug_reading for the
    // references those lines make.
    bool reads_debug_lines_again() const { return !debug_lines_.empty(); }
    void add_debug_reading(const fortran::LogicalLine& line);
    SourceLabels take() { return std::move(labels_); }

private:
    SourceForm form_;
    fortran::LabelFinder finder_;
    SourceLabels labels_;
    int statements_ = 0;
    std::vector<int> debug_lines_; // read as comments, in order
};

// `settings` with debug lines read as code.
fortran::ReaderSettings debug_reading_settings(fortran::ReaderSettings settings);

// Reads the text of a reader just rewound, from its first line, and shows
// `on_line` each logical line: from the text held whole where the reader
// holds all of it and no more than `window_bytes`, else through a window of
// that size (fortran/source_window.h), so that memory stays bounded
// whatever the source's size.  The form feeds that begin lines are left out
// as without_leading_form_feeds leaves them out.  The reader is rewound
// after.  False on a read failure.
bool read_logical_lines(SourceReader& source, const fortran::ReaderSettings& settings,
                        std::size_t window_bytes,
                        const std::function<void(const fortran::LogicalLine&)>& on_line);

// Reads `text` once; `on_line`, when given, is shown every logical line
// (a statement with its lines, or a line of another kind) in order.
SourceLabels
find_source_labels(std::string_view text, const fortran::ReaderSettings& settings,
                   const std::function<void(const fortran::LogicalLine&)>& on_line = {});

} // namespace vornel::renumber
