/*
 * Turns source text into records of where statement labels are defined and referred to.
 * find_source_labels feeds each logical line to a LabelCollector; when the collector asks for it,
 * the text is read a second time with debug lines as code, relying on the debug line numbers
 * gathered in the first pass. read_logical_lines instead hands the lines to a callback, taking the
 * text whole or through a window, and leaves out form feeds at line starts either way. Lines must
 * reach the collector in source order, because its tables are indexed or searched by line number.
 */
#include "renumber/label_references.h"

#include "fortran/characters.h"
#include "fortran/label_finder.h"
#include "fortran/source_reader.h"
#include "fortran/source_window.h"

#include <algorithm>

namespace vornel::renumber {

namespace {

// The reference as far as the line of its first digit holds it, with the
// whole number; then a tail record for the digits on each later line.
void add_records(const fortran::LogicalLine& line, const fortran::LabelPlace& place, int statement,
                 std::vector<ReferenceRecord>& records) {
    ReferenceRecord record;
    record.line = static_cast<int>(place.first.line);
    record.first_column = static_cast<int>(place.first.column);
    record.last_column = static_cast<int>(place.last.column);
    record.number = place.number;
    record.statement = statement;
    // A reference on one physical line needs one record; the walk over its characters below is for
    // numbers split by a continuation.
    if (place.last.line == place.first.line) {
        records.push_back(record);
        return;
    }
    ReferenceRecord* piece = nullptr;
    for (std::size_t at = place.begin; at < place.end; ++at) {
        const fortran::CharOrigin& origin = line.origin[at];
        if (origin.column == 0 || !fortran::is_digit(line.text[at])) {
            continue; // padding or a blank between digits
        }
        const int line_number = static_cast<int>(origin.line);
        const int column = static_cast<int>(origin.column);
        if (piece == nullptr || piece->line != line_number) {
            ReferenceRecord next = record;
            next.line = line_number;
            next.first_column = column;
            next.tail = piece != nullptr;
            records.push_back(next);
            // The pointer is taken anew after each push_back, which may have moved the records.
            piece = &records.back();
        }
        piece->last_column = column;
    }
}

} // namespace

fortran::ReaderSettings reader_settings(bool fixed_form, bool debug_lines_as_comments,
                                        int fixed_line_length) {
    fortran::ReaderSettings settings;
    settings.form = fixed_form ? SourceForm::fixed : SourceForm::free;
    settings.fixed_line_length = fixed_line_length;
    settings.free_line_length = fortran::NO_LINE_LIMIT; // free form reads whole lines
    // The caller's flag has the opposite sense of the reader's setting.
    settings.debug_lines_as_code = !debug_lines_as_comments;
    settings.conditional_lines_as_code = true;
    settings.lone_cr_ends_line = true;
    return settings;
}

std::string_view without_leading_form_feeds(std::string_view text, std::string& storage) {
    constexpr char FORM_FEED = '\f';
    // Text without a form feed is returned as it is and `storage` is left alone. Otherwise the
    // result views `storage`, which must outlive it.
    if (text.find(FORM_FEED) == std::string_view::npos) {
        return text;
    }
    storage.clear();
    storage.reserve(text.size());
    bool line_start = true;
    for (const char c : text) {
        if (!(line_start && c == FORM_FEED)) {
            storage += c;
        }
        // A run of form feeds keeps the line start, so "\f\fA\fB" becomes "A\fB": the one inside
        // the line stays. A lone CR starts a line too, in keeping with lone_cr_ends_line.
        line_start = c == '\n' || c == '\r' || (line_start && c == FORM_FEED);
    }
    return storage;
}

void LabelCollector::add(const fortran::LogicalLine& line,
                         const std::function<void(const fortran::LogicalLine&)>& on_line) {
    std::vector<ReferenceRecord>& records = labels_.references;
    for (const fortran::PhysicalLine& physical : line.lines) {
        // Entry n belongs to physical line n. Starting empty, a first line numbered 1 takes the
        // resize and leaves entry 0 unused; a number lower than those before would cut entries
        // off.
        if (labels_.lines.size() == physical.number) {
            labels_.lines.emplace_back(); // lines come one after another
        } else {
            labels_.lines.resize(physical.number + 1);
        }
        // code_begin counts from 0 and the stored column from 1. Lines that are not code keep a
        // default entry, so the index still matches.
        if (physical.is_code()) {
            labels_.lines[physical.number] = {static_cast<int>(physical.code_begin) + 1,
                                              physical.kind ==
                                                  fortran::PhysicalLineKind::continuation};
        }
        // Kept in ascending order, which the binary search in add_debug_reading needs.
        if (physical.kind == fortran::PhysicalLineKind::debug) {
            debug_lines_.push_back(static_cast<int>(physical.number));
        }
        const std::size_t sentinel = fortran::conditional_sentinel_column(physical, form_);
        if (sentinel != 0) {
            labels_.conditional_lines.push_back(
                {static_cast<int>(physical.number), static_cast<int>(sentinel)});
        }
    }
    // The callback gets every logical line, statement or not, before its includes and labels are
    // collected.
    if (on_line) {
        on_line(line);
    }
    std::string name;
    const int first_line = static_cast<int>(line.lines.front().number);
    // Outside statements, only preprocessor lines add anything, an include name or a #define body;
    // `name` serves for both.
    if (!line.is_statement) {
        const fortran::PhysicalLine& physical = line.lines.front();
        if (physical.kind == fortran::PhysicalLineKind::preprocessor) {
            if (preprocessor_include_name(physical.text, name)) {
                labels_.includes.push_back({first_line, name});
            } else if (define_body(physical.text, name)) {
                labels_.defines.push_back({first_line, name});
            }
        }
        return;
    }
    if (include_statement_name(line.text, name)) {
        labels_.includes.push_back({first_line, name});
    }
    for (const fortran::ConstantSpan& constant : line.constants) {
        const std::size_t first = line.origin[constant.begin].line;
        const std::size_t last = line.origin[constant.end - 1].line;
        for (std::size_t number = first; number < last; ++number) {
            std::vector<int>& lines = labels_.lines_ending_in_constant;
            if (lines.empty() || lines.back() < static_cast<int>(number)) {
                lines.push_back(static_cast<int>(number));
            }
        }
    }
    const fortran::LabelFindings& findings = finder_.find(line);
    if (findings.definition) {
        const fortran::StatementLabel& label = findings.definition;
        const int first = static_cast<int>(label.first.column);
        // The last column is derived from the length: a label three columns long at column 2 ends
        // at column 4.
        labels_.definitions.push_back({static_cast<int>(label.first.line), first,
                                       first + static_cast<int>(label.length) - 1, label.number,
                                       static_cast<int>(line.lines.front().text.size())});
    }
    // An index, not an iterator, marks where this line's records begin, since adding records may
    // reallocate the vector.
    const std::size_t first = records.size();
    for (const fortran::LabelReference& reference : findings.references) {
        if (reference.place.number != 0) {
            // Statements are numbered through the whole source: with 7 counted before this line,
            // the statement at index 1 within it gets 8.
            add_records(line, reference.place, statements_ + static_cast<int>(reference.statement),
                        records);
        }
    }
    for (const fortran::LabelDoubt& doubt : findings.doubts) {
        ReferenceRecord record;
        record.line = static_cast<int>(doubt.at.line);
        record.first_column = record.last_column = static_cast<int>(doubt.at.column);
        record.statement = statements_ + static_cast<int>(doubt.statement);
        record.doubt = true;
        records.push_back(record);
    }
    // Raised only after both loops, which use the old count as their base.
    statements_ += static_cast<int>(line.statements.size());
    // References and doubts were appended separately and are merged here by position. Sorting this
    // line's part is enough, as earlier lines are already in place.
    std::sort(records.begin() + static_cast<std::ptrdiff_t>(first), records.end(),
              [](const ReferenceRecord& a, const ReferenceRecord& b) {
                  return a.line != b.line ? a.line < b.line : a.first_column < b.first_column;
              });
}

void LabelCollector::add_debug_reading(const fortran::LogicalLine& line) {
    if (!line.is_statement) {
        return;
    }
    const fortran::LabelFindings& findings = finder_.find(line);
    for (const fortran::LabelReference& reference : findings.references) {
        const int number = static_cast<int>(reference.place.first.line);
        // Only references that begin on a debug line are kept; the rest of this reading repeats
        // what add has already recorded.
        if (reference.place.number != 0 &&
            std::binary_search(debug_lines_.begin(), debug_lines_.end(), number)) {
            ReferenceRecord record;
            record.line = number;
            record.first_column = static_cast<int>(reference.place.first.column);
            record.last_column = static_cast<int>(reference.place.last.column);
            record.number = reference.place.number;
            labels_.debug_line_references.push_back(record);
        }
    }
}

fortran::ReaderSettings debug_reading_settings(fortran::ReaderSettings settings) {
    settings.debug_lines_as_code = true;
    return settings;
}

SourceLabels find_source_labels(std::string_view text, const fortran::ReaderSettings& settings,
                                const std::function<void(const fortran::LogicalLine&)>& on_line) {
    LabelCollector collector(settings.form);
    // One entry per line: room for them all at once, not doubled as they come.
    collector.expect_lines(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) +
                           2);
    // The same object is refilled for each line, so what on_line receives holds only during the
    // call.
    fortran::LogicalLine line;
    {
        fortran::SourceReader reader(text, settings);
        while (reader.next(line)) {
            collector.add(line, on_line);
        }
    }
    // Starts again from the top of the text, and only after the first pass has listed all debug
    // lines.
    if (collector.reads_debug_lines_again()) {
        fortran::SourceReader reader(text, debug_reading_settings(settings));
        while (reader.next(line)) {
            collector.add_debug_reading(line);
        }
    }
    return collector.take();
}

namespace {

// The source's bytes with the form feeds that begin its lines left out, as
// without_leading_form_feeds leaves them out of a whole text.
class FormFeedFilter : public fortran::SourceInput {
public:
    explicit FormFeedFilter(fortran::SourceInput& input) : input_(input) {}
    // Appends nothing only at the source's end: bytes that were all form
    // feeds left out are followed by more.
    bool append(std::string& text, std::size_t bytes) override {
        const std::size_t from = text.size();
        for (;;) {
            const std::size_t before = text.size();
            if (!input_.append(text, bytes)) {
                return false;
            }
            // Nothing appended by the input means its end, told apart here from a chunk that the
            // filter itself emptied.
            if (text.size() == before) {
                return true;
            }
            leave_out_form_feeds(text, before);
            // If a chunk was all form feeds, such as "\f\f", the loop asks for more, since
            // returning without growth would read as the end.
            if (text.size() > from) {
                return true;
            }
        }
    }

private:
    void leave_out_form_feeds(std::string& text, std::size_t from) {
        constexpr char FORM_FEED = '\f';
        // Without a form feed in the new bytes nothing moves, and the last byte alone decides
        // whether the next chunk begins a line. back() is valid because the text has just grown.
        if (text.find(FORM_FEED, from) == std::string::npos) {
            const char last = text.back();
            line_start_ = last == '\n' || last == '\r';
            return;
        }
        std::size_t kept = from;
        for (std::size_t i = from; i < text.size(); ++i) {
            const char c = text[i];
            if (!(line_start_ && c == FORM_FEED)) {
                // Compacts in place: `kept` never passes `i`, so no unread byte is overwritten,
                // and text before `from` is not touched.
                text[kept++] = c;
            }
            line_start_ = c == '\n' || c == '\r' || (line_start_ && c == FORM_FEED);
        }
        text.resize(kept);
    }

    fortran::SourceInput& input_;
    // Carried from chunk to chunk, so a form feed that opens one chunk is left out when the
    // previous chunk ended in a newline. It begins true because the first byte begins a line.
    bool line_start_ = true;
};

} // namespace

bool read_logical_lines(SourceReader& source, const fortran::ReaderSettings& settings,
                        std::size_t window_bytes,
                        const std::function<void(const fortran::LogicalLine&)>& on_line) {
    if (source.holds_whole_text(window_bytes)) {
        std::string storage;
        std::string_view text;
        if (!source.read_whole_text(text, storage)) {
            return false;
        }
        // Declared outside the reader's loop because `text` may view it until the last line is
        // read.
        std::string without_form_feeds;
        text = without_leading_form_feeds(text, without_form_feeds);
        fortran::SourceReader reader(text, settings);
        fortran::LogicalLine line;
        while (reader.next(line)) {
            on_line(line);
        }
        return true;
    }
    FormFeedFilter input(source);
    fortran::SourceWindow window(input, settings, window_bytes);
    fortran::LogicalLine line;
    while (window.next(line)) {
        on_line(line);
    }
    // next returns false at the end and on failure alike, so failed() must be asked; on_line may
    // have received lines by then. After a full pass the source is rewound, and a failed rewind
    // counts as failure.
    return !window.failed() && source.rewind();
}

} // namespace vornel::renumber
