/*
 * Adapts the shared process runner to vornel: the constructor starts the binary with the chosen
 * folder and terminal setting, signals go to the running process, and waiting turns the runner's
 * result into a VornelResult.
 */
#include "tests/cli/vornel_process.h"

#include <csignal>

namespace vornel::cli::test {

namespace {

test_support::ProcessOptions OptionsFor(const std::string& working_directory, bool on_terminal) {
    test_support::ProcessOptions options;
    options.working_folder = working_directory;
    options.on_terminal = on_terminal;
    return options;
}

} // namespace

VornelProcess::VornelProcess(const std::vector<std::string>& arguments,
                             const std::string& working_directory, bool on_terminal)
    : process_(test_support::vornel_command(arguments),
               OptionsFor(working_directory, on_terminal)) {}

void VornelProcess::Interrupt() const {
    process_.send_signal(SIGINT);
}

VornelResult VornelProcess::Wait() {
    test_support::ProcessResult run = process_.wait();
    VornelResult result;
    result.exit_code = run.exit_status;
    result.signal = run.signal;
    result.out = std::move(run.out);
    // A failed start puts its reason in err, so tests that print err on a mismatch show it.
    result.err =
        run.error.empty() ? std::move(run.err) : "vornel could not be started: " + run.error;
    return result;
}

VornelResult RunVornel(const std::vector<std::string>& arguments,
                       const std::string& working_directory) {
    // The temporary process object lives until Wait has returned.
    return VornelProcess(arguments, working_directory).Wait();
}

} // namespace vornel::cli::test
