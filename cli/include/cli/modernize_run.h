// `vornel modernize`: the console's modernizing run over files, whole trees
// or standard input, with the preview (--diff), the check (--check) and the
// JSON report (--report-json).
#pragma once

#include "batch/modernize_batch.h"
#include "cli/command_line.h"

#include <iosfwd>
#include <string>
#include <vector>

namespace vornel::cli {

// Runs each group of files (the files of one settings file, with their
// options) in turn, or the filter when the one group reads standard input;
// `tree_problem`: a folder of -r could not be read.  The exit status of the
// run (kExitSuccess, kExitWouldChange, kExitUsage, kExitFailure).
int RunModernize(const std::vector<ConsoleOptions>& groups, bool tree_problem, std::istream& in,
                 std::ostream& out, std::ostream& err);

// The report document of a modernizing run; see docs/report-json.md.
std::string ModernizeReportJson(const std::vector<ModernizedFile>& files, const RunOutcome& outcome,
                                int exit_status);

} // namespace vornel::cli
