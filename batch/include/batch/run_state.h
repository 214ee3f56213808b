// Process-wide state of the batch runs, shared by both runs and read by the
// front ends' cancel handling.
#pragma once

#include <atomic>
#include <string>

namespace vornel {

// Atomic: the dialog's preview runs on a thread of its own while the
// window's thread reads them.
extern std::atomic<bool> run_active;          // a renumbering or splitting run is in progress
extern std::atomic<bool> interrupt_requested; // the user asked to stop; read by PumpBetweenFiles

// How a run ended, returned by both runs; the front ends turn it into an exit
// status.
enum class RunEnd {
    not_started,
    invalid_options,     // start or increment out of range; no file touched
    missing_destination, // the destination folder does not exist; no file touched
    folder_not_created,  // a unit folder could not be made; the run stopped there
    completed,           // every file of the list was processed
    cancelled,           // the user chose Cancel on a file's message
    interrupted,         // the user confirmed an interrupt
    out_of_memory,       // no memory for the work areas: the application is to end
};

struct RunOutcome {
    RunEnd end = RunEnd::not_started;
    int files_processed = 0; // n of the closing summary
    int errors = 0;          // files whose result counted as an error
    // Renumbering: the lines whose sequence field truncation dropped, in the
    // renumbered files written, at the run's fixed line length.
    int lines_cut = 0;
    int fixed_line_length = 72;
};

} // namespace vornel
