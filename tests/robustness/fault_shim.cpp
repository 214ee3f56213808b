// A preloadable library that makes chosen file operations of a process fail,
// kills the process at a chosen step, or takes a folder away mid-run, and can
// trace every file operation it sees.  Loaded with LD_PRELOAD around `vornel`
// by the robustness tests.
//
// Configuration, read once from the environment:
//   VORNEL_FAULT="ACTION:KIND:N:PATTERN"
//     ACTION  fail    the N-th call fails (errno EIO, ENOSPC for writes)
//             kill    the process sends itself SIGKILL right after the N-th call
//             term    ... SIGTERM, and hup SIGHUP, to the process (not the thread)
//             vanish  just before the N-th call, VORNEL_FAULT_VANISH is renamed
//                     to the same name + ".gone"
//     KIND    open, read, write, close, rename, mkdir or any
//     N       counts the calls of that kind whose path matches PATTERN (fnmatch)
//   VORNEL_FAULT_TRACE=FILE  appends "KIND<TAB>PATH" for every call seen.
//   VORNEL_FAULT_NO_LINKS=1  every hard link is refused (EPERM), as on file
//                            systems without them or under protected links.
//   VORNEL_FAULT_NO_TMPFILE=1  every open of an unnamed file (O_TMPFILE) is
//                            refused (EOPNOTSUPP), as on file systems without
//                            them; such an open is then not traced.
//
// Paths are those given to open/fopen (for reads, writes and closes the path
// the descriptor was opened with).  An unnamed file opened in folder F is
// "F/(unnamed)", and a link made from its /proc/self/fd entry is traced and
// matched under that path too (and the link's new name).  Stdio streams opened through fopen are
// handed out as cookie streams over a real descriptor, so that their reads
// and writes pass through here too; fileno() on them gives that descriptor,
// which is what the C++ file streams read and write through.
#ifndef _GNU_SOURCE
#define _GNU_SOURCE
#endif

#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <unistd.h>

namespace {

// The values index kKindNames, and setup walks them from kOpen to kAny, so both lists must keep
// the same order, with kAny last. Hard links have no kind of their own: link and linkat count and
// trace as kRename.
enum Kind { kOpen, kRead, kWrite, kClose, kRename, kMkdir, kAny };
const char* const kKindNames[] = {"open", "read", "write", "close", "rename", "mkdir", "any"};

enum Action { kNone, kFail, kKill, kTerm, kHup, kVanish };

struct Plan {
    Action action = kNone;
    Kind kind = kAny;
    long nth = 0;
    long seen = 0;
    char pattern[1024] = "*";
    char vanish[4096] = "";
    int trace_fd = -1;
    bool no_links = false;
    bool no_tmpfile = false;
    bool ready = false;
};

Plan plan;

constexpr int kMaxFd = 4096;
// Without allocation: a process held in a signal handler may call open()
// while another of its threads holds the allocator's lock.
constexpr int kMaxPath = 1024;
char fd_paths[kMaxFd][kMaxPath];
bool fd_known[kMaxFd];

// The real functions, looked up once each: dlsym takes the dynamic linker's
// lock, which a thread held in a signal handler may have, and the handler
// of the process calls these functions too.
struct RealFunction {
    const char* name;
    void* function;
};
RealFunction real_functions[] = {
    {"close", nullptr},   {"fclose", nullptr}, {"fdopen", nullptr}, {"fileno", nullptr},
    {"link", nullptr},    {"linkat", nullptr}, {"mkdir", nullptr},  {"open", nullptr},
    {"openat", nullptr},  {"read", nullptr},   {"rename", nullptr}, {"renameat2", nullptr},
    {"syscall", nullptr}, {"write", nullptr},  {"writev", nullptr},
};

template <typename F> F real(const char* name) {
    for (RealFunction& known : real_functions) {
        if (strcmp(known.name, name) == 0) {
            void* function = __atomic_load_n(&known.function, __ATOMIC_ACQUIRE);
            if (function == nullptr) {
                function = dlsym(RTLD_NEXT, name);
                __atomic_store_n(&known.function, function, __ATOMIC_RELEASE);
            }
            return reinterpret_cast<F>(function);
        }
    }
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

__attribute__((constructor)) void look_up_real_functions() {
    for (RealFunction& known : real_functions)
        __atomic_store_n(&known.function, dlsym(RTLD_NEXT, known.name), __ATOMIC_RELEASE);
}

using open_fn = int (*)(const char*, int, ...);
using openat_fn = int (*)(int, const char*, int, ...);
using read_fn = ssize_t (*)(int, void*, size_t);
using write_fn = ssize_t (*)(int, const void*, size_t);
using writev_fn = ssize_t (*)(int, const struct iovec*, int);
using close_fn = int (*)(int);
using fclose_fn = int (*)(FILE*);
using fopen_fn = FILE* (*)(const char*, const char*);
using fileno_fn = int (*)(FILE*);
using fdopen_fn = FILE* (*)(int, const char*);
using rename_fn = int (*)(const char*, const char*);
using renameat_fn = int (*)(int, const char*, int, const char*);
using renameat2_fn = int (*)(int, const char*, int, const char*, unsigned);
using link_fn = int (*)(const char*, const char*);
using linkat_fn = int (*)(int, const char*, int, const char*, int);
using mkdir_fn = int (*)(const char*, mode_t);
using syscall_fn = long (*)(long, ...);

void setup() {
    if (plan.ready) {
        return;
    }
    plan.ready = true;
    if (const char* trace = getenv("VORNEL_FAULT_TRACE")) {
        plan.trace_fd =
            real<open_fn>("open")(trace, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    }
    if (const char* no_links = getenv("VORNEL_FAULT_NO_LINKS")) {
        plan.no_links = strcmp(no_links, "1") == 0;
    }
    if (const char* no_tmpfile = getenv("VORNEL_FAULT_NO_TMPFILE")) {
        plan.no_tmpfile = strcmp(no_tmpfile, "1") == 0;
    }
    if (const char* vanish = getenv("VORNEL_FAULT_VANISH")) {
        snprintf(plan.vanish, sizeof plan.vanish, "%s", vanish);
    }
    const char* fault_plan = getenv("VORNEL_FAULT");
    if (fault_plan == nullptr) {
        return;
    }
    char action[16] = "";
    char kind[16] = "";
    long nth = 0;
    int used = 0;
    if (sscanf(fault_plan, "%15[^:]:%15[^:]:%ld:%n", action, kind, &nth, &used) < 3 || used == 0) {
        return;
    }
    snprintf(plan.pattern, sizeof plan.pattern, "%s", fault_plan + used);
    for (int k = kOpen; k <= kAny; ++k) {
        if (strcmp(kind, kKindNames[k]) == 0) {
            plan.kind = static_cast<Kind>(k);
        }
    }
    plan.nth = nth;
    if (strcmp(action, "fail") == 0) {
        plan.action = kFail;
    } else if (strcmp(action, "kill") == 0) {
        plan.action = kKill;
    } else if (strcmp(action, "term") == 0) {
        plan.action = kTerm;
    } else if (strcmp(action, "hup") == 0) {
        plan.action = kHup;
    } else if (strcmp(action, "vanish") == 0) {
        plan.action = kVanish;
    }
}

// Runs before the plan is consulted, so a call that is then made to fail is in the trace as well.
// Numbers taken from a clean trace by counting lines of one kind fit a plan whose pattern is "*".
void trace(Kind kind, const char* path) {
    if (plan.trace_fd < 0) {
        return;
    }
    char line[4200];
    int n = snprintf(line, sizeof line, "%s\t%s\n", kKindNames[kind], path ? path : "?");
    if (n > 0) {
        // snprintf returns the length the full line would have had, so the count is capped at what
        // the buffer really holds, 4199 characters. The real write keeps the trace out of the
        // counted steps.
        real<write_fn>("write")(plan.trace_fd, line,
                                static_cast<size_t>(n) < sizeof line ? static_cast<size_t>(n)
                                                                     : sizeof line - 1);
    }
}

bool matches(Kind kind, const char* path) {
    return plan.action != kNone && (plan.kind == kAny || plan.kind == kind) && path != nullptr &&
           (strcmp(plan.pattern, "*") == 0 || fnmatch(plan.pattern, path, 0) == 0);
}

// What to do around one call: `before` returns true when the call is to fail.
struct Step {
    // True for at most one call in a process, because seen passes nth only once.
    bool hit = false;
};

// Every hooked step starts here and must go on in the same order: ask fails, make the real call,
// then hand the step to after. Skipping after would lose a planned kill.
Step before(Kind kind, const char* path, const char* other_path = nullptr) {
    setup();
    trace(kind, path);
    Step step;
    // A rename or link matches by either of its names but raises the counter once, even when both
    // fit the pattern.
    if (matches(kind, path) || matches(kind, other_path)) {
        step.hit = ++plan.seen == plan.nth;
    }
    if (step.hit && plan.action == kVanish && plan.vanish[0] != '\0') {
        char gone[4200];
        snprintf(gone, sizeof gone, "%s.gone", plan.vanish);
        // Uses the real rename, so that moving the folder is not itself a counted step. The call
        // being hooked then goes ahead and meets the missing folder by itself.
        real<rename_fn>("rename")(plan.vanish, gone);
    }
    return step;
}

bool fails(const Step& step) {
    return step.hit && plan.action == kFail;
}

void after(const Step& step) {
    if (step.hit && plan.action == kKill) {
        raise(SIGKILL);
    }
    if (step.hit && (plan.action == kTerm || plan.action == kHup)) {
        kill(getpid(), plan.action == kTerm ? SIGTERM : SIGHUP);
    }
}

// The path an fd was opened with, as this thread's copy: the threads of a
// run open and close descriptors at once, and a number is reused at once,
// so the paths are kept and read a byte at a time as atomics.
const char* path_of(int fd) {
    static __thread char copy[kMaxPath] __attribute__((tls_model("initial-exec")));
    if (fd < 0 || fd >= kMaxFd || !__atomic_load_n(&fd_known[fd], __ATOMIC_ACQUIRE)) {
        return nullptr;
    }
    for (int i = 0; i < kMaxPath; ++i) {
        copy[i] = __atomic_load_n(&fd_paths[fd][i], __ATOMIC_RELAXED);
        if (copy[i] == '\0') {
            break;
        }
    }
    copy[kMaxPath - 1] = '\0';
    return copy;
}

void remember(int fd, const char* path) {
    if (fd < 0 || fd >= kMaxFd) {
        return;
    }
    __atomic_store_n(&fd_known[fd], false, __ATOMIC_RELEASE);
    if (path == nullptr) {
        return;
    }
    int i = 0;
    for (; i < kMaxPath - 1 && path[i] != '\0'; ++i) {
        __atomic_store_n(&fd_paths[fd][i], path[i], __ATOMIC_RELAXED);
    }
    __atomic_store_n(&fd_paths[fd][i], '\0', __ATOMIC_RELAXED);
    __atomic_store_n(&fd_known[fd], true, __ATOMIC_RELEASE);
}

void forget(int fd) {
    remember(fd, nullptr);
}

int checked_open(const char* path, int dirfd, bool at, int flags, mode_t mode) {
    const bool unnamed = (flags & O_TMPFILE) == O_TMPFILE;
    char unnamed_path[kMaxPath];
    if (unnamed) {
        setup();
        if (plan.no_tmpfile) {
            errno = EOPNOTSUPP;
            return -1;
        }
        const size_t length = path != nullptr ? strlen(path) : 0;
        snprintf(unnamed_path, sizeof unnamed_path, "%s%s(unnamed)", path ? path : "",
                 length > 0 && path[length - 1] == '/' ? "" : "/");
    }
    const char* known_as = unnamed ? unnamed_path : path;
    Step step = before(kOpen, known_as);
    if (fails(step)) {
        errno = EACCES;
        return -1;
    }
    int fd = at ? real<openat_fn>("openat")(dirfd, path, flags, mode)
                : real<open_fn>("open")(path, flags, mode);
    if (fd >= 0) {
        remember(fd, known_as);
    }
    after(step);
    return fd;
}

ssize_t checked_read(int fd, void* buffer, size_t size) {
    const char* path = path_of(fd);
    if (path == nullptr) {
        return real<read_fn>("read")(fd, buffer, size);
    }
    Step step = before(kRead, path);
    if (fails(step)) {
        errno = EIO;
        return -1;
    }
    ssize_t n = real<read_fn>("read")(fd, buffer, size);
    after(step);
    return n;
}

ssize_t checked_write(int fd, const void* buffer, size_t size) {
    const char* path = path_of(fd);
    if (path == nullptr) {
        return real<write_fn>("write")(fd, buffer, size);
    }
    Step step = before(kWrite, path);
    if (fails(step)) {
        // Nothing of this buffer reaches the file, while earlier writes stay: failing the third
        // write leaves the output of the first two behind.
        errno = ENOSPC;
        return -1;
    }
    ssize_t n = real<write_fn>("write")(fd, buffer, size);
    after(step);
    return n;
}

// A failing close still releases the descriptor, as close(2) does.
int checked_close(int fd) {
    const char* path = path_of(fd);
    if (path == nullptr) {
        return real<close_fn>("close")(fd);
    }
    Step step = before(kClose, path);
    // The entry is cleared before the descriptor is released: once closed, its number can be given
    // to another thread's open, and clearing afterwards would wipe the new path. This frees the
    // string path points to, so path must not be used below.
    forget(fd);
    int result = real<close_fn>("close")(fd);
    if (fails(step)) {
        errno = EIO;
        result = -1;
    }
    after(step);
    return result;
}

// Cookie streams: stdio buffering on top, the checked calls underneath.
ssize_t cookie_read(void* cookie, char* buffer, size_t size) {
    ssize_t n = checked_read(static_cast<int>(reinterpret_cast<intptr_t>(cookie)), buffer, size);
    return n < 0 ? -1 : n;
}

// Repeats short writes until the whole buffer is out, and each round is a step of its own. If 1000
// of 4096 bytes are written and the next round fails, the result is 1000.
ssize_t cookie_write(void* cookie, const char* buffer, size_t size) {
    int fd = static_cast<int>(reinterpret_cast<intptr_t>(cookie));
    size_t done = 0;
    while (done < size) {
        ssize_t n = checked_write(fd, buffer + done, size - done);
        if (n <= 0) {
            // stdio reads 0 as an error for cookie writes.
            return done > 0 ? static_cast<ssize_t>(done) : 0;
        }
        done += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(done);
}

// Seeking is not a step, so it is neither traced nor counted. The new position has to be stored
// through offset, as fopencookie requires of a seek function.
int cookie_seek(void* cookie, off64_t* offset, int whence) {
    off64_t at = lseek64(static_cast<int>(reinterpret_cast<intptr_t>(cookie)), *offset, whence);
    if (at < 0) {
        return -1;
    }
    *offset = at;
    return 0;
}

// Reached from the real fclose, after stdio has flushed. A stream's last buffered write therefore
// comes as a write step ahead of its close step.
int cookie_close(void* cookie) {
    return checked_close(static_cast<int>(reinterpret_cast<intptr_t>(cookie)));
}

constexpr int kMaxStreams = 256;
FILE* cookie_streams[kMaxStreams];
// Valid only where the slot of the same index in cookie_streams is not null; unwrap clears the
// stream and leaves the number.
int cookie_fds[kMaxStreams];

FILE* wrap(int fd, const char* mode) {
    cookie_io_functions_t functions{cookie_read, cookie_write, cookie_seek, cookie_close};
    FILE* stream = fopencookie(reinterpret_cast<void*>(static_cast<intptr_t>(fd)), mode, functions);
    if (stream == nullptr) {
        return nullptr;
    }
    // The threads of a run open and close streams at once: a slot is taken
    // by one compare-and-swap, so that no two streams share it (a lost one
    // would give fileno() -1 and fail the run's write).  Its descriptor is
    // set before the stream is handed out, so readers see it.
    for (int i = 0; i < kMaxStreams; ++i) {
        FILE* expected = nullptr;
        if (__atomic_compare_exchange_n(&cookie_streams[i], &expected, stream, false,
                                        __ATOMIC_ACQ_REL, __ATOMIC_RELAXED)) {
            __atomic_store_n(&cookie_fds[i], fd, __ATOMIC_RELEASE);
            break;
        }
    }
    return stream;
}

int cookie_fd(FILE* stream) {
    for (int i = 0; i < kMaxStreams; ++i) {
        if (stream != nullptr && __atomic_load_n(&cookie_streams[i], __ATOMIC_ACQUIRE) == stream) {
            return __atomic_load_n(&cookie_fds[i], __ATOMIC_ACQUIRE);
        }
    }
    return -1;
}

void unwrap(FILE* stream) {
    for (int i = 0; i < kMaxStreams; ++i) {
        FILE* expected = stream;
        __atomic_compare_exchange_n(&cookie_streams[i], &expected, nullptr, false, __ATOMIC_ACQ_REL,
                                    __ATOMIC_RELAXED);
    }
}

// The plus sign may stand anywhere, so "r+b" and "rb+" both give O_RDWR. "wx" gives O_WRONLY,
// O_CREAT, O_TRUNC and O_EXCL, which refuses an existing file. Any other first letter gives -1,
// which checked_fopen turns into EINVAL.
int flags_for(const char* mode) {
    int flags = 0;
    bool plus = strchr(mode, '+') != nullptr;
    switch (mode[0]) {
    case 'r':
        flags = plus ? O_RDWR : O_RDONLY;
        break;
    case 'w':
        flags = (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC;
        break;
    case 'a':
        flags = (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND;
        break;
    default:
        return -1;
    }
    if (strchr(mode, 'x') != nullptr) {
        flags |= O_EXCL;
    }
    if (strchr(mode, 'e') != nullptr) {
        flags |= O_CLOEXEC;
    }
    return flags;
}

FILE* checked_fopen(const char* path, const char* mode) {
    int flags = flags_for(mode);
    if (flags < 0) {
        errno = EINVAL;
        return nullptr;
    }
    int fd = checked_open(path, AT_FDCWD, false, flags, 0666);
    if (fd < 0) {
        return nullptr;
    }
    FILE* stream = wrap(fd, mode);
    if (stream == nullptr) {
        // The checked close also drops the recorded path, and it counts as a close step.
        checked_close(fd);
    }
    return stream;
}

int checked_rename(const char* from, const char* to, int flags, bool use_flags) {
    Step step = before(kRename, from, to);
    if (fails(step)) {
        errno = EIO;
        return -1;
    }
    // Only renameat2 can carry flags such as RENAME_NOREPLACE; calls that have none take the plain
    // rename.
    int result = use_flags ? real<renameat2_fn>("renameat2")(AT_FDCWD, from, AT_FDCWD, to,
                                                             static_cast<unsigned>(flags))
                           : real<rename_fn>("rename")(from, to);
    after(step);
    return result;
}

} // namespace

extern "C" {

int open(const char* path, int flags, ...) {
    mode_t mode = 0;
    // Callers pass a mode only when a file may be created. With none of these bits set, no
    // argument is read and mode stays 0.
    if (flags & (O_CREAT | O_TMPFILE)) {
        va_list args;
        va_start(args, flags);
        mode = static_cast<mode_t>(va_arg(args, int));
        va_end(args);
    }
    return checked_open(path, AT_FDCWD, false, flags, mode);
}

// Programs built with 64-bit file offsets bind to this name instead of open, so both must be
// hooked for the step counts to be complete.
int open64(const char* path, int flags, ...) {
    mode_t mode = 0;
    if (flags & (O_CREAT | O_TMPFILE)) {
        va_list args;
        va_start(args, flags);
        mode = static_cast<mode_t>(va_arg(args, int));
        va_end(args);
    }
    return checked_open(path, AT_FDCWD, false, flags, mode);
}

int openat(int dirfd, const char* path, int flags, ...) {
    mode_t mode = 0;
    if (flags & (O_CREAT | O_TMPFILE)) {
        va_list args;
        va_start(args, flags);
        mode = static_cast<mode_t>(va_arg(args, int));
        va_end(args);
    }
    return checked_open(path, dirfd, true, flags, mode);
}

int openat64(int dirfd, const char* path, int flags, ...) {
    mode_t mode = 0;
    if (flags & (O_CREAT | O_TMPFILE)) {
        va_list args;
        va_start(args, flags);
        mode = static_cast<mode_t>(va_arg(args, int));
        va_end(args);
    }
    return checked_open(path, dirfd, true, flags, mode);
}

int creat(const char* path, mode_t mode) {
    return checked_open(path, AT_FDCWD, false, O_WRONLY | O_CREAT | O_TRUNC, mode);
}

FILE* fopen(const char* path, const char* mode) {
    return checked_fopen(path, mode);
}
FILE* fopen64(const char* path, const char* mode) {
    return checked_fopen(path, mode);
}

// A stream over a descriptor opened here is a cookie stream too.
FILE* fdopen(int fd, const char* mode) {
    // Descriptors without a recorded path keep an ordinary stream, whose reads and writes are not
    // steps.
    if (path_of(fd) == nullptr) {
        return real<fdopen_fn>("fdopen")(fd, mode);
    }
    return wrap(fd, mode);
}

int fileno(FILE* stream) {
    int fd = cookie_fd(stream);
    return fd >= 0 ? fd : real<fileno_fn>("fileno")(stream);
}

int fclose(FILE* stream) {
    // The slot is released while the FILE still exists. After fclose a new stream may get the same
    // address, and a late unwrap would remove that one.
    unwrap(stream);
    return real<fclose_fn>("fclose")(stream);
}

ssize_t read(int fd, void* buffer, size_t size) {
    return checked_read(fd, buffer, size);
}
ssize_t write(int fd, const void* buffer, size_t size) {
    return checked_write(fd, buffer, size);
}

ssize_t writev(int fd, const struct iovec* parts, int count) {
    const char* path = path_of(fd);
    if (path == nullptr) {
        return real<writev_fn>("writev")(fd, parts, count);
    }
    // The whole vector is one write step, however many parts it has.
    Step step = before(kWrite, path);
    if (fails(step)) {
        errno = ENOSPC;
        return -1;
    }
    ssize_t n = real<writev_fn>("writev")(fd, parts, count);
    after(step);
    return n;
}

int close(int fd) {
    return checked_close(fd);
}

int rename(const char* from, const char* to) {
    return checked_rename(from, to, 0, false);
}

int renameat(int, const char* from, int, const char* to) {
    return checked_rename(from, to, 0, false);
}

int renameat2(int, const char* from, int, const char* to, unsigned flags) {
    return checked_rename(from, to, static_cast<int>(flags), true);
}

int link(const char* from, const char* to) {
    Step step = before(kRename, from, to);
    // The refusal comes after before, so a refused link is still traced and uses up a number among
    // the renames. It goes ahead of the planned failure, so the caller sees EPERM even when this
    // call was to fail with EIO.
    if (plan.no_links) {
        errno = EPERM;
        // A kill planned for this number still strikes, after the refusal and before the caller
        // can turn to its fallback.
        after(step);
        return -1;
    }
    if (fails(step)) {
        errno = EIO;
        return -1;
    }
    int result = real<link_fn>("link")(from, to);
    after(step);
    return result;
}

int linkat(int fromdir, const char* from, int todir, const char* to, int flags) {
    // A link made to an open file through its /proc entry: the file's path.
    const char* known_as = from;
    static const char kOwnDescriptors[] = "/proc/self/fd/";
    if (from != nullptr && strncmp(from, kOwnDescriptors, sizeof kOwnDescriptors - 1) == 0) {
        const char* named = path_of(atoi(from + sizeof kOwnDescriptors - 1));
        if (named != nullptr) {
            known_as = named;
        }
    }
    Step step = before(kRename, known_as, to);
    if (plan.no_links) {
        errno = EPERM;
        after(step);
        return -1;
    }
    if (fails(step)) {
        errno = EIO;
        return -1;
    }
    int result = real<linkat_fn>("linkat")(fromdir, from, todir, to, flags);
    after(step);
    return result;
}

int mkdir(const char* path, mode_t mode) {
    Step step = before(kMkdir, path);
    if (fails(step)) {
        errno = EIO;
        return -1;
    }
    int result = real<mkdir_fn>("mkdir")(path, mode);
    after(step);
    return result;
}

// renameat2 reached through syscall(2), as the platform layer does.
long syscall(long number, ...) {
    va_list args;
    va_start(args, number);
    // Six is the most arguments a Linux system call takes, so one array serves any number passed
    // in.
    long a[6];
    for (long& value : a) {
        value = va_arg(args, long);
    }
    va_end(args);
    if (number == SYS_renameat2) {
        // The arguments of renameat2 are the old folder, old path, new folder, new path and flags,
        // which puts the two names at a[1] and a[3].
        const char* from = reinterpret_cast<const char*>(a[1]);
        const char* to = reinterpret_cast<const char*>(a[3]);
        Step step = before(kRename, from, to);
        if (fails(step)) {
            errno = EIO;
            return -1;
        }
        long result = real<syscall_fn>("syscall")(number, a[0], a[1], a[2], a[3], a[4], a[5]);
        after(step);
        return result;
    }
    // Every other system call goes through untouched, with no trace and no count.
    return real<syscall_fn>("syscall")(number, a[0], a[1], a[2], a[3], a[4], a[5]);
}

} // extern "C"
