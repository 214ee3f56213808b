// What a run leaves running or lying around while it verifies: the process
// group of the compiler in progress and the temporary folders in use.  Both
// are recorded here so that a signal handler can end the one and remove the
// other at once (a second Ctrl-C, SIGTERM), before the process ends.
#pragma once

namespace vornel::verify {

// Kills the compiler's process group, if one is running, with every child
// of this process (on Linux, where this process takes in the compiler's
// orphans), and removes every temporary folder in use with what it holds.
// Async-signal-safe: only system calls, no allocation.  For a process that
// is about to end.
void stop_programs_and_remove_temp_folders_now();

// The process group of the program being run; 0 for none.
void record_running_group(int process_group);

// Temporary folders in use, by absolute path; at most a few at a time.
// false when no place is left to record it.
bool record_temp_folder(const char* path);
void forget_temp_folder(const char* path);

} // namespace vornel::verify
