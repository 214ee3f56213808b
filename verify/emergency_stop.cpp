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

constexpr int kFolderSlots = 4;
constexpr std::size_t kPathLength = 4096;

// 0 free, 1 being filled, 2 holding a folder in use.
struct FolderSlot {
    std::atomic<int> state{0};
    char path[kPathLength] = {};
};

std::atomic<int> running_group{0};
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

#ifdef __linux__
// Kills every child of this process, and the children that come to it (a
// subreaper) as their parents die, until none is left or a moment passes.
// System calls only: the list is read from /proc/self/task/<pid>/children.
void end_all_children_now() {
    char path[64] = "/proc/self/task/";
    char digits[24];
    int length = 0;
    for (long pid = getpid(); pid > 0; pid /= 10)
        digits[length++] = static_cast<char>('0' + pid % 10);
    std::size_t at = std::strlen(path);
    while (length > 0)
        path[at++] = digits[--length];
    std::memcpy(path + at, "/children", sizeof "/children");
    for (int round = 0; round < 200; ++round) {
        const int list = open(path, O_RDONLY);
        if (list < 0)
            return;
        char buffer[1024];
        const ssize_t got = read(list, buffer, sizeof buffer);
        close(list);
        if (got <= 0)
            return;
        long pid = 0;
        for (ssize_t i = 0; i <= got; ++i) {
            if (i < got && buffer[i] >= '0' && buffer[i] <= '9') {
                pid = pid * 10 + (buffer[i] - '0');
            } else if (pid > 0) {
                kill(static_cast<pid_t>(-pid), SIGKILL);
                kill(static_cast<pid_t>(pid), SIGKILL);
                pid = 0;
            }
        }
        while (waitpid(-1, nullptr, WNOHANG) > 0) {
        }
        const struct timespec pause = {0, 5 * 1000 * 1000};
        nanosleep(&pause, nullptr);
    }
}
#endif

} // namespace

void stop_programs_and_remove_temp_folders_now() {
#ifndef _WIN32
    const int group = running_group.load();
    if (group > 0) {
        kill(-group, SIGKILL);
#ifdef __linux__
        end_all_children_now();
#endif
    }
#endif
    for (FolderSlot& slot : folder_slots) {
        if (slot.state.load() == 2)
            remove_folder_now(slot.path);
    }
}

void record_running_group(int process_group) {
    running_group.store(process_group);
}

bool record_temp_folder(const char* path) {
    if (std::strlen(path) >= kPathLength)
        return false;
    for (FolderSlot& slot : folder_slots) {
        int expected = 0;
        if (slot.state.compare_exchange_strong(expected, 1)) {
            std::strcpy(slot.path, path);
            slot.state.store(2);
            return true;
        }
    }
    return false;
}

void forget_temp_folder(const char* path) {
    for (FolderSlot& slot : folder_slots) {
        int expected = 2;
        if (slot.state.load() == 2 && std::strcmp(slot.path, path) == 0 &&
            slot.state.compare_exchange_strong(expected, 1)) {
            slot.path[0] = '\0';
            slot.state.store(0);
        }
    }
}

} // namespace vornel::verify
