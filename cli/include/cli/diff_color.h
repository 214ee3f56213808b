// Whether `vornel renumber --diff` colours its output.
#pragma once

#include "batch/diff_preview.h"
#include "cli/command_line.h"

namespace vornel::cli {

// `automatic` colours when standard output is a terminal, unless NO_COLOR is
// set to a non-empty value or TERM is "dumb" (null: not set); `always` and
// `never` hold whatever the environment says.
DiffColor DiffColorFor(ColorChoice choice, bool stdout_is_terminal, const char* no_color,
                       const char* term);

// DiffColorFor with the process's standard output and environment.
DiffColor DiffColorFor(ColorChoice choice);

} // namespace vornel::cli
