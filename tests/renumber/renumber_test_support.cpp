#include "tests/renumber/renumber_test_support.h"

#include <atomic>
#include <chrono>
#include <fstream>
#include <random>
#include <sstream>

namespace vornel::renumber_test {

TempFolder::TempFolder() {
    static std::atomic<unsigned> counter{0};
    std::random_device seed;
    for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
        const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
        fs::path candidate =
            fs::temp_directory_path() / ("vornel-renumber-test-" + std::to_string(seed()) + "-" +
                                         std::to_string(counter++) + "-" + std::to_string(stamp));
        std::error_code ec;
        if (fs::create_directory(candidate, ec)) {
            path_ = candidate;
        }
    }
}

TempFolder::~TempFolder() {
    std::error_code ec;
    if (!path_.empty()) {
        fs::remove_all(path_, ec);
    }
}

std::string TempFolder::destination() const {
    return path_.string() + "/";
}

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void write_file(const fs::path& path, std::string_view text) {
    std::ofstream out(path, std::ios::binary);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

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
    run.result = renumber_source_file(source_path.string(), out.string() + "/", options.start,
                                      options.increment, options.form,
                                      options.debug_lines_as_comments, options.truncate_73_80);
    close_renumbering_log();
    const fs::path output = out / std::string(file_name);
    run.output_exists = fs::exists(output);
    if (run.output_exists) {
        run.output = read_file(output);
    }
    run.log = read_file(out / "$_ERROR_$.log");
    return run;
}

std::optional<std::vector<std::string>>
dump_by_function(const fs::path& source, const test_support::CompileOptions& options,
                 std::string* error) {
    const auto dump = test_support::raw_tree_dump(source, "unit.f", options, error);
    if (!dump) {
        return std::nullopt;
    }
    std::vector<std::string> functions;
    size_t from = 0;
    while (from < dump->size()) {
        size_t end = dump->find("\n}\n", from);
        end = end == std::string::npos ? dump->size() : end + 3;
        functions.push_back(test_support::normalize_tree_dump(dump->substr(from, end - from)));
        from = end;
    }
    return functions;
}

} // namespace vornel::renumber_test
