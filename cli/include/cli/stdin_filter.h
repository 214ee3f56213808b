// `vornel renumber -`: the editor filter.  The program comes on standard
// input and the renumbered program goes to standard output; nothing else is
// written there.  Messages and the renumbering log go to standard error only
// when the file is not renumbered cleanly (the log to --log FILE instead when
// that is given), and then standard output stays empty, so that an editor
// never replaces a buffer with a partial program.
#pragma once

#include "cli/command_line.h"

#include <iosfwd>

namespace vornel::cli {

// Runs the filter and returns the exit status (0 renumbered, 1 not).  The
// text is renumbered in memory, where nothing is written but the outputs
// asked for (--log, --report-json); only --verify puts it into a private
// temporary folder, as the compiler reads files.
int RunStdinFilter(const ConsoleOptions& options, std::istream& in, std::ostream& out,
                   std::ostream& err);

// The file name the text goes by in messages, whose extension chooses its
// form: the last part of `stdin_name`, or "stdin" when that gives no usable
// file name (and "stdin.log" for the renumbering log's own name).
std::string FilterFileName(const std::string& stdin_name);

} // namespace vornel::cli
