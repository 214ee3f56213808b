// Running the renumbering engine on texts in a private temporary folder.
#pragma once

#include "renumber/renumber_source_file.h"
#include "tests/support/normalized_tree_dump.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vornel::renumber_test {

namespace fs = std::filesystem;

// A unique folder under the system's temporary folder, removed at the end.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const fs::path& path() const { return path_; }
    // The folder as a destination text: with its trailing separator.
    std::string destination() const;

private:
    fs::path path_;
};

std::string read_file(const fs::path& path);
void write_file(const fs::path& path, std::string_view text);
// Lines joined, each ended with LF.
std::string join_lines(const std::vector<std::string>& lines);

struct RenumberOptions {
    int start = 100;
    int increment = 10;
    int form = FIXED_FORM;
    bool debug_lines_as_comments = true;
    bool truncate_73_80 = true;
    int max_labels = 1000;
};

struct RenumberRun {
    int result = 0;
    std::string output; // the renumbered file; empty when none was written
    std::string log;    // the log file as it stands after the job
    bool output_exists = false;
};

// Writes `source` as `file_name` into a fresh folder, renumbers it into a
// destination folder beside it and reads back both outputs.  The log is
// closed afterwards.
RenumberRun renumber_text(std::string_view source, const RenumberOptions& options = {},
                          std::string_view file_name = "t.f");

// The gfortran tree dump of `source` (compiled as "unit.f") cut into its
// functions, each made normal on its own: labels are local to their
// procedure, so each procedure's labels are renamed by their own order of
// appearance, and a file numbered per unit compares equal to its source.
std::optional<std::vector<std::string>>
dump_by_function(const fs::path& source, const test_support::CompileOptions& options,
                 std::string* error);

// The lines of a text, without their line feeds.
std::vector<std::string> split_lines(std::string_view text);

} // namespace vornel::renumber_test
