// Process-wide state of the batch runs, shared by both runs and read by the
// front ends' cancel handling.
#pragma once

#include <optional>
#include <string>

namespace vornel {

extern bool run_active;          // a renumbering or splitting run is in progress
extern bool interrupt_requested; // the user asked to stop; read by PumpBetweenFiles
extern std::string destination_folder;

// The program's first command-line argument, from which each renumbering run
// takes max_labels (its first character skipped, the rest read as a decimal
// number); nullopt when the program was started without arguments.
void SetFirstProgramArgument(std::optional<std::string> argument);

} // namespace vornel
