#include "renumber/renumber_job.h"

#include "platform/path_text.h"
#include "platform/platform_path.h"
#include "renumber/in_place_paths.h"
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
        paths.output = std::string(request.destination_folder) + parts.file_name();
        paths.log = std::string(request.destination_folder) + LOG_FILE_NAME;
    }
    if (!request.output_path.empty()) {
        paths.output = std::string(request.output_path);
    }
    return paths;
}

int start_job(const JobRequest& request, LabelTable& table, SourceReader& source) {
    if (!table.obtain(request.max_labels, request.start, request.increment)) {
        return RENUMBER_NO_MEMORY;
    }
    const std::string source_path(request.source_path);
    // A folder, like anything else that is not a regular file, is not opened.
    if (holds_nul(request.source_path) || !source.open(source_path)) {
        return RENUMBER_SOURCE_NOT_OPENED;
    }
    return RENUMBER_OK;
}

namespace {

// Reads the label definitions of a source's lines, one line after another.
class LabelLines {
public:
    // With `labels_only`, statement() and line_code_length() are not asked
    // for, and are not kept.
    LabelLines(const JobRequest& request, bool labels_only)
        : fixed_form_(request.fixed_form), labels_only_(labels_only),
          line_length_(request.fixed_line_length),
          watch_card_end_(request.fixed_form && request.truncate_73_80 &&
                          request.fixed_line_length != NO_LINE_LIMIT),
          rules_{request.fixed_form, request.debug_lines_as_comments} {}

    // The label that the line defines; none on other lines.
    LabelNumber label_of(std::string_view text) {
        const FormFeedSplit split = split_form_feeds(text);
        line_.view(split.rest);
        past_card_end_ = 0;
        if (watch_card_end_ && line_.size() > FIXED_CARD_END - CONTINUATION_COLUMN &&
            holds_text(line_, fixed_card_end(line_, line_length_) + 1, line_.size())) {
            // Truncation would cut this line's text past its card, unless
            // it is a comment line, which is kept whole.
            code_length_ = code_length(line_, fixed_form_, line_length_);
            if (line_kind(line_, code_length_, rules_, !split.form_feeds.empty()) ==
                LineKind::statement) {
                past_card_end_ = std::max(line_length_, FIXED_CARD_END);
                return {};
            }
        }
        if (labels_only_ && fixed_form_ && label_field_is_blank(line_)) {
            // Columns 1 to 5 blank: no label, whatever kind of line it is
            // (the path below gives none for a comment line either).  Most
            // lines are done here without their code length or kind.
            return {};
        }
        code_length_ = code_length(line_, fixed_form_, line_length_);
        statement_ = line_kind(line_, code_length_, rules_, !split.form_feeds.empty()) ==
                     LineKind::statement;
        if (!statement_) {
            return {};
        }
        const int raw_length = line_.size();
        int field_from = 1;
        int field_to = LABEL_FIELD_END;
        if (!fixed_form_) {
            // Every statement line tells whether the next one continues it,
            // a short one too.
            const LineClass kind = classify_free_form_line(line_, raw_length, continuation_state_);
            if (kind.continuation || raw_length < MIN_LABEL_LINE_LENGTH) {
                return {};
            }
            field_from = kind.statement_start;
            if (!is_digit(line_.at(field_from))) {
                return {};
            }
            field_to = field_from;
            while (is_digit(line_.at(field_to + 1))) {
                ++field_to;
            }
        } else if (raw_length < MIN_LABEL_LINE_LENGTH || line_.at(1) == TAB ||
                   label_field_is_blank(line_)) {
            return {}; // no label field after a TAB, no label in a blank one
        }
        return read_label_number(line_, field_from, field_to);
    }

    // The last line given, whether it is a statement line, and its code length.
    WorkingLine& line() { return line_; }
    bool statement() const { return statement_; }
    int line_code_length() const { return code_length_; }
    // The card end that the last line's statement text runs past, with
    // truncation; 0 when it does not.
    int past_card_end() const { return past_card_end_; }

private:
    const bool fixed_form_;
    const bool labels_only_;
    const int line_length_;
    const bool watch_card_end_;
    int past_card_end_ = 0;
    const LineRules rules_;
    WorkingLine line_;
    int code_length_ = 0;
    bool statement_ = false;
    bool continuation_state_ = false;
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

// Reads the source's lines from the current one on, numbering them and
// telling the progress, and gives `on_line` each one's number, its reading
// and the label it defines; stops at the end of the file, a failed read, at
// a statement line with text past its card that truncation would cut (noted
// in `columns`), or when `on_line` returns false (ReadResult::line).
template <typename OnLine>
ReadResult read_label_lines(SourceReader& source, const JobRequest& request, JobProgress& progress,
                            bool labels_only, ColumnReport& columns, OnLine on_line) {
    LabelLines lines(request, labels_only);
    std::string storage; // a line that the read buffer does not hold whole
    std::string_view text;
    for (int line_number = 1;; ++line_number) {
        const ReadResult read = source.read_source_line(text, storage);
        if (read != ReadResult::line) {
            return read;
        }
        progress.enter_line(line_number);
        const LabelNumber label = lines.label_of(text);
        if (lines.past_card_end() != 0) {
            columns.refused_line = line_number;
            columns.card_end = lines.past_card_end();
            return ReadResult::line;
        }
        if (!on_line(line_number, lines, label)) {
            return ReadResult::line;
        }
    }
}

} // namespace

namespace {

int refuse_text_past_card(const ColumnReport& columns, RenumberLog* log) {
    if (log != nullptr) {
        log->text_past_card(columns.card_end, columns.refused_line);
    }
    return RENUMBER_TEXT_PAST_CARD;
}

} // namespace

int label_pass(SourceReader& source, const JobRequest& request, LabelTable& table, RenumberLog* log,
               JobProgress& progress, ColumnReport& columns) {
    int result = RENUMBER_OK;
    const ReadResult end =
        read_label_lines(source, request, progress, true, columns,
                         [&](int line_number, LabelLines&, LabelNumber label) {
                             table.enter_line(line_number);
                             if (label) {
                                 result = define_label(table, label.number, line_number, log);
                             }
                             return result == RENUMBER_OK;
                         });
    if (end == ReadResult::failure) {
        return RENUMBER_SOURCE_NOT_OPENED;
    }
    return columns.refused_line != 0 ? refuse_text_past_card(columns, log) : result;
}

int unit_and_label_pass(SourceReader& source, const JobRequest& request, UnitSpaces& spaces,
                        LabelTable& table, RenumberLog* log, JobProgress& progress,
                        ColumnReport& columns) {
    UnitFinder finder(spaces, request.fixed_form, request.debug_lines_as_comments,
                      request.fixed_line_length);
    struct Definition {
        int line_number;
        int number;
    };
    std::vector<Definition> definitions;
    const ReadResult end = read_label_lines(
        source, request, progress, false, columns,
        [&](int line_number, LabelLines& lines, LabelNumber label) {
            if (label) {
                definitions.push_back({line_number, label.number});
            }
            if (lines.statement()) {
                finder.add_statement_line(lines.line(), lines.line_code_length(), line_number);
            }
            return true;
        });
    if (end == ReadResult::failure) {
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
    for (const Definition& definition : definitions) {
        table.enter_line(definition.line_number);
        const int result = define_label(table, definition.number, definition.line_number, log);
        if (result != RENUMBER_OK) {
            return result;
        }
    }
    return RENUMBER_OK;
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
        return unit_and_label_pass(source, request, spaces, table, nullptr, progress, columns);
    } catch (const std::bad_alloc&) {
        return RENUMBER_NO_MEMORY;
    } catch (...) {
        return RENUMBER_INTERNAL_ERROR;
    }
}

} // namespace vornel::renumber
