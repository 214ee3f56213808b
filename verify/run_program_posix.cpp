#include "verify/emergency_stop.h"
#include "verify/run_program.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif

extern char** environ;

namespace vornel::verify {
namespace {

// The environment of this process with the messages of the child in plain
// English, so that its error lines can be recognised.
std::vector<std::string> child_environment() {
    std::vector<std::string> result;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        std::string_view text(*entry);
        if (text.rfind("LC_ALL=", 0) == 0 || text.rfind("LANGUAGE=", 0) == 0)
            continue;
        result.emplace_back(text);
    }
    result.emplace_back("LC_ALL=C");
    return result;
}

std::vector<char*> pointers_to(std::vector<std::string>& texts) {
    std::vector<char*> result;
    result.reserve(texts.size() + 1);
    for (std::string& text : texts)
        result.push_back(text.data());
    result.push_back(nullptr);
    return result;
}

// Held while a program is started and recorded, and while orphans are
// swept, so that a sweep knows every program that runs.
std::mutex programs_mutex;

// The pids of this process's children, as the kernel lists them.
std::vector<pid_t> children_now() {
    std::vector<pid_t> pids;
#ifdef __linux__
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
        std::ifstream list(task.path() / "children");
        pid_t pid = 0;
        while (list >> pid)
            pids.push_back(pid);
    }
#endif
    return pids;
}

// A child that belongs to a program still running on another thread: the
// program itself (its pid is its group) or a child of it in its group.
bool belongs_to_running_program(pid_t pid) {
    return is_running_group(pid) || is_running_group(getpgid(pid));
}

// Kills and reaps the children that were not there before the program was
// started: the program's own background children, which come to this
// process (a subreaper) once their parent has ended, even when they left the
// program's process group with setsid.  The programs of other threads and
// their groups are left alone.  Called with programs_mutex held.
void end_orphans(const std::vector<pid_t>& before) {
    for (int round = 0; round < 100; ++round) {
        bool any = false;
        for (pid_t pid : children_now()) {
            if (std::find(before.begin(), before.end(), pid) != before.end() ||
                belongs_to_running_program(pid))
                continue;
            any = true;
            kill(-pid, SIGKILL);
            kill(pid, SIGKILL);
            int status = 0;
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }
        if (!any)
            return;
    }
}

// Starts the program in a process group of its own, with its output in the
// file, and with the death of this process as its own (Linux); the pid, or
// -1 with `error` set.  The group is recorded for an emergency stop before
// the program is let go to exec: until then the child waits on `go`, so
// that no program runs, or starts children, that a stop would not find.
pid_t start_program(std::vector<char*>& argv, std::vector<char*>& envp,
                    const std::string& output_path, std::string& error) {
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) {
        error = std::strerror(errno);
        return -1;
    }
    // A socket, not a pipe: a child already dead makes the send fail
    // without a SIGPIPE, which would end this process.
    int go[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, go) != 0) {
        error = std::strerror(errno);
        close(report[0]);
        close(report[1]);
        return -1;
    }
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid < 0) {
        error = std::strerror(errno);
        close(report[0]);
        close(report[1]);
        close(go[0]);
        close(go[1]);
        return -1;
    }
    if (pid == 0) {
        // Only async-signal-safe calls from here to exec.
        setpgid(0, 0);
#ifdef __linux__
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent)
            _exit(127);
#endif
        close(go[1]);
        char ready = 0;
        ssize_t let_go;
        while ((let_go = read(go[0], &ready, 1)) < 0 && errno == EINTR) {
        }
        if (let_go != 1)
            _exit(127);
        const int in = open("/dev/null", O_RDONLY);
        const int out = open(output_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || out < 0 || dup2(in, STDIN_FILENO) < 0 || dup2(out, STDOUT_FILENO) < 0 ||
            dup2(out, STDERR_FILENO) < 0) {
            const int code = errno;
            (void)!write(report[1], &code, sizeof code);
            _exit(127);
        }
        execve(argv[0], argv.data(), envp.data());
        const int code = errno;
        (void)!write(report[1], &code, sizeof code);
        _exit(127);
    }
    close(report[1]);
    close(go[0]);
    setpgid(pid, pid); // also here, so that the group exists before it is killed
    // The run's batch keeps the compilers at once below the number of
    // places, so that an emergency stop finds each of them.  A stop that
    // began before the group was recorded may have missed it: the child is
    // then ended here, before it ran anything.
    record_running_group(pid);
    const char ready = 1;
    if (stopping_now() || send(go[1], &ready, 1, MSG_NOSIGNAL) != 1) {
        close(go[1]);
        close(report[0]);
        kill(pid, SIGKILL);
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        forget_running_group(pid);
        error = "the program was not started: the run is stopping";
        return -1;
    }
    close(go[1]);
    int code = 0;
    ssize_t got;
    while ((got = read(report[0], &code, sizeof code)) < 0 && errno == EINTR) {
    }
    close(report[0]);
    if (got == static_cast<ssize_t>(sizeof code)) {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        forget_running_group(pid);
        error = std::strerror(code);
        return -1;
    }
    return pid;
}

} // namespace

ProgramRun run_program(const std::vector<std::string>& arguments, const std::string& output_path,
                       std::chrono::milliseconds time_limit, const std::atomic<bool>* abandon) {
    ProgramRun run;
    if (arguments.empty()) {
        run.error = "no program given";
        return run;
    }
#ifdef __linux__
    // Orphans of the program come to this process, which ends them.
    static const bool subreaper = prctl(PR_SET_CHILD_SUBREAPER, 1) == 0;
    (void)subreaper;
#endif
    std::vector<std::string> argument_texts = arguments;
    std::vector<char*> argv = pointers_to(argument_texts);
    std::vector<std::string> environment_texts = child_environment();
    std::vector<char*> envp = pointers_to(environment_texts);
    std::vector<pid_t> children_before;
    pid_t pid = -1;
    {
        std::lock_guard<std::mutex> lock(programs_mutex);
        children_before = children_now();
        pid = start_program(argv, envp, output_path, run.error);
        if (pid < 0)
            return run;
    }

    const auto deadline = std::chrono::steady_clock::now() + time_limit;
    auto pause = std::chrono::milliseconds(1);
    for (;;) {
        int status = 0;
        pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            run.status = ProgramRun::Status::exited;
            run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            break;
        }
        if (done < 0 && errno != EINTR) {
            run.status = ProgramRun::Status::exited;
            run.error = std::strerror(errno);
            break;
        }
        const bool abandoned = abandon != nullptr && abandon->load();
        if (abandoned || std::chrono::steady_clock::now() >= deadline) {
            kill(-pid, SIGKILL);
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            run.status = abandoned ? ProgramRun::Status::abandoned : ProgramRun::Status::timed_out;
            break;
        }
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::milliseconds(20));
    }
    // Whatever the program left behind ends with it: its process group, and
    // its children that left the group.
    kill(-pid, SIGKILL);
    std::lock_guard<std::mutex> lock(programs_mutex);
    forget_running_group(pid);
    end_orphans(children_before);
    return run;
}

} // namespace vornel::verify
