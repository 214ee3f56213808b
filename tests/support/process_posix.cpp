/*
 * Starts a program with posix_spawn and follows it to its end, its streams going to files in a
 * capture folder or, for input and errors, to a pseudo-terminal. The constructor leaves either a
 * positive pid_ or a start_error_ that wait() passes on. In between, wait_for_error and answer
 * search what was shown so far, and on a terminal also drain it into shown_, which wait()
 * completes and returns. wait() resets pid_ once it is done with the child, so the destructor
 * cannot kill a number that may since belong to another process.
 */
#include "support/files.h"
#include "support/process.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// POSIX leaves it to the program to declare this variable. It has to stand at global scope, since
// inside the namespace it would name a different one.
extern char** environ;

namespace vornel::test_support {
namespace {

using Clock = std::chrono::steady_clock;

// The result points into the text behind `assignment` and holds only while that text is neither
// changed nor destroyed.
std::string_view name_of(std::string_view assignment) {
    return assignment.substr(0, assignment.find('='));
}

bool extends_instead_of_replacing(std::string_view name) {
    return name == "ASAN_OPTIONS" || name == "UBSAN_OPTIONS";
}

std::vector<std::string> merged_environment(const std::vector<std::string>& additions) {
    std::vector<std::string> merged;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        merged.emplace_back(*entry);
    }
    // Additions are applied in turn to the merged list, so a later one also replaces or extends an
    // earlier one of the same name.
    for (const std::string& addition : additions) {
        const std::string_view name = name_of(addition);
        bool placed = false;
        for (std::string& entry : merged) {
            if (name_of(entry) != name) {
                continue;
            }
            if (extends_instead_of_replacing(name)) {
                // Skips the name and its equals sign: ASAN_OPTIONS=a=1 with the addition
                // ASAN_OPTIONS=b=2 becomes ASAN_OPTIONS=a=1:b=2.
                entry += ":" + addition.substr(name.size() + 1);
            } else {
                entry = addition;
            }
            placed = true;
        }
        if (!placed) {
            merged.push_back(addition);
        }
    }
    return merged;
}

// The pointers lead into the strings of `texts`, which must outlive them unchanged. The closing
// null marks the end of the array for the spawn call.
std::vector<char*> pointers_to(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    pointers.reserve(texts.size() + 1);
    for (std::string& text : texts) {
        pointers.push_back(text.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

// Ties the destroy call to the scope, so the constructor of Process can return early without
// leaking. A copy would destroy the same structure twice.
class SpawnFileActions {
public:
    SpawnFileActions() { posix_spawn_file_actions_init(&actions_); }
    ~SpawnFileActions() { posix_spawn_file_actions_destroy(&actions_); }
    SpawnFileActions(const SpawnFileActions&) = delete;
    SpawnFileActions& operator=(const SpawnFileActions&) = delete;
    posix_spawn_file_actions_t* get() { return &actions_; }

private:
    posix_spawn_file_actions_t actions_;
};

class SpawnAttributes {
public:
    SpawnAttributes() { posix_spawnattr_init(&attributes_); }
    ~SpawnAttributes() { posix_spawnattr_destroy(&attributes_); }
    SpawnAttributes(const SpawnAttributes&) = delete;
    SpawnAttributes& operator=(const SpawnAttributes&) = delete;
    posix_spawnattr_t* get() { return &attributes_; }

private:
    posix_spawnattr_t attributes_;
};

} // namespace

// The deadline counts from here and not from the call of wait(), so time spent in wait_for_error
// or answer uses up kill_after too.
Process::Process(const std::vector<std::string>& command, const ProcessOptions& options)
    : out_path_(capture_ / "stdout"), err_path_(capture_ / "stderr"),
      deadline_(Clock::now() + options.kill_after) {
    if (command.empty()) {
        start_error_ = "no program given";
        return;
    }
    std::string terminal_path;
    if (options.on_terminal) {
        // O_NOCTTY keeps the terminal from becoming the controlling terminal of the test process.
        // On the early return below the descriptor is left to the destructor.
        terminal_ = posix_openpt(O_RDWR | O_NOCTTY);
        if (terminal_ < 0 || grantpt(terminal_) != 0 || unlockpt(terminal_) != 0) {
            start_error_ = std::string("no pseudo-terminal: ") + std::strerror(errno);
            return;
        }
        // ptsname may return a static buffer that a later call overwrites, so the name is copied
        // at once.
        terminal_path = ptsname(terminal_);
    }

    SpawnFileActions actions;
    if (options.on_terminal) {
        posix_spawn_file_actions_addopen(actions.get(), STDIN_FILENO, terminal_path.c_str(),
                                         O_RDWR | O_NOCTTY, 0);
        posix_spawn_file_actions_addopen(actions.get(), STDERR_FILENO, terminal_path.c_str(),
                                         O_RDWR | O_NOCTTY, 0);
    } else {
        // Input from a plain file ends by itself with end of file, and no pipe has to be fed while
        // the child runs.
        const std::filesystem::path in_path = capture_ / "stdin";
        if (!write_file(in_path, options.standard_input)) {
            start_error_ = "the standard input could not be written";
            return;
        }
        posix_spawn_file_actions_addopen(actions.get(), STDIN_FILENO, in_path.c_str(), O_RDONLY, 0);
        posix_spawn_file_actions_addopen(actions.get(), STDERR_FILENO, err_path_.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
    }
    if (!options.standard_output.empty()) {
        out_path_ = options.standard_output;
        output_elsewhere_ = true;
    }
    posix_spawn_file_actions_addopen(actions.get(), STDOUT_FILENO, out_path_.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (!options.working_folder.empty()) {
        // File actions are carried out in the order they were added. Coming after the opens, the
        // change of folder leaves a relative standard_output path to be resolved from this
        // process's current directory.
        posix_spawn_file_actions_addchdir_np(actions.get(), options.working_folder.c_str());
    }

    SpawnAttributes attributes;
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGINT);
    posix_spawnattr_setsigdefault(attributes.get(), &defaults);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(attributes.get(), &none);
    // The two signal sets take effect only through these flags; without them the child would
    // inherit an ignored SIGINT and the blocked signals of its parent.
    posix_spawnattr_setflags(attributes.get(), POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    std::vector<std::string> argument_texts = command;
    std::vector<char*> argv = pointers_to(argument_texts);
    std::vector<std::string> environment_texts = merged_environment(options.environment);
    std::vector<char*> envp = pointers_to(environment_texts);
    const bool search_path = command[0].find('/') == std::string::npos;
    const int spawned = search_path ? posix_spawnp(&pid_, argv[0], actions.get(), attributes.get(),
                                                   argv.data(), envp.data())
                                    : posix_spawn(&pid_, argv[0], actions.get(), attributes.get(),
                                                  argv.data(), envp.data());
    // The spawn functions return the error number instead of setting errno, and pid_ has no
    // dependable value after a failure.
    if (spawned != 0) {
        pid_ = -1;
        start_error_ = command[0] + " could not be started: " + std::strerror(spawned);
    }
}

Process::~Process() {
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        // The wait reaps the child so that no zombie stays behind, and is repeated when a signal
        // to this process interrupts it.
        while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    if (terminal_ >= 0) {
        close(terminal_);
    }
}

void Process::send_signal(int signal) const {
    if (pid_ > 0) {
        kill(pid_, signal);
    }
}

// The result counts the bytes read, before carriage returns are dropped, so a chunk that adds
// nothing to shown_ still counts as progress. A timeout of 0 takes only what is already there.
int Process::read_terminal(int timeout_ms) {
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

std::string Process::error_so_far() const {
    return terminal_ >= 0 ? shown_ : read_file(err_path_);
}

bool Process::wait_for_error(std::string_view text, std::chrono::milliseconds within) {
    const auto deadline = Clock::now() + within;
    // The whole output since the start is searched, so text shown before the call is found at
    // once, even when `within` is zero.
    while (error_so_far().find(text) == std::string::npos) {
        if (Clock::now() > deadline) {
            return false;
        }
        if (terminal_ >= 0) {
            if (read_terminal(50) < 0) {
                return error_so_far().find(text) != std::string::npos;
            }
        } else {
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
    }
    return true;
}

bool Process::answer(std::string_view prompt, std::string_view reply,
                     std::chrono::milliseconds within) {
    if (terminal_ < 0) {
        return false;
    }
    const auto deadline = Clock::now() + within;
    std::size_t found;
    // The search begins behind the last prompt answered, so a repeated prompt needs its own
    // showing: after "Name? " is found at 0, the next search starts at 6.
    while ((found = shown_.find(prompt, answered_up_to_)) == std::string::npos) {
        if (Clock::now() > deadline || read_terminal(50) < 0) {
            return false;
        }
    }
    answered_up_to_ = found + prompt.size();
    // The reply is written as it stands, so a program that reads lines needs the newline in it. A
    // partial write counts as failure.
    return reply.empty() ||
           write(terminal_, reply.data(), reply.size()) == static_cast<ssize_t>(reply.size());
}

ProcessResult Process::wait() {
    ProcessResult result;
    if (pid_ <= 0) {
        result.error = start_error_.empty() ? "the process was not started" : start_error_;
        return result;
    }
    int status = 0;
    // Polls instead of blocking, because the child's end, the deadline and the terminal all have
    // to be watched. The child is asked about before the clock, so one that has already ended is
    // not reported as killed.
    for (;;) {
        const pid_t done = waitpid(pid_, &status, WNOHANG);
        if (done == pid_) {
            break;
        }
        if (done < 0 && errno != EINTR) {
            result.error = std::string("waiting for the process failed: ") + std::strerror(errno);
            pid_ = -1;
            return result;
        }
        if (Clock::now() >= deadline_) {
            kill(pid_, SIGKILL);
            result.killed = true;
            // If the program ended just before the signal arrived, `status` holds its own exit, so
            // `killed` can be true beside a regular exit_status.
            while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
            }
            break;
        }
        if (terminal_ >= 0) {
            read_terminal(1); // keeps the terminal from filling up
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    pid_ = -1;
    // The field that does not apply keeps its default: an exit with 3 gives exit_status 3 and
    // signal 0, an end by SIGTERM gives exit_status -1 and that signal.
    if (WIFEXITED(status)) {
        result.exit_status = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result.signal = WTERMSIG(status);
    }
    if (!output_elsewhere_) {
        result.out = read_file(out_path_);
    }
    if (terminal_ >= 0) {
        // Text written just before the end may still be waiting in the terminal, so it is drained
        // without delay until nothing is left.
        while (read_terminal(0) > 0) {
        }
        result.err = shown_;
    } else {
        result.err = read_file(err_path_);
    }
    return result;
}

ProcessResult run_process(const std::vector<std::string>& command, const ProcessOptions& options) {
    // The temporary Process lives until the result is built; the output is held there as strings,
    // so it outlasts the capture folder.
    return Process(command, options).wait();
}

// The fallback name has no slash, so the Process constructor looks it up in PATH.
std::string vornel_executable() {
#ifdef VORNEL_EXECUTABLE
    return VORNEL_EXECUTABLE;
#else
    return "vornel";
#endif
}

std::vector<std::string> vornel_command(const std::vector<std::string>& arguments) {
    std::vector<std::string> command{vornel_executable()};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return command;
}

ProcessResult run_vornel(const std::vector<std::string>& arguments, const ProcessOptions& options) {
    return run_process(vornel_command(arguments), options);
}

} // namespace vornel::test_support
