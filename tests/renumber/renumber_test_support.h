// Running the renumbering engine on texts in a private temporary folder.
#pragma once

#include "fortran/source_form.h"
#include "renumber/renumber_engine.h"
#include "renumber/result_codes.h"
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
    bool per_unit = false;
};

struct RenumberRun {
    int result = 0;
    std::string output;      // the renumbered file; empty when none was written
    bool left_aside = false; // written under the scratch name, not the source's
    std::string log;         // the log file as it stands after the job
    bool output_exists = false;
    renumber::ColumnReport columns;
};

// The settings of a run numbering from `start` by `increment`.
renumber::RenumberSettings numbered_from(int start = 100, int increment = 10,
                                         bool debug_lines_as_comments = true,
                                         bool truncate_73_80 = true);

// One job on an engine of its own made with `settings`, writing into `log`
// (kept open for the next job, as a run keeps it) or into a log of its own,
// closed afterwards.  `columns`, when given, receives what the job found.
int renumber_file(const renumber::RenumberSettings& settings, std::string_view source_path,
                  std::string_view destination_folder, int form = FIXED_FORM, bool in_place = false,
                  renumber::ColumnReport* columns = nullptr, renumber::RenumberLog* log = nullptr);

// Writes `source` as `file_name` into a fresh folder, renumbers it into a
// destination folder beside it and reads back both outputs.  The log is
// closed afterwards.
RenumberRun renumber_text(std::string_view source, const RenumberOptions& options = {},
                          std::string_view file_name = "t.f");

// The lines of a text, without their line feeds.
std::vector<std::string> split_lines(std::string_view text);

} // namespace vornel::renumber_test
