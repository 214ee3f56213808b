#include "renumber/renumber_job.h"

#include "platform/path_text.h"
#include "platform/platform_path.h"
#include "renumber/in_place_paths.h"
#include "renumber/line_kind.h"
#include "renumber/result_codes.h"
#include "renumber/source_line.h"
#include "renumber/source_reader.h"
#include "renumber/unit_spaces.h"

#include <new>
#include <string>
#include <system_error>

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

int label_pass(SourceReader& source, const JobRequest& request, LabelTable& table, RenumberLog* log,
               JobProgress& progress) {
    const LineRules rules{request.fixed_form, request.debug_lines_as_comments};
    std::string text;
    WorkingLine line;
    bool continuation_state = false;
    int line_number = 0;
    for (;;) {
        const ReadResult read = source.read_source_line(text);
        if (read == ReadResult::end_of_file) {
            return RENUMBER_OK;
        }
        if (read == ReadResult::failure) {
            return RENUMBER_SOURCE_NOT_OPENED;
        }
        ++line_number;
        progress.enter_line(line_number);
        table.enter_line(line_number);
        const FormFeedSplit split = split_form_feeds(text);
        line.assign(split.rest);
        const LineKind kind_of_line = line_kind(line, code_length(line, request.fixed_form), rules,
                                                !split.form_feeds.empty());
        if (kind_of_line != LineKind::statement) {
            continue;
        }
        const int raw_length = line.size();
        int field_from = 1;
        int field_to = LABEL_FIELD_END;
        if (!request.fixed_form) {
            // Every statement line tells whether the next one continues it,
            // a short one too.
            const LineClass kind = classify_free_form_line(line, raw_length, continuation_state);
            if (kind.continuation || raw_length < MIN_LABEL_LINE_LENGTH) {
                continue;
            }
            field_from = kind.statement_start;
            if (!is_digit(line.at(field_from))) {
                continue;
            }
            field_to = field_from;
            while (is_digit(line.at(field_to + 1))) {
                ++field_to;
            }
        } else if (raw_length < MIN_LABEL_LINE_LENGTH || line.at(1) == TAB) {
            continue; // a fixed-form line led by a TAB has no label field
        }
        const LabelNumber label = read_label_number(line, field_from, field_to);
        if (!label) {
            continue;
        }
        if (table.find_label(label.number) != 0) {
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
        table.add_label(label.number);
    }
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
        if (!find_unit_spaces(source, request.fixed_form, request.debug_lines_as_comments,
                              spaces) ||
            !source.rewind()) {
            return RENUMBER_SOURCE_NOT_OPENED;
        }
        table.use_units(&spaces);
        JobProgress progress;
        return label_pass(source, request, table, nullptr, progress);
    } catch (const std::bad_alloc&) {
        return RENUMBER_NO_MEMORY;
    } catch (...) {
        return RENUMBER_INTERNAL_ERROR;
    }
}

} // namespace vornel::renumber
