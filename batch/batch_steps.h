// The steps that the renumbering and the splitting run share.
#pragma once

#include <string_view>

#include "batch/batch_host.h"
#include "renumber/renumber_source_file.h"

namespace vornel {

// Trims the destination text, appends a separator and checks that the folder
// exists; stores the result in destination_folder.  On a missing folder shows
// the message under `caption` and returns false.
bool PrepareDestinationFolder(BatchHost& host, std::string_view caption);

// Fixed form for ".f", ".for" and ".f77" in any letter case; free form otherwise.
SourceForm FormForFile(std::string_view extension);

// Handles pending events between two files; returns true when the user
// confirmed an interrupt.
bool PumpBetweenFiles(BatchHost& host);

// Clears run_active and interrupt_requested and enables the actions again.
void EndRun(BatchHost& host);

} // namespace vornel
