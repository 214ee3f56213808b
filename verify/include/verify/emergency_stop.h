// What a run leaves running or lying around while it verifies: the process
// group of the compiler in progress and the temporary folders in use.  Both
// are recorded here so that a signal handler can end the one and remove the
// other at once (a second Ctrl-C, SIGTERM), before the process ends.
#pragma once

namespace vornel::verify {

// Kills the compiler's process group, if one is running, with every child
// of this process (on Linux, where this process takes in the compiler's
// orphans), and removes every temporary folder in use with what it holds.
// Every other thread of the process is held first, so that none makes
// anything after the removals.  Async-signal-safe: only system calls, no
// allocation.  For a process that is about to end; a second call returns
// at once.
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

// What a run makes ahead of a file's turn: its hidden work folders and the
// scratch files beside the sources.  The stop above removes them too: a
// folder with what it holds; a file, recorded before it is written, with
// the hidden temporaries it is written through (".NAME.vornel-XXXXXX").  A
// file is recorded only while nothing stands under its name, so that only
// what the run itself makes there is removed.  As many as the run needs;
// the place given is for forget_work_path, -1 when none could be had.
int record_work_folder(const char* path);
int record_work_file(const char* path);
// Only the hidden temporaries that `path` is written through, not `path`.
int record_work_temporaries(const char* path);
// A folder's file of in-place claims, open as `descriptor`: removed unless
// another run still holds a claim in it.
int record_work_claims(const char* path, int descriptor);
void forget_work_path(int place);

} // namespace vornel::verify
