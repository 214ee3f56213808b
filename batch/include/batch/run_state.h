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

// max_labels for a renumbering run: 1000 without a first argument; otherwise
// the argument less its first character read as a decimal number, 50 when that
// gives 0 or less ("/2000" gives 2000; "/0", "/abc", "/" and "2000" give 50).
int MaxLabelsFromFirstArgument();

// How the last run ended, for front ends that turn it into an exit status.
enum class RunEnd {
    not_started,
    invalid_options,     // start or increment out of range; no file touched
    missing_destination, // the destination folder does not exist; no file touched
    folder_not_created,  // a unit folder could not be made; the run stopped there
    completed,           // every file of the list was processed
    cancelled,           // the user chose Cancel on a file's message
    interrupted,         // the user confirmed an interrupt
    out_of_memory,       // result -10: the application is to end
};

struct RunOutcome {
    RunEnd end = RunEnd::not_started;
    int files_processed = 0; // n of the closing summary
    int errors = 0;          // files whose result counted as an error
};

// Filled in by every run of either batch.
extern RunOutcome last_run_outcome;

} // namespace vornel
