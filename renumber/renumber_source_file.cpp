/*
 * Offers the renumbering engine as plain functions around one engine shared by the whole process.
 * Calls that work on a source first copy the process-wide variables into the engine's settings,
 * then run it; calls that only concern the log go to the engine directly. Because the engine lives
 * on between calls, settings that are not copied each time keep the value of the last job.
 */
#include "renumber/renumber_source_file.h"

#include "platform/platform_path.h"
#include "renumber/renumber_engine.h"
#include "renumber/source_line.h"

namespace vornel {

// These are read at the start of a call, so a change takes effect with the next job or fit check.
int max_labels = 1000;
bool in_place = false;
bool per_unit = false;
bool log_lines_follow = false;

namespace {

// Built on first use and kept until the process ends, so the log functions below reach the same
// engine that ran the jobs.
renumber::RenumberEngine& default_engine() {
    static renumber::RenumberEngine engine;
    return engine;
}

// The default engine with the process-wide settings of this moment.
renumber::RenumberEngine& configured_engine() {
    renumber::RenumberEngine& engine = default_engine();
    engine.settings.max_labels = max_labels;
    engine.settings.in_place = in_place;
    engine.settings.per_unit = per_unit;
    engine.settings.log_lines_follow = log_lines_follow;
    return engine;
}

} // namespace

// Runs with the standard code end, no include folders and no column report.
int renumber_source_file(std::string_view source_path, std::string_view destination_folder,
                         int start, int increment, int form, bool debug_lines_as_comments,
                         bool truncate_73_80) {
    return renumber_source_file_with_columns(source_path, destination_folder, start, increment,
                                             form, debug_lines_as_comments, truncate_73_80,
                                             renumber::FIXED_CODE_END, {}, nullptr);
}

// Sets each per-job setting anew, even to an empty value, so that nothing of an earlier job's
// folders or output path carries over.
int renumber_source_file_with_columns(std::string_view source_path,
                                      std::string_view destination_folder, int start, int increment,
                                      int form, bool debug_lines_as_comments, bool truncate_73_80,
                                      int fixed_line_length,
                                      const std::vector<std::string>& include_folders,
                                      renumber::ColumnReport* columns,
                                      std::string_view output_folder) {
    renumber::RenumberEngine& engine = configured_engine();
    engine.settings.fixed_line_length = fixed_line_length;
    engine.settings.include_folders = include_folders;
    engine.settings.output_path.clear();
    // A job in place ignores the caller's output folder.
    engine.settings.output_folder = in_place ? std::string() : std::string(output_folder);
    const int result =
        engine.renumber_source_file(source_path, destination_folder, start, increment,
                                    source_form_of(form), debug_lines_as_comments, truncate_73_80);
    // The report is copied whatever the result code, so a refused job can still tell where it
    // stopped. A null `columns` asks for none.
    if (columns != nullptr) {
        *columns = engine.last_columns();
    }
    return result;
}

bool labels_fit_per_unit(std::string_view source_path, int form, bool debug_lines_as_comments) {
    // At the line length of the last job: the batch asks after a job on the file.
    return configured_engine().labels_fit_per_unit(source_path, source_form_of(form),
                                                   debug_lines_as_comments);
}

// Uses the engine as it stands: the process-wide settings are not copied for log calls.
bool append_to_renumbering_log(const std::vector<std::string>& lines) {
    return default_engine().append_to_log(lines);
}

bool continue_renumbering_log(const std::string& log_path, std::string_view text) {
    return default_engine().continue_log(log_path, text);
}

bool end_renumbering_log_section() {
    return default_engine().end_log_section();
}

bool close_renumbering_log() {
    return default_engine().close_log();
}

} // namespace vornel
