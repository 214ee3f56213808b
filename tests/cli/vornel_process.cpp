#include "tests/cli/vornel_process.h"

#include "tests/cli/temp_folder.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace vornel::cli::test {

VornelProcess::VornelProcess(const std::vector<std::string>& arguments,
                             const std::string& working_directory, const std::string& output_folder,
                             bool on_terminal) {
    static std::atomic<int> counter{0};
    const std::string stem = output_folder + "/run" + std::to_string(counter++);
    out_path_ = stem + ".out";
    err_path_ = stem + ".err";

    std::vector<std::string> all{VORNEL_EXE};
    all.insert(all.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& argument : all) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);

    std::string terminal_path;
    if (on_terminal) {
        terminal_ = posix_openpt(O_RDWR | O_NOCTTY);
        if (terminal_ < 0 || grantpt(terminal_) != 0 || unlockpt(terminal_) != 0) {
            return;
        }
        terminal_path = ptsname(terminal_);
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (on_terminal) {
        posix_spawn_file_actions_addopen(&actions, 0, terminal_path.c_str(), O_RDWR | O_NOCTTY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, terminal_path.c_str(), O_RDWR | O_NOCTTY, 0);
    } else {
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, err_path_.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
    }
    posix_spawn_file_actions_addopen(&actions, 1, out_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addchdir_np(&actions, working_directory.c_str());
    // The child starts with SIGINT at its default whatever the test runner set.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGINT);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    if (posix_spawn(&pid_, argv[0], &actions, &attributes, argv.data(), environ) != 0) {
        pid_ = -1;
    }
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
}

VornelProcess::~VornelProcess() {
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (terminal_ >= 0) {
        close(terminal_);
    }
}

int VornelProcess::ReadTerminal(int timeout_ms) {
    pollfd ready{terminal_, POLLIN, 0};
    if (poll(&ready, 1, timeout_ms) <= 0) {
        return 0;
    }
    char buffer[4096];
    const ssize_t count = read(terminal_, buffer, sizeof buffer);
    if (count <= 0) {
        return -1; // the other side is closed: the program has ended
    }
    for (ssize_t i = 0; i < count; ++i) {
        if (buffer[i] != '\r') {
            shown_ += buffer[i];
        }
    }
    return static_cast<int>(count);
}

bool VornelProcess::Answer(const std::string& text, const std::string& reply) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    std::size_t found;
    while ((found = shown_.find(text, answered_up_to_)) == std::string::npos) {
        if (std::chrono::steady_clock::now() > deadline || ReadTerminal(50) < 0) {
            return false;
        }
    }
    answered_up_to_ = found + text.size();
    return reply.empty() ||
           write(terminal_, reply.data(), reply.size()) == static_cast<ssize_t>(reply.size());
}

void VornelProcess::Interrupt() const {
    if (pid_ > 0) {
        kill(pid_, SIGINT);
    }
}

bool VornelProcess::WaitForError(const std::string& text) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (ReadFile(err_path_).find(text) == std::string::npos) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    return true;
}

VornelResult VornelProcess::Wait() {
    VornelResult result;
    if (pid_ <= 0) {
        result.err = "vornel could not be started";
        return result;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    int status = 0;
    while (waitpid(pid_, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &status, 0);
            break;
        }
        if (terminal_ >= 0) {
            ReadTerminal(2); // keeps the terminal from filling up
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    pid_ = -1;
    if (WIFEXITED(status)) {
        result.exit_code = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result.signal = WTERMSIG(status);
    }
    result.out = ReadFile(out_path_);
    if (terminal_ >= 0) {
        while (ReadTerminal(0) > 0) {
        }
        result.err = shown_;
    } else {
        result.err = ReadFile(err_path_);
    }
    return result;
}

VornelResult RunVornel(const std::vector<std::string>& arguments,
                       const std::string& working_directory) {
    TempFolder output;
    VornelProcess process(arguments, working_directory, output.path().string());
    return process.Wait();
}

} // namespace vornel::cli::test
