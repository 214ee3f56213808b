// Entry point of the splitting engine: one Fortran source file in, one file
// per program unit and the split log out, an integer result code back.
#pragma once

#include "fortran/source_form.h"

#include <string_view>

namespace vornel {

// Result codes of split_source_file.
inline constexpr int SPLIT_OK = 0;
inline constexpr int SPLIT_SOURCE_NOT_OPENED = -1;
inline constexpr int SPLIT_SCRATCH_NOT_CREATED = -2;
inline constexpr int SPLIT_LOG_NOT_CREATED = -3;
inline constexpr int SPLIT_NAME_SPACE_EXHAUSTED = -4;
inline constexpr int SPLIT_UNIT_FILE_NOT_WRITTEN = -6;

// unit_folder exists and ends with a path separator.  Any form other than
// FIXED_FORM is free form.  Never throws.  The messages of results -1 to -3,
// for which no log is open, go to the diagnostic stream (stderr).
int split_source_file(std::string_view source_path, std::string_view unit_folder, int form);

} // namespace vornel
