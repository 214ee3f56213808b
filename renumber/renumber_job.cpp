#include "renumber/renumber_job.h"

#include "fortran/source_reader.h"
#include "platform/path_text.h"
#include "platform/platform_path.h"
#include "renumber/in_place_paths.h"
#include "renumber/included_text.h"
#include "renumber/label_references.h"
#include "renumber/line_kind.h"
#include "renumber/result_codes.h"
#include "renumber/source_line.h"
#include "renumber/source_reader.h"
#include "renumber/unit_spaces.h"

#include <algorithm>
#include <new>
#include <string>
#include <system_error>
#include <vector>

namespace vornel::renumber {

namespace {

bool holds_nul(std::string_view text) {
    return text.find('\0') != std::string_view::npos;
}

} // namespace

JobPaths job_paths(const JobRequest& request) {
    JobPaths paths;
    if (request.in_place) {
        paths.output = in_place_paths(request.source_path).scratch;
        paths.log = LOG_FILE_NAME;
    } else {
        const platform::PathParts parts = platform::split_path(request.source_path);
        paths.output = std::string(request.output_folder.empty() ? request.destination_folder
                                                                 : request.output_folder) +
                       parts.file_name();
        paths.log = std::string(request.destination_folder) + LOG_FILE_NAME;
        paths.aside = in_place_paths(paths.output).scratch;
    }
    if (!request.output_path.empty()) {
        paths.output = std::string(request.output_path);
        paths.aside.clear();
    }
    if (request.text != nullptr) {
        paths = {}; // the renumbered text and the log are kept in memory
    }
    return paths;
}

int start_job(const JobRequest& request, LabelTable& table, SourceReader& source) {
    if (!table.obtain(request.max_labels, request.start, request.increment)) {
        return RENUMBER_NO_MEMORY;
    }
    if (request.text != nullptr) {
        source.open_text(*request.text);
        return RENUMBER_OK;
    }
    const std::string source_path(request.source_path);
    // A folder, like anything else that is not a regular file, is not opened.
    if (holds_nul(request.source_path) || !source.open(source_path)) {
        return RENUMBER_SOURCE_NOT_OPENED;
    }
    return RENUMBER_OK;
}

namespace {

// Looks at a source's lines, one after another, for a statement line with
// text past its card, which truncation would cut.
class CardEndWatch {
public:
    explicit CardEndWatch(const JobRequest& request)
        : fixed_form_(request.fixed_form), line_length_(request.fixed_line_length),
          watch_card_end_(request.fixed_form && request.truncate_73_80 &&
                          request.fixed_line_length != NO_LINE_LIMIT),
          rules_{request.fixed_form, request.debug_lines_as_comments} {}

    // The card end that the statement text of `text` (a line, form feeds at
    // its start taken off) runs past, with truncation; 0 when it does not.
    // A comment line is kept whole.
    int past_card_end(std::string_view text) {
        if (!watch_card_end_ || text.size() <= FIXED_CARD_END - CONTINUATION_COLUMN) {
            return 0; // most lines
        }
        line_.view(text);
        if (!holds_text(line_, fixed_card_end(line_, line_length_) + 1, line_.size()) ||
            line_kind(line_, code_length(line_, fixed_form_, line_length_), rules_) !=
                LineKind::statement) {
            return 0;
        }
        return std::max(line_length_, FIXED_CARD_END);
    }

private:
    const bool fixed_form_;
    const int line_length_;
    const bool watch_card_end_;
    const LineRules rules_;
    WorkingLine line_;
};

// Puts the label defined on a line into the table: RENUMBER_OK, or the
// code (and log line) of a duplicate or of one label too many.
int define_label(LabelTable& table, int number, int line_number, RenumberLog* log) {
    if (table.find_label(number) != 0) {
        if (log != nullptr) {
            log->duplicate_label(line_number);
        }
        return RENUMBER_DUPLICATE_LABEL;
    }
    if (table.full()) {
        if (log != nullptr) {
            log->too_many_labels(table.capacity, line_number);
        }
        return RENUMBER_TOO_MANY_LABELS;
    }
    table.add_label(number);
    return RENUMBER_OK;
}

// Reads the source's text once, from its first line: its label definitions
// and references into `labels`.  Each line is numbered and told to the
// progress up to the first statement line with text past its card that
// truncation would cut (noted in `columns`); each logical line before that
// one is shown to `on_line`.  False when the source cannot be read.
template <typename OnLine>
bool read_labels(SourceReader& source, const JobRequest& request, JobProgress& progress,
                 ColumnReport& columns, SourceLabels& labels, OnLine on_line) {
    const fortran::ReaderSettings settings = reader_settings(
        request.fixed_form, request.debug_lines_as_comments, request.fixed_line_length);
    CardEndWatch watch(request);
    LabelCollector collector(settings.form);
    std::string masked; // a conditional line, blanks in place of its sentinel
    const auto show = [&](const fortran::LogicalLine& logical) {
        for (const fortran::PhysicalLine& line : logical.lines) {
            if (columns.refused_line != 0) {
                return;
            }
            const int line_number = static_cast<int>(line.number);
            progress.enter_line(line_number);
            std::string_view statement_line = line.text;
            const std::size_t sentinel = fortran::conditional_sentinel_column(line, settings.form);
            if (sentinel != 0) {
                masked.assign(line.text.data(), line.text.size());
                masked.replace(sentinel - 1, 2, 2, ' ');
                statement_line = masked;
            }
            const int card_end = watch.past_card_end(statement_line);
            if (card_end != 0) {
                columns.refused_line = line_number;
                columns.card_end = card_end;
                return;
            }
        }
        on_line(logical);
    };
    const std::function<void(const fortran::LogicalLine&)> shown = show;
    if (!read_logical_lines(
            source, settings, request.window_bytes,
            [&](const fortran::LogicalLine& logical) { collector.add(logical, shown); })) {
        return false;
    }
    if (collector.reads_debug_lines_again() &&
        !read_logical_lines(
            source, debug_reading_settings(settings), request.window_bytes,
            [&](const fortran::LogicalLine& logical) { collector.add_debug_reading(logical); })) {
        return false;
    }
    labels = collector.take();
    return true;
}

// The line of the definition that `again` repeats: the first earlier one of
// the same number in the same numbering space.
int first_definition_line(const SourceLabels& labels, const LabelDefinition& again,
                          const LabelTable& table) {
    const int position = table.find_label(again.number);
    int seen = 0; // definitions entered so far, as positions count them
    for (const LabelDefinition& definition : labels.definitions) {
        if (&definition == &again) {
            break;
        }
        if (definition.line_size < MIN_LABEL_LINE_LENGTH) {
            continue;
        }
        if (++seen == position) {
            return definition.line;
        }
    }
    return 0;
}

// Puts the definitions into the table, in file order, up to the line that
// refused the source: RENUMBER_OK, or the code of the first duplicate or
// label too many.
int define_labels(const SourceLabels& labels, ColumnReport& columns, LabelTable& table,
                  RenumberLog* log) {
    for (const LabelDefinition& definition : labels.definitions) {
        if (columns.refused_line != 0 && definition.line >= columns.refused_line) {
            break;
        }
        if (definition.line_size < MIN_LABEL_LINE_LENGTH) {
            continue; // a line this short defines none, though its number is rewritten
        }
        table.enter_line(definition.line);
        const int result = define_label(table, definition.number, definition.line, log);
        if (result != RENUMBER_OK) {
            columns.label_place = {definition.line, definition.first_column, definition.number, 0};
            if (result == RENUMBER_DUPLICATE_LABEL) {
                columns.label_place.first_line = first_definition_line(labels, definition, table);
            }
            return result;
        }
    }
    return RENUMBER_OK;
}

} // namespace

namespace {

// Reads the text the source includes and its #define bodies: RENUMBER_OK,
// or the code (log line and report) of a label found there.  An included
// file that is not found is noted in the log.
int check_included_labels(const JobRequest& request, const SourceLabels& labels,
                          ColumnReport& columns, RenumberLog* log) {
    if (labels.includes.empty() && labels.defines.empty()) {
        return RENUMBER_OK;
    }
    const IncludedTextCheck check = check_included_text(
        request.text != nullptr ? std::string(request.text_folder)
                                : platform::split_path(request.source_path).folder(),
        labels.includes, labels.defines, request.include_folders,
        reader_settings(request.fixed_form, request.debug_lines_as_comments,
                        request.fixed_line_length));
    if (log != nullptr) {
        for (const IncludeDirective& missing : check.missing) {
            log->included_file_not_found(missing.name, missing.line);
        }
    }
    if (check.refusal.source_line == 0) {
        return RENUMBER_OK;
    }
    columns.included = check.refusal;
    if (log != nullptr) {
        log->labels_in_included_text(check.refusal);
    }
    return RENUMBER_LABELS_IN_INCLUDED_TEXT;
}

int refuse_text_past_card(const ColumnReport& columns, RenumberLog* log) {
    if (log != nullptr) {
        log->text_past_card(columns.card_end, columns.refused_line);
    }
    return RENUMBER_TEXT_PAST_CARD;
}

} // namespace

int label_pass(SourceReader& source, const JobRequest& request, SourceLabels& labels,
               LabelTable& table, RenumberLog* log, JobProgress& progress, ColumnReport& columns) {
    if (!read_labels(source, request, progress, columns, labels,
                     [](const fortran::LogicalLine&) {})) {
        return RENUMBER_SOURCE_NOT_OPENED;
    }
    int result = check_included_labels(request, labels, columns, log);
    if (result == RENUMBER_OK) {
        result = define_labels(labels, columns, table, log);
    }
    if (result != RENUMBER_OK) {
        return result;
    }
    return columns.refused_line != 0 ? refuse_text_past_card(columns, log) : RENUMBER_OK;
}

int unit_and_label_pass(SourceReader& source, const JobRequest& request, SourceLabels& labels,
                        UnitSpaces& spaces, LabelTable& table, RenumberLog* log,
                        JobProgress& progress, ColumnReport& columns) {
    UnitFinder finder(spaces, request.fixed_form ? SourceForm::fixed : SourceForm::free);
    const bool read = read_labels(source, request, progress, columns, labels,
                                  [&](const fortran::LogicalLine& line) { finder.add(line); });
    if (!read) {
        table.use_units(&spaces);
        return RENUMBER_SOURCE_NOT_OPENED;
    }
    if (columns.refused_line != 0) {
        table.use_units(&spaces);
        return refuse_text_past_card(columns, log);
    }
    finder.finish();
    // A line's unit is known once its statement is: the labels go into the
    // table after the reading, in file order, as the label pass puts them.
    table.use_units(&spaces);
    const int result = check_included_labels(request, labels, columns, log);
    return result != RENUMBER_OK ? result : define_labels(labels, columns, table, log);
}

int per_unit_label_pass(const JobRequest& request) {
    try {
        LabelTable table;
        SourceReader source;
        const int opened = start_job(request, table, source);
        if (opened != RENUMBER_OK) {
            return opened;
        }
        if (source.encoding() == fortran::SourceEncoding::not_single_byte) {
            return RENUMBER_NOT_SINGLE_BYTE_TEXT;
        }
        UnitSpaces spaces;
        JobProgress progress;
        ColumnReport columns;
        SourceLabels labels;
        return unit_and_label_pass(source, request, labels, spaces, table, nullptr, progress,
                                   columns);
    } catch (const std::bad_alloc&) {
        return RENUMBER_NO_MEMORY;
    } catch (...) {
        return RENUMBER_INTERNAL_ERROR;
    }
}

} // namespace vornel::renumber
