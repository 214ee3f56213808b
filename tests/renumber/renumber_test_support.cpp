#include "tests/renumber/renumber_test_support.h"

namespace vornel::renumber_test {

std::string join_lines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += line;
        text += '\n';
    }
    return text;
}

std::vector<std::string> split_lines(std::string_view text) {
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        lines.emplace_back(text.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

renumber::RenumberSettings numbered_from(int start, int increment, bool debug_lines_as_comments,
                                         bool truncate_73_80) {
    renumber::RenumberSettings settings;
    settings.start = start;
    settings.increment = increment;
    settings.debug_lines_as_comments = debug_lines_as_comments;
    settings.truncate_73_80 = truncate_73_80;
    return settings;
}

int renumber_file(const renumber::RenumberSettings& settings, std::string_view source_path,
                  std::string_view destination_folder, int form, bool in_place,
                  renumber::ColumnReport* columns, renumber::RenumberLog* log) {
    renumber::RenumberEngine engine(settings, log);
    renumber::RenumberJob job;
    job.source_path = source_path;
    job.destination_folder = destination_folder;
    job.form = source_form_of(form);
    job.in_place = in_place;
    const int result = engine.renumber(job);
    if (columns != nullptr) {
        *columns = engine.last_columns();
    }
    return result;
}

RenumberRun renumber_text(std::string_view source, const RenumberOptions& options,
                          std::string_view file_name) {
    TempFolder folder;
    const fs::path source_path = folder.path() / std::string(file_name);
    const fs::path out = folder.path() / "out";
    fs::create_directory(out);
    write_file(source_path, source);
    renumber::RenumberSettings settings = numbered_from(
        options.start, options.increment, options.debug_lines_as_comments, options.truncate_73_80);
    settings.max_labels = options.max_labels;
    settings.fixed_line_length = options.fixed_line_length;
    settings.include_folders = options.include_folders;
    settings.per_unit = options.per_unit;
    RenumberRun run;
    run.result = renumber_file(settings, source_path.string(), out.string() + "/", options.form,
                               false, &run.columns);
    // A text the job leaves aside has the scratch name.
    const fs::path output = out / std::string(file_name);
    const fs::path aside = out / (fs::path(std::string(file_name)).stem().string() + ".f$$");
    run.output_exists = fs::exists(output);
    run.left_aside = fs::exists(aside);
    if (run.output_exists || run.left_aside) {
        run.output = read_file(run.output_exists ? output : aside);
    }
    run.log = read_file(out / "$_ERROR_$.log");
    return run;
}

} // namespace vornel::renumber_test
