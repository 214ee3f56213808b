// Entry point of the splitting engine: one Fortran source file in, one file
// per program unit and the split log out, an integer result code back.
#pragma once

#include "fortran/source_form.h"
#include "split/result_codes.h"

#include <string_view>

namespace vornel {

// unit_folder exists and ends with a path separator.  Any form other than
// FIXED_FORM is free form.  Never throws.  The messages of results -1 to -3,
// for which no log is open, go to the diagnostic stream (stderr).  Runs on
// the process's default SplitEngine, whose numbered-name counters go on from
// one call to the next.
int split_source_file(std::string_view source_path, std::string_view unit_folder, int form);

} // namespace vornel
