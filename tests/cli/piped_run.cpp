/*
 * Runs one vornel process to its end with its three standard streams bound to files in a private
 * temporary folder. The input is written whole before the start and both outputs are read back
 * only after the process has ended, so no pipe can fill up and block either side. A process that
 * outlives the deadline is killed and reported through the signal field.
 */
#include "tests/cli/piped_run.h"

#include "support/process.h"
#include "tests/cli/temp_folder.h"

#include <chrono>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace vornel::cli::test {

VornelResult RunVornelWithInput(const std::vector<std::string>& arguments,
                                const std::string& working_directory, const std::string& input,
                                const std::vector<std::string>& environment) {
    TempFolder files;
    const std::string in_path = files / "in";
    const std::string out_path = files / "out";
    const std::string err_path = files / "err";
    WriteFile(in_path, input);

    std::vector<std::string> all = test_support::vornel_command(arguments);
    std::vector<char*> argv;
    for (std::string& argument : all)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    // The caller's entries come before the inherited ones, so a lookup that takes the first match
    // finds the caller's TMPDIR and not the test's own.
    std::vector<std::string> variables = environment;
    std::vector<char*> envp;
    for (std::string& variable : variables)
        envp.push_back(variable.data());
    for (char** variable = environ; *variable != nullptr; ++variable)
        envp.push_back(*variable);
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, in_path.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    // File actions run in the order they were added: the three streams are opened before the child
    // changes its folder.
    posix_spawn_file_actions_addchdir_np(&actions, working_directory.c_str());
    VornelResult result;
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        result.err = "vornel could not be started";
        return result;
    }
    posix_spawn_file_actions_destroy(&actions);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            // This wait blocks until the killed child is reaped, and leaves SIGKILL in status for
            // the decoding below.
            waitpid(pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (WIFEXITED(status))
        result.exit_code = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        result.signal = WTERMSIG(status);
    result.out = ReadFile(out_path);
    result.err = ReadFile(err_path);
    return result;
}

} // namespace vornel::cli::test
