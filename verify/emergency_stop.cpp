#include "verify/emergency_stop.h"

#include <atomic>
#include <csignal>
#include <cstring>

#ifndef _WIN32
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#endif

namespace vornel::verify {

namespace {

constexpr std::size_t kPathLength = 4096;

// 0 free, 1 being filled, 2 holding a folder in use.
struct FolderSlot {
    std::atomic<int> state{0};
    char path[kPathLength] = {};
};

std::atomic<bool> stopping{false};

// Each 0 when free, else the group of a running program.
std::atomic<int> running_groups[kProgramSlots];
FolderSlot folder_slots[kFolderSlots];

#if !defined(_WIN32) && defined(SYS_getdents64)
struct LinuxDirent {
    unsigned long long inode;
    long long offset;
    unsigned short length;
    unsigned char type;
    char name[1];
};

// Removes what the folder open as `folder` holds, `depth` levels down, with
// system calls only.
void remove_contents(int folder, int depth) {
    alignas(8) char buffer[4096];
    for (;;) {
        const long got = syscall(SYS_getdents64, folder, buffer, sizeof buffer);
        if (got <= 0)
            return;
        bool removed_any = false;
        for (long at = 0; at < got;) {
            const auto* entry = reinterpret_cast<const LinuxDirent*>(buffer + at);
            at += entry->length;
            const char* name = entry->name;
            if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
                continue;
            if (unlinkat(folder, name, 0) == 0) {
                removed_any = true;
                continue;
            }
            if (depth > 0) {
                const int inner = openat(folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
                if (inner >= 0) {
                    remove_contents(inner, depth - 1);
                    close(inner);
                }
                if (unlinkat(folder, name, AT_REMOVEDIR) == 0)
                    removed_any = true;
            }
        }
        if (removed_any)
            lseek(folder, 0, SEEK_SET);
    }
}
#endif

void remove_folder_now(const char* path) {
#if !defined(_WIN32) && defined(SYS_getdents64)
    const int folder = open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
    if (folder < 0)
        return;
    remove_contents(folder, 3);
    close(folder);
    rmdir(path);
#else
    (void)path;
#endif
}

#if defined(__linux__) && defined(SYS_getdents64)
// Kills the children that the thread `task` (its id in digits) started or
// took in; whether it had any.
bool kill_children_of(const char* task) {
    char path[96] = "/proc/self/task/";
    std::size_t at = std::strlen(path);
    for (const char* c = task; *c != '\0' && at < sizeof path - sizeof "/children"; ++c)
        path[at++] = *c;
    std::memcpy(path + at, "/children", sizeof "/children");
    const int list = open(path, O_RDONLY);
    if (list < 0)
        return false;
    char buffer[4096];
    const ssize_t got = read(list, buffer, sizeof buffer);
    close(list);
    bool any = false;
    long pid = 0;
    for (ssize_t i = 0; i <= got; ++i) {
        if (i < got && buffer[i] >= '0' && buffer[i] <= '9') {
            pid = pid * 10 + (buffer[i] - '0');
        } else if (pid > 0) {
            kill(static_cast<pid_t>(-pid), SIGKILL);
            kill(static_cast<pid_t>(pid), SIGKILL);
            any = true;
            pid = 0;
        }
    }
    return any;
}

// Kills every child of this process, on every thread (each thread has the
// children it started, and orphans come to any of them), and the children
// that come to it (a subreaper) as their parents die, until none is left or
// a moment passes.  System calls only.
void end_all_children_now() {
    for (int round = 0; round < 200; ++round) {
        const int tasks = open("/proc/self/task", O_RDONLY | O_DIRECTORY);
        if (tasks < 0)
            return;
        bool any = false;
        alignas(8) char buffer[4096];
        for (;;) {
            const long got = syscall(SYS_getdents64, tasks, buffer, sizeof buffer);
            if (got <= 0)
                break;
            for (long at = 0; at < got;) {
                const auto* entry = reinterpret_cast<const LinuxDirent*>(buffer + at);
                at += entry->length;
                if (entry->name[0] >= '0' && entry->name[0] <= '9')
                    any = kill_children_of(entry->name) || any;
            }
        }
        close(tasks);
        if (!any)
            return;
        while (waitpid(-1, nullptr, WNOHANG) > 0) {
        }
        const struct timespec pause = {0, 5 * 1000 * 1000};
        nanosleep(&pause, nullptr);
    }
}
#endif

void remove_recorded_folders_now() {
    for (FolderSlot& slot : folder_slots) {
        if (slot.state.load() == 2)
            remove_folder_now(slot.path);
    }
}

} // namespace

void stop_programs_and_remove_temp_folders_now() {
    stopping.store(true);
    // The folders before the compilers are killed and again after: the
    // threads whose compilers end go on removing and making folders while
    // the children are ended.
    remove_recorded_folders_now();
#ifndef _WIN32
    bool any = false;
    for (std::atomic<int>& slot : running_groups) {
        const int group = slot.load();
        if (group > 0) {
            kill(-group, SIGKILL);
            any = true;
        }
    }
#if defined(__linux__) && defined(SYS_getdents64)
    if (any)
        end_all_children_now();
#else
    (void)any;
#endif
#endif
    remove_recorded_folders_now();
}

bool stopping_now() {
    return stopping.load();
}

bool record_running_group(int process_group) {
    for (std::atomic<int>& slot : running_groups) {
        int expected = 0;
        if (slot.compare_exchange_strong(expected, process_group))
            return true;
    }
    return false;
}

void forget_running_group(int process_group) {
    for (std::atomic<int>& slot : running_groups) {
        int expected = process_group;
        if (slot.compare_exchange_strong(expected, 0))
            return;
    }
}

bool is_running_group(int process_group) {
    if (process_group <= 0)
        return false;
    for (const std::atomic<int>& slot : running_groups) {
        if (slot.load() == process_group)
            return true;
    }
    return false;
}

int record_temp_folder(const char* path) {
    if (std::strlen(path) >= kPathLength)
        return -1;
    for (int place = 0; place < kFolderSlots; ++place) {
        FolderSlot& slot = folder_slots[place];
        int expected = 0;
        if (slot.state.compare_exchange_strong(expected, 1)) {
            std::strcpy(slot.path, path);
            slot.state.store(2);
            return place;
        }
    }
    return -1;
}

// By its place, not its path: comparing paths would read the places of other
// threads while they give them back and fill them again.
void forget_temp_folder(int place) {
    if (place < 0 || place >= kFolderSlots)
        return;
    FolderSlot& slot = folder_slots[place];
    int expected = 2;
    if (slot.state.compare_exchange_strong(expected, 1)) {
        slot.path[0] = '\0';
        slot.state.store(0);
    }
}

} // namespace vornel::verify
