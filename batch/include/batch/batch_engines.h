// The engine entry points that the batch runs call.  They are the real engines
// unless a test puts fakes in their place.
#pragma once

#include "renumber/renumber_source_file.h"

#include <string_view>

namespace vornel {

// renumber_source_file_with_columns: `columns`, when given, receives what the
// job found in the columns of its lines; the renumbered file goes into
// `output_folder` when that is given, the log into the destination folder.
using RenumberEngine = int (*)(std::string_view source_path, std::string_view destination_folder,
                               int start, int increment, int form, bool debug_lines_as_comments,
                               bool truncate_73_80, int fixed_line_length,
                               const std::vector<std::string>& include_folders,
                               renumber::ColumnReport* columns, std::string_view output_folder);
using SplitEngine = int (*)(std::string_view source_path, std::string_view unit_folder, int form);
// Whether a file's labels would be accepted with each program unit numbered
// on its own (labels_fit_per_unit).
using PerUnitProbe = bool (*)(std::string_view source_path, int form, bool debug_lines_as_comments);

struct BatchEngines {
    RenumberEngine renumber;
    SplitEngine split;
    PerUnitProbe fits_per_unit = nullptr; // none: no hint is given
};

// The engines in force: renumber_source_file and split_source_file by default.
const BatchEngines& CurrentBatchEngines();

// For tests only: replaces the engines; ResetBatchEngines brings the real ones back.
void SetBatchEnginesForTesting(const BatchEngines& engines);
void ResetBatchEngines();

} // namespace vornel
