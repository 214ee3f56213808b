// Runs the built vornel binary from an argument vector, without a shell:
// standard input reads nothing (or a pseudo-terminal), standard output and
// standard error are kept apart, the current directory is chosen by the test.
#pragma once

#include <string>
#include <sys/types.h>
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
    // Starts VORNEL_EXE with `arguments` (argv[0] is added) in `working_directory`;
    // its output is collected in files under `output_folder`.  With
    // `on_terminal` standard input and standard error are a pseudo-terminal
    // that the test reads and types into.
    VornelProcess(const std::vector<std::string>& arguments, const std::string& working_directory,
                  const std::string& output_folder, bool on_terminal = false);
    ~VornelProcess();
    VornelProcess(const VornelProcess&) = delete;
    VornelProcess& operator=(const VornelProcess&) = delete;

    bool started() const { return pid_ > 0; }
    void Interrupt() const; // sends SIGINT
    // Waits (at most 30 seconds) until standard error holds `text`.
    bool WaitForError(const std::string& text) const;
    // On a terminal: waits (at most 30 seconds) until it shows `text`, then
    // types `reply` (when not empty).
    bool Answer(const std::string& text, const std::string& reply);
    // Waits (at most a minute, then kills) and returns what the run left; on
    // a terminal, err holds what the terminal showed (line ends as "\n").
    VornelResult Wait();

private:
    // Takes what the terminal shows within the time: the number of bytes, 0
    // for none, -1 when nothing more can come.
    int ReadTerminal(int timeout_ms);

    pid_t pid_ = -1;
    int terminal_ = -1; // the pseudo-terminal's controlling side
    std::string shown_; // what the terminal showed so far
    std::size_t answered_up_to_ = 0;
    std::string out_path_;
    std::string err_path_;
};

// Starts, waits and returns in one call.
VornelResult RunVornel(const std::vector<std::string>& arguments,
                       const std::string& working_directory);

} // namespace vornel::cli::test
