// Runs the built vornel binary through the shared process runner: standard
// input reads nothing (or a pseudo-terminal), standard output and standard
// error are kept apart, the current directory is chosen by the test.
#pragma once

#include "support/process.h"

#include <string>
#include <vector>

namespace vornel::cli::test {

struct VornelResult {
    int exit_code = -1; // -1 when the process ended by a signal
    int signal = 0;     // the signal that ended it, 0 when it exited
    std::string out;
    std::string err;
};

class VornelProcess {
public:
    // Starts vornel with `arguments` in `working_directory`.  With
    // `on_terminal` standard input and standard error are a pseudo-terminal
    // that the test reads and types into.
    VornelProcess(const std::vector<std::string>& arguments, const std::string& working_directory,
                  bool on_terminal = false);

    bool started() const { return process_.started(); }
    void Interrupt() const; // sends SIGINT
    // Waits (at most 30 seconds) until standard error holds `text`.
    bool WaitForError(const std::string& text) { return process_.wait_for_error(text); }
    // On a terminal: waits (at most 30 seconds) until it shows `text`, then
    // types `reply` (when not empty).
    bool Answer(const std::string& text, const std::string& reply) {
        return process_.answer(text, reply);
    }
    // Waits (killing it five minutes after its start) and returns what the run left; on
    // a terminal, err holds what the terminal showed (line ends as "\n").
    VornelResult Wait();

private:
    test_support::Process process_;
};

// Starts, waits and returns in one call.
VornelResult RunVornel(const std::vector<std::string>& arguments,
                       const std::string& working_directory);

} // namespace vornel::cli::test
