#include "renumber/label_references.h"

#include "fortran/characters.h"
#include "fortran/label_finder.h"
#include "fortran/source_reader.h"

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
            piece = &records.back();
        }
        piece->last_column = column;
    }
}

// The references on `debug_lines` (in order) when debug lines are read as code.
std::vector<ReferenceRecord> debug_line_references(std::string_view text,
                                                   fortran::ReaderSettings settings,
                                                   const std::vector<int>& debug_lines) {
    settings.debug_lines_as_code = true;
    std::vector<ReferenceRecord> records;
    fortran::SourceReader reader(text, settings);
    fortran::LogicalLine line;
    while (reader.next(line)) {
        if (!line.is_statement) {
            continue;
        }
        const fortran::LabelFindings findings = fortran::find_labels(line, settings.form);
        for (const fortran::LabelReference& reference : findings.references) {
            const int number = static_cast<int>(reference.place.first.line);
            if (reference.place.number != 0 &&
                std::binary_search(debug_lines.begin(), debug_lines.end(), number)) {
                ReferenceRecord record;
                record.line = number;
                record.first_column = static_cast<int>(reference.place.first.column);
                record.last_column = static_cast<int>(reference.place.last.column);
                record.number = reference.place.number;
                records.push_back(record);
            }
        }
    }
    return records;
}

} // namespace

fortran::ReaderSettings reader_settings(bool fixed_form, bool debug_lines_as_comments,
                                        int fixed_line_length) {
    fortran::ReaderSettings settings;
    settings.form = fixed_form ? SourceForm::fixed : SourceForm::free;
    settings.fixed_line_length = fixed_line_length;
    settings.free_line_length = fortran::NO_LINE_LIMIT; // free form reads whole lines
    settings.debug_lines_as_code = !debug_lines_as_comments;
    settings.conditional_lines_as_code = true;
    settings.lone_cr_ends_line = true;
    return settings;
}

std::string_view without_leading_form_feeds(std::string_view text, std::string& storage) {
    constexpr char FORM_FEED = '\f';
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
        line_start = c == '\n' || c == '\r' || (line_start && c == FORM_FEED);
    }
    return storage;
}

SourceLabels find_source_labels(std::string_view text, const fortran::ReaderSettings& settings,
                                const std::function<void(const fortran::LogicalLine&)>& on_line) {
    SourceLabels labels;
    std::vector<ReferenceRecord>& records = labels.references;
    // One entry per line: room for them all at once, not doubled as they come.
    labels.lines.reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 2);
    fortran::SourceReader reader(text, settings);
    fortran::LogicalLine line;
    int statements = 0;
    std::vector<int> debug_lines; // read as comments
    while (reader.next(line)) {
        for (const fortran::PhysicalLine& physical : line.lines) {
            labels.lines.resize(physical.number + 1);
            if (physical.is_code()) {
                labels.lines[physical.number] = {static_cast<int>(physical.code_begin) + 1,
                                                 physical.kind ==
                                                     fortran::PhysicalLineKind::continuation};
            }
            if (physical.kind == fortran::PhysicalLineKind::debug) {
                debug_lines.push_back(static_cast<int>(physical.number));
            }
            const std::size_t sentinel =
                fortran::conditional_sentinel_column(physical, settings.form);
            if (sentinel != 0) {
                labels.conditional_lines.push_back(
                    {static_cast<int>(physical.number), static_cast<int>(sentinel)});
            }
        }
        if (on_line) {
            on_line(line);
        }
        std::string name;
        const int first_line = static_cast<int>(line.lines.front().number);
        if (!line.is_statement) {
            const fortran::PhysicalLine& physical = line.lines.front();
            if (physical.kind == fortran::PhysicalLineKind::preprocessor) {
                if (preprocessor_include_name(physical.text, name)) {
                    labels.includes.push_back({first_line, name});
                } else if (define_body(physical.text, name)) {
                    labels.defines.push_back({first_line, name});
                }
            }
            continue;
        }
        if (include_statement_name(line.text, name)) {
            labels.includes.push_back({first_line, name});
        }
        for (const fortran::ConstantSpan& constant : line.constants) {
            const std::size_t first = line.origin[constant.begin].line;
            const std::size_t last = line.origin[constant.end - 1].line;
            for (std::size_t number = first; number < last; ++number) {
                std::vector<int>& lines = labels.lines_ending_in_constant;
                if (lines.empty() || lines.back() < static_cast<int>(number)) {
                    lines.push_back(static_cast<int>(number));
                }
            }
        }
        const fortran::LabelFindings findings = fortran::find_labels(line, settings.form);
        if (findings.definition) {
            const fortran::StatementLabel& label = findings.definition;
            const int first = static_cast<int>(label.first.column);
            labels.definitions.push_back({static_cast<int>(label.first.line), first,
                                          first + static_cast<int>(label.length) - 1, label.number,
                                          static_cast<int>(line.lines.front().text.size())});
        }
        const std::size_t first = records.size();
        for (const fortran::LabelReference& reference : findings.references) {
            if (reference.place.number != 0) {
                add_records(line, reference.place,
                            statements + static_cast<int>(reference.statement), records);
            }
        }
        for (const fortran::LabelDoubt& doubt : findings.doubts) {
            ReferenceRecord record;
            record.line = static_cast<int>(doubt.at.line);
            record.first_column = record.last_column = static_cast<int>(doubt.at.column);
            record.statement = statements + static_cast<int>(doubt.statement);
            record.doubt = true;
            records.push_back(record);
        }
        statements += static_cast<int>(line.statements.size());
        std::sort(records.begin() + static_cast<std::ptrdiff_t>(first), records.end(),
                  [](const ReferenceRecord& a, const ReferenceRecord& b) {
                      return a.line != b.line ? a.line < b.line : a.first_column < b.first_column;
                  });
    }
    if (!debug_lines.empty()) {
        labels.debug_line_references = debug_line_references(text, settings, debug_lines);
    }
    return labels;
}

} // namespace vornel::renumber
