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

RenumberRun renumber_text(std::string_view source, const RenumberOptions& options,
                          std::string_view file_name) {
    TempFolder folder;
    const fs::path source_path = folder.path() / std::string(file_name);
    const fs::path out = folder.path() / "out";
    fs::create_directory(out);
    write_file(source_path, source);
    max_labels = options.max_labels;
    in_place = false;
    RenumberRun run;
    run.result = renumber_source_file_with_columns(
        source_path.string(), out.string() + "/", options.start, options.increment, options.form,
        options.debug_lines_as_comments, options.truncate_73_80, options.fixed_line_length,
        options.include_folders, &run.columns);
    close_renumbering_log();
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
