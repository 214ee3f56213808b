#include "renumber/renumber_job.h"

#include "platform/path_text.h"
#include "platform/platform_path.h"
#include "renumber/label_table.h"
#include "renumber/line_editor.h"
#include "renumber/renumber_source_file.h"
#include "renumber/rewrite_pass.h"
#include "renumber/source_line.h"
#include "renumber/source_reader.h"
#include "renumber/unit_spaces.h"

#include <new>
#include <stdexcept>
#include <string>
#include <system_error>

namespace vornel::renumber {

namespace {

inline constexpr const char* IN_PLACE_EXTENSION = ".f$$";

bool holds_nul(std::string_view text) {
    return text.find('\0') != std::string_view::npos;
}

// Makes room for the labels and opens the source (a file, not a folder):
// RENUMBER_OK, RENUMBER_NO_MEMORY or RENUMBER_SOURCE_NOT_OPENED.
int start_job(const JobRequest& request, LabelTable& table, SourceReader& source) {
    if (!table.obtain(request.max_labels, request.start, request.increment)) {
        return RENUMBER_NO_MEMORY;
    }
    const std::string source_path(request.source_path);
    if (holds_nul(request.source_path) || platform::is_directory(source_path) ||
        !source.open(source_path)) {
        return RENUMBER_SOURCE_NOT_OPENED;
    }
    return RENUMBER_OK;
}

// Label pass: every label definition into the table, in file order.
// Returns 0, or -3 / -4 (logged when there is a log), or -1 on a read failure.
int label_pass(SourceReader& source, const JobRequest& request, LabelTable& table,
               RenumberLog* log) {
    WorkingLine line;
    bool continuation_state = false;
    int line_number = 0;
    for (;;) {
        const ReadResult read = source.read_source_line(line.text());
        if (read == ReadResult::end_of_file) {
            return RENUMBER_OK;
        }
        if (read == ReadResult::failure) {
            return RENUMBER_SOURCE_NOT_OPENED;
        }
        ++line_number;
        table.enter_line(line_number);
        const int raw_length = line.size();
        const char first = line.at(1);
        if (raw_length < MIN_LABEL_LINE_LENGTH || first == 'C' || first == '*' || first == '!' ||
            first == TAB || (request.debug_lines_as_comments && first == 'D')) {
            continue;
        }
        if (code_length(line, false) == 0) {
            continue; // a blank line, a comment to the compiler
        }
        int field_from = 1;
        int field_to = LABEL_FIELD_END;
        if (!request.fixed_form) {
            if (is_free_form_comment(line, raw_length)) {
                continue;
            }
            const LineClass kind = classify_free_form_line(line, raw_length, continuation_state);
            if (kind.continuation) {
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

} // namespace

int RenumberEngine::run_job(const JobRequest& request) {
    try {
        LabelTable& table = table_;
        SourceReader source;
        const int opened = start_job(request, table, source);
        if (opened != RENUMBER_OK) {
            return opened;
        }
        const std::string source_path(request.source_path);

        const platform::PathParts parts = platform::split_path(request.source_path);
        std::string output_path;
        std::string log_path;
        if (request.in_place) {
            output_path = parts.drive + parts.directory + parts.base_name + IN_PLACE_EXTENSION;
            log_path = LOG_FILE_NAME;
        } else {
            output_path = std::string(request.destination_folder) + parts.file_name();
            log_path = std::string(request.destination_folder) + LOG_FILE_NAME;
        }
        // Neither output may be the source itself, whatever the spelling.
        if (holds_nul(request.destination_folder) ||
            platform::same_file(output_path, source_path)) {
            return RENUMBER_OUTPUT_NOT_CREATED;
        }
        if (platform::same_file(log_path, source_path)) {
            return RENUMBER_LOG_NOT_OPENED;
        }
        if (!log_.connect(log_path)) {
            return RENUMBER_LOG_NOT_OPENED;
        }
        log_.header(request.source_path);

        UnitSpaces spaces;
        int result = RENUMBER_OK;
        if (request.per_unit) {
            if (!find_unit_spaces(source, request.fixed_form, request.debug_lines_as_comments,
                                  spaces) ||
                !source.rewind()) {
                result = RENUMBER_SOURCE_NOT_OPENED;
            }
            table.use_units(&spaces);
        }
        if (result == RENUMBER_OK) {
            result = label_pass(source, request, table, &log_);
        }
        if (result == RENUMBER_OK) {
            if (!source.rewind()) {
                result = RENUMBER_SOURCE_NOT_OPENED;
            } else if (log_.is_open_log(output_path)) {
                result = RENUMBER_OUTPUT_NOT_CREATED;
                log_.comparison_table(table);
            } else {
                JobOptions options;
                options.start = request.start;
                options.increment = request.increment;
                options.fixed_form = request.fixed_form;
                options.debug_lines_as_comments = request.debug_lines_as_comments;
                options.truncate_73_80 = request.truncate_73_80;
                const std::string_view line_end = source.first_line_end();
                result = rewrite_pass({source, output_path, line_end, log_}, options, table);
                if (result == RENUMBER_OK || result == RENUMBER_UNDEFINED_LABEL) {
                    log_.total(table.label_count);
                }
                if (result == RENUMBER_OK) {
                    log_.completed();
                }
            }
        }
        log_.flush();
        return result;
    } catch (const std::bad_alloc&) {
        log_.flush();
        return RENUMBER_NO_MEMORY;
    } catch (const std::length_error&) {
        log_.flush();
        return RENUMBER_NO_MEMORY;
    } catch (...) {
        log_.flush();
        return RENUMBER_NO_MEMORY;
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
        UnitSpaces spaces;
        if (!find_unit_spaces(source, request.fixed_form, request.debug_lines_as_comments,
                              spaces) ||
            !source.rewind()) {
            return RENUMBER_SOURCE_NOT_OPENED;
        }
        table.use_units(&spaces);
        return label_pass(source, request, table, nullptr);
    } catch (...) {
        return RENUMBER_NO_MEMORY;
    }
}

RenumberEngine& renumber_engine() {
    static RenumberEngine engine;
    return engine;
}

} // namespace vornel::renumber
