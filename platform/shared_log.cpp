#include "platform/shared_log.h"

#include "platform/path_text.h"
#include "platform/platform_path.h"

#include <cerrno>
#include <cstdint>
#include <optional>
#include <string>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace vornel::platform {

namespace {

constexpr int kOpenAttempts = 100;

// Two one-byte ranges far beyond any log's end: the run range, held shared
// by every run that has the log open (tried exclusively by a run that wants
// to know whether it may start the log afresh), and the section range, held
// exclusively while a run writes a section.
enum class Range { run, section };

// What trying the run range exclusively found.
enum class Users { none, others, unknown };

#ifdef _WIN32

HANDLE handle_of(std::FILE* file) {
    return reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
}

OVERLAPPED range_position(Range range) {
    OVERLAPPED position{};
    position.Offset = range == Range::run ? 0 : 1;
    position.OffsetHigh = 0x7FFFFFFF;
    return position;
}

bool lock_range(std::FILE* file, Range range, bool exclusive, bool wait) {
    OVERLAPPED position = range_position(range);
    const DWORD flags =
        (exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0) | (wait ? 0 : LOCKFILE_FAIL_IMMEDIATELY);
    return LockFileEx(handle_of(file), flags, 0, 1, 0, &position) != 0;
}

void unlock_range(std::FILE* file, Range range) {
    OVERLAPPED position = range_position(range);
    UnlockFileEx(handle_of(file), 0, 1, 0, &position);
}

Users others_using(std::FILE* file) {
    if (lock_range(file, Range::run, true, false))
        return Users::none;
    return GetLastError() == ERROR_LOCK_VIOLATION ? Users::others : Users::unknown;
}

std::optional<FileIdentity> identity_of(std::FILE* file) {
    BY_HANDLE_FILE_INFORMATION info;
    if (GetFileInformationByHandle(handle_of(file), &info) == 0)
        return std::nullopt;
    return FileIdentity{info.dwVolumeSerialNumber,
                        (std::uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

enum class Existing { opened, missing, not_ours, failed };

// The regular file under the name, open for appending; a link is not followed.
Existing open_existing(const std::string& path, FilePointer& opened) {
    const HANDLE handle =
        CreateFileW(wide_path(path).c_str(), GENERIC_READ | FILE_APPEND_DATA | SYNCHRONIZE,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        switch (GetLastError()) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
            return Existing::missing;
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
            return Existing::not_ours;
        default:
            return Existing::failed;
        }
    }
    BY_HANDLE_FILE_INFORMATION info;
    if (GetFileInformationByHandle(handle, &info) == 0 ||
        (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) != 0) {
        CloseHandle(handle);
        return Existing::not_ours;
    }
    const int descriptor =
        _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_APPEND);
    if (descriptor < 0) {
        CloseHandle(handle);
        return Existing::failed;
    }
    opened.reset(_fdopen(descriptor, "ab"));
    if (!opened) {
        _close(descriptor);
        return Existing::failed;
    }
    return Existing::opened;
}

bool append_mode(std::FILE*) {
    return true; // each section is written after a seek to the end
}

#else

static_assert(sizeof(off_t) >= 8, "the lock ranges lie beyond 2^62");

off_t range_start(Range range) {
    return (off_t(1) << 62) + (range == Range::run ? 0 : 1);
}

// 0 when the lock is had, else the error.  Locks of the open file
// description where the host has them, so that they belong to this file
// alone, whatever else the process opens.
int set_lock(std::FILE* file, Range range, short type, bool wait) {
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = range_start(range);
    lock.l_len = 1;
#ifdef F_OFD_SETLK
    const int command = wait ? F_OFD_SETLKW : F_OFD_SETLK;
#else
    const int command = wait ? F_SETLKW : F_SETLK;
#endif
    while (fcntl(fileno(file), command, &lock) != 0) {
        if (errno != EINTR)
            return errno;
    }
    return 0;
}

bool lock_range(std::FILE* file, Range range, bool exclusive, bool wait) {
    return set_lock(file, range, exclusive ? F_WRLCK : F_RDLCK, wait) == 0;
}

void unlock_range(std::FILE* file, Range range) {
    set_lock(file, range, F_UNLCK, false);
}

Users others_using(std::FILE* file) {
    const int error = set_lock(file, Range::run, F_WRLCK, false);
    if (error == 0)
        return Users::none;
    return error == EAGAIN || error == EACCES ? Users::others : Users::unknown;
}

std::optional<FileIdentity> identity_of(std::FILE* file) {
    struct stat status;
    if (fstat(fileno(file), &status) != 0)
        return std::nullopt;
    return FileIdentity{std::uint64_t(status.st_dev), std::uint64_t(status.st_ino)};
}

enum class Existing { opened, missing, not_ours, failed };

// The regular file under the name, open for appending (and reading, which
// a shared lock needs); a link is not followed, and the open never waits.  `not_ours` for a file
// this process may not write, or anything but a regular file.
Existing open_existing(const std::string& path, FilePointer& opened) {
    const int descriptor =
        ::open(path.c_str(), O_RDWR | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0) {
        switch (errno) {
        case ENOENT:
            return Existing::missing;
        case EACCES:
        case EPERM:
        case ELOOP:
        case ENXIO:
        case ETXTBSY:
            return Existing::not_ours;
        default:
            return Existing::failed;
        }
    }
    struct stat status;
    if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode) ||
        fcntl(descriptor, F_SETFL, O_APPEND) != 0) {
        ::close(descriptor);
        return Existing::failed;
    }
    opened.reset(fdopen(descriptor, "ab"));
    if (!opened) {
        ::close(descriptor);
        return Existing::failed;
    }
    return Existing::opened;
}

// A file of our own made for appending, so that its writes land at the end
// when another run has written there too.
bool append_mode(std::FILE* file) {
    const int descriptor = fileno(file);
    const int flags = fcntl(descriptor, F_GETFL);
    return flags >= 0 && fcntl(descriptor, F_SETFL, flags | O_APPEND) == 0;
}

#endif

// The identity of what the name holds, a link not followed.
std::optional<FileIdentity> identity_under(const std::string& path) {
    if (entry_kind(path) != EntryKind::regular)
        return std::nullopt;
    return file_identity(path);
}

enum class Placing { replacing, only_where_absent };

// A new empty log of our own, marked as used by this run before it takes
// the name, so that a run starting at the same moment continues it.
// nullptr when it could not be made or, `only_where_absent`, the name was
// taken meanwhile.
FilePointer place_new_log(const std::string& path, Placing placing) {
    const PathParts parts = split_path(path);
    NewFile created = create_unique_file(parts.folder(), parts.file_name(), 0666, true);
    if (!created.file)
        return nullptr;
    std::setvbuf(created.file.get(), nullptr, _IONBF, 0);
    lock_range(created.file.get(), Range::run, false, false);
    const bool placed = append_mode(created.file.get()) &&
                        (placing == Placing::replacing
                             ? may_replace_entry(path) && rename_replacing(created.path, path)
                             : rename_no_replace(created.path, path));
    if (!placed) {
        created.file.reset();
        remove_file(created.path);
        return nullptr;
    }
    return std::move(created.file);
}

} // namespace

SharedLog::Opened SharedLog::open(std::string_view path) {
    close();
    const std::string name(path);
    name_ = name;
    for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
        const EntryKind kind = entry_kind(name);
        if (kind == EntryKind::none) {
            file_ = place_new_log(name, Placing::only_where_absent);
            if (file_)
                return Opened::fresh;
            if (entry_exists(name))
                continue; // another run made it first: continue that one
            return Opened::failed;
        }
        if (kind != EntryKind::regular && kind != EntryKind::link)
            return Opened::failed;
        FilePointer existing;
        switch (kind == EntryKind::link ? Existing::not_ours : open_existing(name, existing)) {
        case Existing::missing:
            continue;
        case Existing::not_ours:
            // A link, or a file we may not write: replaced, never written through.
            file_ = place_new_log(name, Placing::replacing);
            return file_ ? Opened::fresh : Opened::failed;
        case Existing::failed:
            return Opened::failed;
        case Existing::opened:
            break;
        }
        std::setvbuf(existing.get(), nullptr, _IONBF, 0);
        lock_range(existing.get(), Range::section, true, true);
        const std::optional<FileIdentity> opened = identity_of(existing.get());
        if (!opened || opened != identity_under(name))
            continue; // the name was given to another file meanwhile
        if (others_using(existing.get()) == Users::others) {
            lock_range(existing.get(), Range::run, false, true);
            unlock_range(existing.get(), Range::section);
            file_ = std::move(existing);
            return Opened::continued;
        }
        // Nobody uses it: this run's log starts afresh.  The old file stays
        // locked until the new one has its name, so that a run waiting for
        // it looks again and finds the new one.
#ifdef _WIN32
        // Windows gives a name to another file only while no one has the file
        // under it open: this run lets it go first, and looks again while
        // another run still has it open.
        existing.reset();
        file_ = place_new_log(name, Placing::replacing);
        if (file_)
            return Opened::fresh;
        continue;
#else
        file_ = place_new_log(name, Placing::replacing);
        return file_ ? Opened::fresh : Opened::failed;
#endif
    }
    return Opened::failed;
}

std::optional<FileIdentity> SharedLog::identity() const {
    if (!file_)
        return std::nullopt;
    std::optional<FileIdentity> identity = identity_of(file_.get());
#ifdef _WIN32
    // Some hosts (wine) give the handle of a file renamed while open no
    // volume serial; the name's identity, when it has the same file index,
    // is that file's.
    if (identity && identity->device == 0) {
        const std::optional<FileIdentity> named = identity_under(name_);
        if (named && named->index == identity->index)
            identity = named;
    }
#endif
    return identity;
}

bool SharedLog::lock_section() {
    if (!in_section_) {
        lock_range(file_.get(), Range::section, true, true);
        in_section_ = true;
#ifdef _WIN32
        if (std::fseek(file_.get(), 0, SEEK_END) != 0)
            return false;
#endif
    }
    return true;
}

bool SharedLog::append(std::string_view text) {
    if (!file_)
        return false;
    if (text.empty())
        return true;
    return lock_section() && std::fwrite(text.data(), 1, text.size(), file_.get()) == text.size() &&
           std::fflush(file_.get()) == 0;
}

void SharedLog::end_section() {
    if (file_ && in_section_)
        unlock_range(file_.get(), Range::section);
    in_section_ = false;
}

bool SharedLog::close() {
    if (!file_)
        return true;
    end_section();
    return std::fclose(file_.release()) == 0;
}

} // namespace vornel::platform
