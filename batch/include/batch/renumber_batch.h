#pragma once

#include "batch/batch_engines.h"
#include "batch/front_end.h"
#include "batch/run_state.h"

#include <string>
#include <string_view>

namespace vornel {

// Renumbers every file of the settings' list; returns how the run ended.
// The run works on its own copy of the settings.
RunOutcome RunRenumberBatch(RunSettings settings, const FrontEnd& front, BatchSession& session);

// The same in a session of its own: the run's log is closed at its end.
RunOutcome RunRenumberBatch(RunSettings settings, const FrontEnd& front);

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

// Renumbers the text with the settings as RunRenumberBatch renumbers one
// file into a destination folder: the same messages, record and summary.
// The settings' list and verification are not used: a compiler reads files.
TextRunOutcome RunRenumberText(const RunSettings& settings, const FrontEnd& front,
                               const RenumberTextItem& item);

} // namespace vornel
