// Starts a program from an argument vector, without a shell, and waits for it
// within a time limit.  The one place where processes are started, so that a
// Windows build can put CreateProcess behind the same function.
#pragma once

#include <atomic>
#include <chrono>
#include <string>
#include <vector>

namespace vornel::verify {

struct ProgramRun {
    enum class Status {
        exited,      // the program ended by itself; exit_code holds its status
        timed_out,   // the time limit passed; the program and its children were killed
        abandoned,   // the caller gave up on it (`abandon`); killed the same way
        not_started, // the program could not be started; error says why
    };
    Status status = Status::not_started;
    int exit_code = -1; // exit status, or -1 when the program ended by a signal
    std::string error;
};

// Runs arguments[0] (an absolute path; PATH is not searched) with the given
// arguments.  Standard input reads nothing; standard output and standard error
// both go to the file output_path, created or replaced.  Once *abandon is
// true (when given) the program is killed as at its time limit.
ProgramRun run_program(const std::vector<std::string>& arguments, const std::string& output_path,
                       std::chrono::milliseconds time_limit,
                       const std::atomic<bool>* abandon = nullptr);

} // namespace vornel::verify
