// The dialog's "Preview...": a renumbering run through the shared preview
// sink, over the selected file or every file of the list, that writes
// nothing beside the sources and collects the unified diff of each file.
#pragma once

#include "batch/diff_preview_host.h"

#include <optional>
#include <sstream>
#include <string>

namespace vornel::app {

struct PreviewResult {
    bool started = false;  // false when no private folder could be made
    std::string diff;      // the unified diffs of all files, in list order
    std::string summary;   // the run's closing line, empty when it ended early
    bool complete = false; // every diff was read and kept
};

// Runs the preview with the dialog's settings and front end.  `only_row`
// limits it to one entry of the list.  Messages about files go to the front
// end; the summary goes into the result instead of a message box.
PreviewResult RunPreview(const RunSettings& settings, const FrontEnd& front,
                         std::optional<int> only_row);

} // namespace vornel::app
