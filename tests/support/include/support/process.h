// Runs a program as a child process from an argument vector, without a shell:
// in a chosen working folder, with additions to the inherited environment,
// optionally on a pseudo-terminal, killed after a time limit, its standard
// output, standard error and exit status captured.  POSIX only.
#pragma once

#include "support/temp_folder.h"

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace vornel::test_support {

struct ProcessOptions {
    std::filesystem::path working_folder; // empty: this process's current directory
    // "NAME=VALUE", each replacing or adding to the inherited environment;
    // ASAN_OPTIONS and UBSAN_OPTIONS are extended instead, so that the
    // settings a sanitizer build runs under stay in force.
    std::vector<std::string> environment;
    // Standard input and standard error on a pseudo-terminal that the test
    // reads and types into; otherwise standard input reads `standard_input`.
    bool on_terminal = false;
    std::string standard_input;
    // Standard output into this file (such as /dev/full) instead of
    // ProcessResult::out.
    std::filesystem::path standard_output;
    // SIGKILL once this time has passed (also the way to kill a run midway).
    std::chrono::milliseconds kill_after = std::chrono::minutes(5);
};

struct ProcessResult {
    int exit_status = -1; // -1 when the process did not exit by itself
    int signal = 0;       // the signal that ended it, 0 when it exited
    bool killed = false;  // killed when kill_after had passed
    std::string out;
    std::string err;   // on a terminal: what the terminal showed, line ends as "\n"
    std::string error; // why the process could not be started or waited for; else empty
};

class Process {
public:
    // Starts command[0] (a path, or a name looked up in PATH) with the rest of
    // `command` as its arguments.  SIGINT is at its default and no signal is
    // blocked in the child, whatever the test runner set.
    explicit Process(const std::vector<std::string>& command, const ProcessOptions& options = {});
    // A process still running is killed and reaped.
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    void send_signal(int signal) const;
    // Waits (at most `within`) until standard error, or the terminal, shows
    // `text`; false when it did not.
    bool wait_for_error(std::string_view text,
                        std::chrono::milliseconds within = std::chrono::seconds(30));
    // On a terminal: waits (at most `within`) until it shows `prompt` after
    // the last prompt answered, then types `reply` (when not empty).
    bool answer(std::string_view prompt, std::string_view reply,
                std::chrono::milliseconds within = std::chrono::seconds(30));
    // Waits for the end (killing at the time limit) and returns what the run
    // left.  Called once.
    ProcessResult wait();

private:
    // Takes what the terminal shows within the time: the number of bytes, 0
    // for none, -1 when nothing more can come.
    int read_terminal(int timeout_ms);
    std::string error_so_far() const;

    TempFolder capture_{"vornel-capture-"};
    std::filesystem::path out_path_;
    std::filesystem::path err_path_;
    bool output_elsewhere_ = false; // standard output went to the caller's file
    pid_t pid_ = -1;
    int terminal_ = -1; // the controlling side of the pseudo-terminal
    std::string shown_; // what the terminal showed so far
    std::size_t answered_up_to_ = 0;
    std::chrono::steady_clock::time_point deadline_;
    std::string start_error_;
};

// Starts, waits and returns in one call.
ProcessResult run_process(const std::vector<std::string>& command,
                          const ProcessOptions& options = {});

// The vornel executable of this build.
std::string vornel_executable();

// The command that runs vornel with `arguments`.
std::vector<std::string> vornel_command(const std::vector<std::string>& arguments);

ProcessResult run_vornel(const std::vector<std::string>& arguments,
                         const ProcessOptions& options = {});

} // namespace vornel::test_support
