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

// True once the stop above has begun: a thread that makes a temporary folder
// while it runs removes that folder again itself.
bool stopping_now();

// Compilers that may run at once: one per thread that verifies.  A run that
// verifies on several threads keeps below this, so that every group and
// every folder has its place.
inline constexpr int kProgramSlots = 64;
// The folders: one per running compiler, and a few of the front ends'.
inline constexpr int kFolderSlots = kProgramSlots + 8;

// The process groups of the programs running now, one per program; false
// when no place is left to record it.
bool record_running_group(int process_group);
void forget_running_group(int process_group);
// Whether the group is one recorded by record_running_group.
bool is_running_group(int process_group);

// Temporary folders in use, by absolute path.  record_temp_folder gives the
// place that forget_temp_folder takes, or -1 when no place is left.
int record_temp_folder(const char* path);
void forget_temp_folder(int place);

} // namespace vornel::verify
