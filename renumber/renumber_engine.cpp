#include "renumber/renumber_engine.h"

#include "platform/platform_path.h"
#include "renumber/in_place_paths.h"
#include "renumber/renumber_job.h"
#include "renumber/result_codes.h"
#include "renumber/rewrite_pass.h"
#include "renumber/source_reader.h"
#include "renumber/unit_spaces.h"

#include <algorithm>
#include <exception>
#include <new>
#include <string>

namespace vornel::renumber {

namespace {

// The comparison table of a job, as the log writes it, for its record.
void note_label_changes(const LabelTable& table, ColumnReport& columns) {
    columns.labels.clear();
    columns.labels.reserve(static_cast<size_t>(table.label_count));
    const UnitSpaces* spaces = table.unit_spaces();
    if (spaces == nullptr) {
        for (int k = 1; k <= table.label_count; ++k) {
            columns.labels.push_back(
                {table.old_labels[static_cast<size_t>(k)], table.shown_new_label(k), {}});
        }
        return;
    }
    // Grouped by unit, in the order of definition within each, as the log's
    // tables are.
    std::vector<int> positions(static_cast<size_t>(table.label_count));
    for (int k = 1; k <= table.label_count; ++k) {
        positions[static_cast<size_t>(k - 1)] = k;
    }
    std::stable_sort(positions.begin(), positions.end(), [&table](int a, int b) {
        return table.unit_of_position(a) < table.unit_of_position(b);
    });
    const std::vector<ScopingUnit>& units = spaces->units();
    int shown_unit = -1;
    std::string unit;
    for (const int k : positions) {
        if (table.unit_of_position(k) != shown_unit) {
            shown_unit = table.unit_of_position(k);
            const std::string heading = unit_heading(units[static_cast<size_t>(shown_unit)]);
            const size_t begin = heading.find_first_not_of(' ');
            unit = begin == std::string::npos
                       ? std::string()
                       : heading.substr(begin, heading.find_last_not_of(' ') + 1 - begin);
        }
        columns.labels.push_back(
            {table.old_labels[static_cast<size_t>(k)], table.shown_new_label(k), unit});
    }
}

} // namespace

namespace {

// The request of a job: the run's settings and the file's own.
JobRequest request_for(const RenumberSettings& settings, std::string_view source_path,
                       SourceForm form) {
    JobRequest request;
    request.source_path = source_path;
    request.start = settings.start;
    request.increment = settings.increment;
    request.fixed_form = form == SourceForm::fixed;
    request.debug_lines_as_comments = settings.debug_lines_as_comments;
    request.truncate_73_80 = settings.truncate_73_80;
    request.fixed_line_length = settings.fixed_line_length;
    request.window_bytes = settings.window_bytes;
    request.max_labels = settings.max_labels;
    request.per_unit = settings.per_unit;
    request.log_in_memory = settings.log_in_memory;
    request.include_folders = settings.include_folders;
    return request;
}

} // namespace

int RenumberEngine::renumber(const RenumberJob& job) {
    JobRequest request = request_for(settings_, job.source_path, job.form);
    request.destination_folder = job.destination_folder;
    request.in_place = job.in_place;
    request.output_path = job.output_path;
    request.output_folder = job.in_place ? std::string_view() : job.output_folder;
    request.output_text = job.output_text;
    if (job.output_text != nullptr) {
        job.output_text->clear();
    }
    return run_job(request);
}

int RenumberEngine::renumber_text(const RenumberText& source, std::string& renumbered) {
    renumbered.clear();
    JobRequest request = request_for(settings_, source.name, source.form);
    request.text = &source.text;
    request.text_folder = source.folder;
    request.output_text = &renumbered;
    request.log_in_memory = true;
    const int result = run_job(request);
    if (!leaves_text_aside(result) && result != RENUMBER_OK &&
        result != RENUMBER_POSSIBLE_CONVERSION_ERROR) {
        renumbered.clear(); // no renumbered text was made whole
    }
    return result;
}

bool RenumberEngine::labels_fit_per_unit(const RenumberText& source) {
    JobRequest request = request_for(settings_, source.name, source.form);
    request.text = &source.text;
    request.text_folder = source.folder;
    request.log_in_memory = false;
    return per_unit_label_pass(request) == RENUMBER_OK;
}

bool RenumberEngine::labels_fit_per_unit(std::string_view source_path, SourceForm form) {
    JobRequest request = request_for(settings_, source_path, form);
    request.log_in_memory = false;
    return per_unit_label_pass(request) == RENUMBER_OK;
}

bool RenumberEngine::append_to_log(const std::vector<std::string>& lines) {
    if (!log_.is_open()) {
        return false;
    }
    for (const std::string& line : lines) {
        log_.write(line);
    }
    return log_.flush();
}

bool RenumberEngine::continue_log(const std::string& log_path, std::string_view text) {
    if (!log_.connect(log_path)) {
        return false;
    }
    log_.write_text(text);
    return settings_.log_lines_follow || log_.flush();
}

int RenumberEngine::run_job(const JobRequest& request) {
    last_columns_ = {};
    JobProgress progress(&line_hook_);
    try {
        const int result = run_passes(request, progress);
        // A log that could not be written whole fails the file, so that no
        // run reports success over an account that is missing.
        if (!settings_.log_lines_follow && !log_.flush() && progress.log_is_started() &&
            (result == RENUMBER_OK || result == RENUMBER_POSSIBLE_CONVERSION_ERROR)) {
            return RENUMBER_LOG_NOT_OPENED;
        }
        return result;
    } catch (const std::bad_alloc&) {
        log_.flush();
        return RENUMBER_NO_MEMORY;
    } catch (const std::exception& error) {
        report_internal_error(error.what(), progress);
        return RENUMBER_INTERNAL_ERROR;
    } catch (...) {
        report_internal_error("unknown exception", progress);
        return RENUMBER_INTERNAL_ERROR;
    }
}

void RenumberEngine::report_internal_error(const char* what, const JobProgress& progress) {
    if (!progress.log_is_started()) {
        return; // the log open is another job's: the result code tells of the fault
    }
    try {
        log_.internal_error(what, progress.line_number());
        log_.flush();
    } catch (...) {
        // The result code still tells of the fault.
    }
}

int RenumberEngine::run_passes(const JobRequest& request, JobProgress& progress) {
    SourceReader source;
    const int opened = start_job(request, table_, source);
    if (opened != RENUMBER_OK) {
        return opened;
    }
    const JobPaths paths = job_paths(request);
    // Neither output may be the source itself, whatever the spelling: each
    // name is looked up once and compared with the file opened.
    if (request.destination_folder.find('\0') != std::string_view::npos) {
        return RENUMBER_OUTPUT_NOT_CREATED;
    }
    const bool in_memory = request.output_text != nullptr;
    const std::optional<platform::FileIdentity> source_id = source.identity();
    const std::optional<platform::FileIdentity> output_id =
        in_memory ? std::nullopt : platform::file_identity(paths.output);
    if (output_id && output_id == source_id) {
        return RENUMBER_OUTPUT_NOT_CREATED;
    }
    std::optional<platform::FileIdentity> log_id;
    if (request.log_in_memory) {
        log_.open_in_memory();
    } else {
        log_id = platform::file_identity(paths.log);
        if ((log_id && log_id == source_id) || !log_.connect(paths.log, log_id)) {
            return RENUMBER_LOG_NOT_OPENED;
        }
    }
    log_.header(request.source_path);
    progress.log_started();
    if (source.encoding() == fortran::SourceEncoding::not_single_byte) {
        log_.not_single_byte_text();
        return RENUMBER_NOT_SINGLE_BYTE_TEXT;
    }

    UnitSpaces spaces;
    SourceLabels labels;
    int result = request.per_unit
                     ? unit_and_label_pass(source, request, labels, spaces, table_, &log_, progress,
                                           last_columns_)
                     : label_pass(source, request, labels, table_, &log_, progress, last_columns_);
    if (result != RENUMBER_OK) {
        return result;
    }
    // A debug line, a comment here, that names a label being renumbered
    // keeps the old number: a build that reads debug lines as code needs
    // the debug lines renumbered too.
    int warned_line = 0;
    for (const ReferenceRecord& reference : labels.debug_line_references) {
        table_.enter_line(reference.line);
        if (reference.line != warned_line && table_.find_label(reference.number) != 0) {
            log_.debug_line_reference(reference.line);
            warned_line = reference.line;
        }
    }
    if (!source.rewind()) {
        return RENUMBER_SOURCE_NOT_OPENED;
    }
    // The output would be the log: the same file before the log was opened,
    // the open log, or, where neither name held anything, what the output's
    // name holds now.
    const bool output_is_log =
        !in_memory && (output_id ? output_id == log_id || log_.holds(paths.output, output_id)
                                 : !log_id && log_.is_open_log(paths.output));
    if (output_is_log) {
        log_.comparison_table(table_);
        return RENUMBER_OUTPUT_NOT_CREATED;
    }
    JobOptions options;
    options.start = request.start;
    options.increment = request.increment;
    options.fixed_form = request.fixed_form;
    options.debug_lines_as_comments = request.debug_lines_as_comments;
    options.truncate_73_80 = request.truncate_73_80;
    options.fixed_line_length = request.fixed_line_length;
    // The scratch file of an in-place job takes the source's mode and owner,
    // which it keeps when it takes the source's name.
    const std::string_view like = request.in_place ? request.source_path : std::string_view();
    result = rewrite_pass({source, paths.output, like, source.first_line_end(), log_,
                           in_memory ? std::string_view() : std::string_view(paths.aside),
                           request.output_text},
                          labels, options, table_, progress, last_columns_);
    if (leaves_text_aside(result) && !request.in_place) {
        const platform::PathParts parts = platform::split_path(request.source_path);
        log_.text_left_aside(parts.file_name(), in_place_paths(parts.file_name()).scratch);
    }
    if (result == RENUMBER_OK || result == RENUMBER_UNDEFINED_LABEL) {
        log_.total(table_.label_count);
    }
    const bool written =
        result != RENUMBER_OUTPUT_NOT_CREATED && result != RENUMBER_SOURCE_NOT_OPENED;
    if (written) {
        note_label_changes(table_, last_columns_);
    }
    if (written && last_columns_.lines_cut > 0) {
        log_.lines_cut(last_columns_.lines_cut, request.fixed_line_length);
    } else {
        last_columns_.lines_cut = 0; // no renumbered file has lost them
    }
    if (result == RENUMBER_OK) {
        log_.completed();
    }
    return result;
}

} // namespace vornel::renumber
