#include "tests/robustness/vornel_process.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <random>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace vornel::robustness {

namespace fs = std::filesystem;

namespace {

std::string NameOf(const std::string& assignment) {
    return assignment.substr(0, assignment.find('='));
}

// The inherited environment with the given assignments put in; ASAN_OPTIONS
// is extended rather than replaced, so that CI's settings stay in force.
std::vector<std::string> MergedEnvironment(const std::vector<std::string>& additions) {
    std::vector<std::string> merged;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        merged.emplace_back(*entry);
    }
    for (const std::string& addition : additions) {
        const std::string name = NameOf(addition);
        bool placed = false;
        for (std::string& entry : merged) {
            if (NameOf(entry) != name) {
                continue;
            }
            if (name == "ASAN_OPTIONS") {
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

std::vector<char*> PointersTo(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (std::string& text : texts) {
        pointers.push_back(text.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

} // namespace

ProcessResult RunVornel(const std::vector<std::string>& arguments, const ProcessOptions& options) {
    TempFolder capture;
    const fs::path out_path = capture / "stdout";
    const fs::path err_path = capture / "stderr";

    std::vector<std::string> argv_texts{VORNEL_EXECUTABLE};
    argv_texts.insert(argv_texts.end(), arguments.begin(), arguments.end());
    std::vector<std::string> env_texts = MergedEnvironment(options.environment);
    std::vector<char*> argv = PointersTo(argv_texts);
    std::vector<char*> envp = PointersTo(env_texts);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    if (!options.working_directory.empty()) {
        posix_spawn_file_actions_addchdir_np(&actions, options.working_directory.c_str());
    }
    pid_t pid = 0;
    ProcessResult result;
    const int spawned =
        posix_spawn(&pid, argv_texts[0].c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        result.err = std::string("posix_spawn failed: ") + std::strerror(spawned);
        return result;
    }
    int status = 0;
    bool ended = false;
    if (options.kill_after_seconds >= 0) {
        // Killed once the time is up, unless it has ended by then.
        const auto deadline = std::chrono::steady_clock::now() +
                              std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                  std::chrono::duration<double>(options.kill_after_seconds));
        while (!ended && std::chrono::steady_clock::now() < deadline) {
            ended = waitpid(pid, &status, WNOHANG) == pid;
            if (!ended) {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        }
        if (!ended) {
            kill(pid, SIGKILL);
        }
    }
    while (!ended && waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status)) {
        result.exit_status = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result.signal = WTERMSIG(status);
    }
    result.out = ReadFile(out_path).value_or("");
    result.err = ReadFile(err_path).value_or("");
    return result;
}

std::vector<std::string> FaultEnvironment(const std::string& fault_plan,
                                          const fs::path& trace_file) {
    std::vector<std::string> env{std::string("LD_PRELOAD=") + VORNEL_FAULT_SHIM,
                                 // The sanitizer runtime must not insist on coming first.
                                 "ASAN_OPTIONS=verify_asan_link_order=0"};
    if (!fault_plan.empty()) {
        env.push_back("VORNEL_FAULT=" + fault_plan);
    }
    if (!trace_file.empty()) {
        env.push_back("VORNEL_FAULT_TRACE=" + trace_file.string());
    }
    return env;
}

TempFolder::TempFolder() {
    static std::atomic<unsigned> counter{0};
    std::random_device random;
    for (;;) {
        std::ostringstream name;
        name << "vornel-robust-" << getpid() << "-" << counter++ << "-" << random();
        path_ = fs::temp_directory_path() / name.str();
        std::error_code error;
        if (fs::create_directory(path_, error)) {
            return;
        }
    }
}

TempFolder::~TempFolder() {
    std::error_code error;
    // Restore permissions a test may have taken away, then remove everything.
    for (auto it = fs::recursive_directory_iterator(path_, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, error);
    }
    fs::remove_all(path_, error);
}

std::optional<std::string> ReadFile(const fs::path& path) {
    std::error_code error;
    if (!fs::is_regular_file(path, error)) {
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const fs::path& path, const std::string& contents) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
}

std::string FirstDifference(const std::optional<std::string>& actual, const std::string& expected) {
    if (!actual) {
        return "missing";
    }
    if (*actual == expected) {
        return "";
    }
    size_t at = 0;
    while (at < actual->size() && at < expected.size() && (*actual)[at] == expected[at]) {
        ++at;
    }
    const size_t line =
        static_cast<size_t>(std::count(expected.begin(), expected.begin() + at, '\n')) + 1;
    std::ostringstream text;
    text << "differs at byte " << at << " (line " << line << "): sizes " << actual->size()
         << " and " << expected.size() << "; got \"" << actual->substr(at, 40) << "\", expected \""
         << expected.substr(at, 40) << "\"";
    return text.str();
}

std::string FolderArgument(const fs::path& folder) {
    return folder.string() + "/";
}

} // namespace vornel::robustness
