// Whether `vornel renumber --diff` colours its output.
#pragma once

#include "batch/diff_preview.h"
#include "cli/command_line.h"

namespace vornel::cli {

// `automatic` colours when standard output is a terminal.
DiffColor DiffColorFor(ColorChoice choice);

} // namespace vornel::cli
