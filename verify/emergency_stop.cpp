#include "verify/emergency_stop.h"

#include <atomic>
#include <csignal>
#include <cstring>
#include <new>

#ifdef _WIN32
#include "platform/folder_listing.h"
#include "platform/path_text.h"
#include "platform/platform_path.h"

#include <io.h>
#include <string>
#include <windows.h>
#else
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

// Calls visit(name) for each entry of the folder open as `folder`, with
// system calls only.
template <typename Visit> void for_each_entry(int folder, Visit visit) {
    alignas(8) char buffer[4096];
    for (;;) {
        const long got = syscall(SYS_getdents64, folder, buffer, sizeof buffer);
        if (got <= 0)
            return;
        for (long at = 0; at < got;) {
            const auto* entry = reinterpret_cast<const LinuxDirent*>(buffer + at);
            at += entry->length;
            visit(static_cast<const char*>(entry->name));
        }
    }
}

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
#elif defined(_WIN32)
    // Windows runs the handler in a thread of its own, not inside another
    // thread's work: calls that allocate may be used here, and so the long
    // form of the path, which a folder past MAX_PATH needs.
    platform::remove_tree(path);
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
        for_each_entry(tasks, [&any](const char* name) {
            if (name[0] >= '0' && name[0] <= '9')
                any = kill_children_of(name) || any;
        });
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

// The work paths, in blocks made as the run needs them and kept to its end:
// the stop reads them while other threads go on, so nothing it may read is
// ever freed.  A place's `sequence` is odd while its path is written; the
// stop takes a copy and uses it only when the sequence stayed the same.
enum class WorkKind { folder, file, temporaries, claims };

struct WorkSlot {
    std::atomic<int> state{0}; // 0 free, 1 being filled, 2 holding a path
    std::atomic<unsigned> sequence{0};
    WorkKind kind = WorkKind::folder;
    int descriptor = -1; // claims: the file as the run holds it open
    char path[kPathLength] = {};
};
constexpr int kWorkBlockSlots = 64;
constexpr int kWorkBlocks = 1024;
struct WorkBlock {
    WorkSlot slots[kWorkBlockSlots];
};
std::atomic<WorkBlock*> work_blocks[kWorkBlocks];

WorkSlot* work_slot(int place) {
    if (place < 0 || place >= kWorkBlocks * kWorkBlockSlots)
        return nullptr;
    WorkBlock* block = work_blocks[place / kWorkBlockSlots].load(std::memory_order_acquire);
    return block == nullptr ? nullptr : &block->slots[place % kWorkBlockSlots];
}

#if !defined(_WIN32) && defined(SYS_getdents64)
// Removes the hidden temporaries that `path` is written through: the
// entries of its folder named "." + its name + ".vornel-" + six characters.
void remove_temporaries_of(const char* path) {
    const char* slash = std::strrchr(path, '/');
    const char* name = slash == nullptr ? path : slash + 1;
    char folder_path[kPathLength];
    if (slash == nullptr) {
        std::memcpy(folder_path, ".", 2);
    } else {
        const std::size_t length = static_cast<std::size_t>(slash - path);
        std::memcpy(folder_path, path, length);
        folder_path[length == 0 ? 1 : length] = '\0';
        if (length == 0)
            folder_path[0] = '/';
    }
    const std::size_t name_length = std::strlen(name);
    constexpr char kMark[] = ".vornel-";
    constexpr std::size_t kMarkLength = sizeof kMark - 1;
    constexpr std::size_t kSuffixLength = 6;
    const int folder = open(folder_path, O_RDONLY | O_DIRECTORY);
    if (folder < 0)
        return;
    for_each_entry(folder, [&](const char* entry_name) {
        if (entry_name[0] == '.' &&
            std::strlen(entry_name) == 1 + name_length + kMarkLength + kSuffixLength &&
            std::strncmp(entry_name + 1, name, name_length) == 0 &&
            std::strncmp(entry_name + 1 + name_length, kMark, kMarkLength) == 0)
            unlinkat(folder, entry_name, 0);
    });
    close(folder);
}
#elif defined(_WIN32)
// Removes the hidden temporaries that `path` is written through: the
// entries of its folder named "." + its name + ".vornel-" + six characters.
void remove_temporaries_of(const char* path) {
    const platform::PathParts parts = platform::split_path(path);
    const std::string start = "." + parts.file_name() + ".vornel-";
    constexpr std::size_t kSuffixLength = 6;
    const std::string folder = parts.folder();
    for (const platform::ListedEntry& entry : platform::list_folder(folder).entries) {
        if (entry.name.size() == start.size() + kSuffixLength &&
            platform::same_spelling(std::string_view(entry.name).substr(0, start.size()), start))
            platform::remove_file(platform::path_in_folder(folder, entry.name));
    }
}

// Removes a file of claims (byte locks of the runs working in its folder)
// unless another run still holds a claim in it, as the end of the run does:
// the run's own descriptor is closed, which lets go of its claims, and a
// handle of its own that locks the whole file marks it to go when closed.
void remove_claims_file_unless_held(const char* path, int descriptor) {
    if (descriptor >= 0)
        _close(descriptor);
    const HANDLE probe =
        CreateFileW(platform::wide_path(path).c_str(), GENERIC_READ | GENERIC_WRITE | DELETE,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (probe == INVALID_HANDLE_VALUE)
        return;
    OVERLAPPED whole{};
    if (LockFileEx(probe, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD,
                   MAXDWORD, &whole)) {
        FILE_DISPOSITION_INFO gone{};
        gone.DeleteFile = TRUE;
        SetFileInformationByHandle(probe, FileDispositionInfo, &gone, sizeof gone);
    }
    CloseHandle(probe);
}
#else
void remove_temporaries_of(const char*) {}
#endif

#ifndef _WIN32
// Removes a file of claims (byte locks of the runs working in its folder)
// unless another run still holds a claim in it, as the end of the run does.
// The run's own claims, made through `descriptor`, are let go first; the
// test is made through a descriptor of its own, which then sees the locks of
// other runs alone.
void remove_claims_file_unless_held(const char* path, int descriptor) {
    struct flock whole {};
    whole.l_whence = SEEK_SET;
    whole.l_start = 0;
    whole.l_len = 0;
#ifdef F_OFD_SETLK
    constexpr int kSet = F_OFD_SETLK;
    constexpr int kGet = F_OFD_GETLK;
#else
    constexpr int kSet = F_SETLK;
    constexpr int kGet = F_GETLK;
#endif
    if (descriptor >= 0) {
        whole.l_type = F_UNLCK;
        fcntl(descriptor, kSet, &whole);
    }
    const int probe = open(path, O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (probe < 0)
        return;
    whole.l_type = F_WRLCK;
    if (fcntl(probe, kGet, &whole) == 0 && whole.l_type == F_UNLCK)
        unlink(path);
    close(probe);
}
#endif

int record_work_path(const char* path, WorkKind kind, int descriptor = -1) {
    const std::size_t length = std::strlen(path);
    if (length >= kPathLength)
        return -1;
#ifdef _WIN32
    if (kind == WorkKind::file &&
        GetFileAttributesW(platform::wide_path(path).c_str()) != INVALID_FILE_ATTRIBUTES)
        return -1;
#else
    struct stat status {};
    if (kind == WorkKind::file && lstat(path, &status) == 0)
        return -1;
#endif
    for (int b = 0; b < kWorkBlocks; ++b) {
        WorkBlock* block = work_blocks[b].load(std::memory_order_acquire);
        if (block == nullptr) {
            auto* made = new (std::nothrow) WorkBlock;
            if (made == nullptr)
                return -1;
            WorkBlock* expected = nullptr;
            if (work_blocks[b].compare_exchange_strong(expected, made))
                block = made;
            else {
                delete made;
                block = expected;
            }
        }
        for (int s = 0; s < kWorkBlockSlots; ++s) {
            WorkSlot& slot = block->slots[s];
            int free = 0;
            if (!slot.state.compare_exchange_strong(free, 1))
                continue;
            slot.sequence.fetch_add(1);
            slot.kind = kind;
            slot.descriptor = descriptor;
            std::memcpy(slot.path, path, length + 1);
            slot.sequence.fetch_add(1);
            slot.state.store(2);
            return b * kWorkBlockSlots + s;
        }
    }
    return -1;
}

void remove_work_paths_now() {
    char path[kPathLength];
    for (std::atomic<WorkBlock*>& entry : work_blocks) {
        WorkBlock* block = entry.load(std::memory_order_acquire);
        if (block == nullptr)
            return;
        for (WorkSlot& slot : block->slots) {
            if (slot.state.load() != 2)
                continue;
            const unsigned before = slot.sequence.load();
            if (before % 2 != 0)
                continue;
            std::memcpy(path, slot.path, kPathLength);
            path[kPathLength - 1] = '\0';
            const WorkKind kind = slot.kind;
            const int descriptor = slot.descriptor;
            if (slot.sequence.load() != before || slot.state.load() != 2)
                continue;
            if (kind == WorkKind::folder) {
                remove_folder_now(path);
                continue;
            }
            if (kind == WorkKind::claims) {
                remove_claims_file_unless_held(path, descriptor);
                continue;
            }
            remove_temporaries_of(path);
#ifdef _WIN32
            if (kind == WorkKind::file)
                platform::remove_file(path);
#else
            if (kind == WorkKind::file)
                unlink(path);
#endif
        }
    }
}

#if defined(__linux__) && defined(SYS_getdents64) && defined(SYS_tgkill)
std::atomic<int> threads_held{0};

extern "C" void hold_thread(int) {
    threads_held.fetch_add(1);
    for (;;)
        pause();
}

// Holds every other thread of the process in a signal handler, so that
// none makes a file or a folder after the removals below; waits a moment at
// most for them to arrive there.  A thread ends its system call first, so
// a rename in progress is whole.
void hold_other_threads_now() {
    // Should a held thread hold a lock that the removals below wait for,
    // the process still ends.
    alarm(10);
    const int hold_signal = SIGRTMIN + 5;
    struct sigaction hold {};
    hold.sa_handler = hold_thread;
    sigfillset(&hold.sa_mask);
    if (sigaction(hold_signal, &hold, nullptr) != 0)
        return;
    const long self = syscall(SYS_gettid);
    const pid_t process = getpid();
    const int tasks = open("/proc/self/task", O_RDONLY | O_DIRECTORY);
    if (tasks < 0)
        return;
    int sent = 0;
    for_each_entry(tasks, [&](const char* name) {
        long task = 0;
        for (const char* c = name; *c >= '0' && *c <= '9'; ++c)
            task = task * 10 + (*c - '0');
        if (task > 0 && task != self && syscall(SYS_tgkill, process, task, hold_signal) == 0)
            ++sent;
    });
    close(tasks);
    for (int wait = 0; wait < 2000 && threads_held.load() < sent; ++wait) {
        const struct timespec pause_time = {0, 1000 * 1000};
        nanosleep(&pause_time, nullptr);
    }
}
#else
void hold_other_threads_now() {}
#endif

} // namespace

void stop_programs_and_remove_temp_folders_now() {
    if (stopping.exchange(true))
        return;
    hold_other_threads_now();
    // The folders before the compilers are killed and again after: the
    // threads whose compilers end go on removing and making folders while
    // the children are ended.
    remove_recorded_folders_now();
    remove_work_paths_now();
#ifndef _WIN32
    for (std::atomic<int>& slot : running_groups) {
        const int group = slot.load();
        if (group > 0)
            kill(-group, SIGKILL);
    }
#if defined(__linux__) && defined(SYS_getdents64)
    // Whether or not a group is recorded now: a thread whose compiler has
    // just ended gives its group back before it ends the compiler's orphans,
    // which are children of this process by then.
    end_all_children_now();
#endif
#endif
    remove_recorded_folders_now();
    remove_work_paths_now();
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

int record_work_folder(const char* path) {
    return record_work_path(path, WorkKind::folder);
}

int record_work_file(const char* path) {
    return record_work_path(path, WorkKind::file);
}

int record_work_temporaries(const char* path) {
    return record_work_path(path, WorkKind::temporaries);
}

int record_work_claims(const char* path, int descriptor) {
    return record_work_path(path, WorkKind::claims, descriptor);
}

void forget_work_path(int place) {
    WorkSlot* slot = work_slot(place);
    if (slot == nullptr)
        return;
    int expected = 2;
    slot->state.compare_exchange_strong(expected, 0);
}

} // namespace vornel::verify
