// The second pass of a renumber job: reads the source again from its first
// line and writes the renumbered file, with label definitions and references
// rewritten, lengthened fixed-form lines continued, marker lines where a label
// is undefined or doubtful, and the comparison table into the log.
#pragma once

#include "renumber/column_report.h"
#include "renumber/line_editor.h"

#include <string>
#include <string_view>

namespace vornel::renumber {

class JobProgress;
class LabelTable;
class RenumberLog;
class SourceReader;
struct SourceLabels;

struct RewriteFiles {
    SourceReader& source;           // rewound to its first line
    const std::string& output_path; // the renumbered file
    std::string_view output_like;   // the file whose mode and owner it gets; empty for none
    std::string_view line_end;      // as the source's first line ends
    RenumberLog& log;
    // The name the file takes instead when the job leaves it aside; empty:
    // output_path whatever the result.
    std::string_view aside_path = {};
    // When given, the renumbered text is kept here instead of a file.
    std::string* output_text = nullptr;
};

// Returns renumber_status: 0, or the code of the last event of the file
// (-5, -7, -8, -9), -2 when the renumbered file cannot be created or written,
// -1 when reading the source fails.  Counts in `columns` the lines whose
// sequence field truncation drops.
// The labels are those the label pass found in the source.
int rewrite_pass(RewriteFiles files, const SourceLabels& labels, const JobOptions& options,
                 LabelTable& table, JobProgress& progress, ColumnReport& columns);

} // namespace vornel::renumber
