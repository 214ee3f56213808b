#pragma once

#include "batch/batch_engines.h"
#include "batch/batch_host.h"
#include "batch/run_state.h"

#include <string>
#include <string_view>

namespace vornel {

// Renumbers every file of the host's source list; returns how the run ended.
RunOutcome RunRenumberBatch(BatchHost& host, BatchSession& session);

// The same in a session of its own: the run's log is closed at its end.
RunOutcome RunRenumberBatch(BatchHost& host);

// A text in memory that a run renumbers in place of a list of files (an
// editor's filter): nothing is read or written for it but the files it
// includes.
struct RenumberTextItem {
    std::string_view path;      // what the user knows it by: its log and its record name it
    std::string_view file_name; // the name its messages give it; its extension decides Auto form
    // Where its included files are looked for first, as a file's own folder:
    // empty (the current directory) or ending with a separator.
    std::string_view folder;
    std::string_view text;
};

struct TextRunOutcome {
    RunOutcome outcome;
    std::string renumbered; // the renumbered text; empty when none was made
    std::string log;        // the job's section of the renumbering log
};

// Renumbers the text with the host's settings as RunRenumberBatch renumbers
// one file into a destination folder: the same messages, record and
// summary.  The host's verification choice is not asked for: a compiler
// reads files.
TextRunOutcome RunRenumberText(BatchHost& host, const RenumberTextItem& item);

} // namespace vornel
