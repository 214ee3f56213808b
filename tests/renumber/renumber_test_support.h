// Running the renumbering engine on texts in a private temporary folder.
#pragma once

#include "renumber/renumber_source_file.h"
#include "support/files.h"
#include "support/temp_folder.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace vornel::renumber_test {

namespace fs = std::filesystem;

using test_support::read_file;
using test_support::TempFolder;
using test_support::write_file;

// Lines joined, each ended with LF.
std::string join_lines(const std::vector<std::string>& lines);

struct RenumberOptions {
    int start = 100;
    int increment = 10;
    int form = FIXED_FORM;
    bool debug_lines_as_comments = true;
    bool truncate_73_80 = true;
    int max_labels = 1000;
    int fixed_line_length = 72; // 0: no limit
    std::vector<std::string> include_folders = {};
};

struct RenumberRun {
    int result = 0;
    std::string output;      // the renumbered file; empty when none was written
    bool left_aside = false; // written under the scratch name, not the source's
    std::string log;         // the log file as it stands after the job
    bool output_exists = false;
    renumber::ColumnReport columns;
};

// Writes `source` as `file_name` into a fresh folder, renumbers it into a
// destination folder beside it and reads back both outputs.  The log is
// closed afterwards.
RenumberRun renumber_text(std::string_view source, const RenumberOptions& options = {},
                          std::string_view file_name = "t.f");

// The lines of a text, without their line feeds.
std::vector<std::string> split_lines(std::string_view text);

} // namespace vornel::renumber_test
