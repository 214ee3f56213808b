// Runs the built vornel binary from an argument vector, without a shell:
// standard input reads nothing, standard output and standard error are kept
// apart, the current directory is chosen by the test.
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
    // its output is collected in files under `output_folder`.
    VornelProcess(const std::vector<std::string>& arguments, const std::string& working_directory,
                  const std::string& output_folder);
    ~VornelProcess();
    VornelProcess(const VornelProcess&) = delete;
    VornelProcess& operator=(const VornelProcess&) = delete;

    bool started() const { return pid_ > 0; }
    void Interrupt() const; // sends SIGINT
    // Waits (at most 30 seconds) until standard error holds `text`.
    bool WaitForError(const std::string& text) const;
    // Waits (at most a minute, then kills) and returns what the run left.
    VornelResult Wait();

private:
    pid_t pid_ = -1;
    std::string out_path_;
    std::string err_path_;
};

// Starts, waits and returns in one call.
VornelResult RunVornel(const std::vector<std::string>& arguments,
                       const std::string& working_directory);

} // namespace vornel::cli::test
