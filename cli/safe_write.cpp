#include "cli/safe_write.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#ifdef _WIN32
#include "platform/failure_reason.h"
#include "platform/path_text.h"
#include "platform/safe_files.h"

#include <windows.h>
#else
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace vornel::cli {

namespace {

#ifndef _WIN32
std::string Reason(int error_number) {
    return std::strerror(error_number);
}

bool WriteAll(int descriptor, std::string_view text) {
    while (!text.empty()) {
        const ssize_t written = ::write(descriptor, text.data(), text.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// The mode a new file gets from the process's umask.
mode_t NewFileMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return static_cast<mode_t>(0666 & ~mask);
}
#endif

} // namespace

bool WriteFileReplacing(const std::string& path, std::string_view text, std::string& error) {
    std::error_code status;
#ifdef _WIN32
    if (std::filesystem::is_directory(platform::native_path(path), status)) {
#else
    if (std::filesystem::is_directory(path, status)) {
#endif
        error = path + ": is a folder";
        return false;
    }
#ifdef _WIN32
    // Written beside the target under a hidden fresh name, then renamed over
    // it; an existing target's attributes are taken as its mode is elsewhere.
    platform::ReplacingFile out;
    const bool exists = platform::is_regular_file(path);
    bool written = out.open(path, exists ? std::string_view(path) : std::string_view()) &&
                   std::fwrite(text.data(), 1, text.size(), out.file()) == text.size();
    if (written) {
        written = out.commit();
    } else {
        out.discard();
    }
    if (!written) {
        const std::string reason = platform::writing_failure(path);
        error = path + ": " + (reason.empty() ? std::string("cannot be written") : reason);
        return false;
    }
    return true;
#else
    std::string pattern = path + ".XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int descriptor = ::mkstemp(name.data());
    if (descriptor < 0) {
        error = path + ": " + Reason(errno);
        return false;
    }
    const std::string temporary = name.data();
    // An existing target keeps its mode; a new file gets the usual one.
    struct stat existing {};
    const mode_t mode =
        ::stat(path.c_str(), &existing) == 0 ? existing.st_mode & 07777 : NewFileMode();
    bool written = WriteAll(descriptor, text) && ::fchmod(descriptor, mode) == 0;
    int saved = errno;
    if (::close(descriptor) != 0 && written) {
        written = false;
        saved = errno;
    }
    if (written && ::rename(temporary.c_str(), path.c_str()) != 0) {
        written = false;
        saved = errno;
    }
    if (!written) {
        ::unlink(temporary.c_str());
        error = path + ": " + Reason(saved);
        return false;
    }
    return true;
#endif
}

std::string ReportTargetProblem(const std::string& path) {
    if (path.empty())
        return "an empty file name is not allowed";
#ifdef _WIN32
    std::error_code status;
    if (std::filesystem::is_directory(platform::native_path(path), status))
        return path + ": is a folder";
#else
    struct stat target {};
    if (::stat(path.c_str(), &target) != 0)
        return "";
    if (S_ISDIR(target.st_mode))
        return path + ": is a folder";
    if (S_ISBLK(target.st_mode))
        return path + ": is a block device";
    if (S_ISSOCK(target.st_mode))
        return path + ": is a socket";
#endif
    return "";
}

bool WriteReportTarget(const std::string& path, std::string_view text, std::string& error) {
#ifdef _WIN32
    // A device (NUL, CON, COM1) or a pipe (\\.\pipe\NAME) is written as it
    // is, as a FIFO or a character device is elsewhere; only a disk file is
    // replaced.
    const std::wstring wide = platform::wide_path(path);
    const bool device_namespace = wide.rfind(L"\\\\.\\", 0) == 0;
    const HANDLE target =
        CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (target == INVALID_HANDLE_VALUE && device_namespace) {
        const DWORD code = GetLastError();
        error = path + ": " +
                (code == ERROR_FILE_NOT_FOUND  ? std::string("no process reads the pipe")
                 : code == ERROR_PIPE_BUSY     ? std::string("the pipe is busy")
                 : code == ERROR_ACCESS_DENIED ? std::string("Permission denied")
                                               : std::string("cannot be written"));
        return false;
    }
    if (target != INVALID_HANDLE_VALUE) {
        const DWORD type = GetFileType(target);
        if (type == FILE_TYPE_CHAR || type == FILE_TYPE_PIPE) {
            bool written = true;
            while (written && !text.empty()) {
                DWORD done = 0;
                const DWORD part = static_cast<DWORD>(std::min<std::size_t>(text.size(), 1u << 30));
                written = WriteFile(target, text.data(), part, &done, nullptr) != 0 && done > 0;
                text.remove_prefix(done);
            }
            CloseHandle(target);
            if (!written)
                error = path + ": cannot be written";
            return written;
        }
        CloseHandle(target);
    }
#else
    struct stat target {};
    if (::stat(path.c_str(), &target) == 0 &&
        (S_ISFIFO(target.st_mode) || S_ISCHR(target.st_mode))) {
        // O_NONBLOCK: a FIFO that nobody reads fails with ENXIO at once
        // instead of holding the run forever.
        const int descriptor = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (descriptor < 0) {
            error = path + ": " +
                    (errno == ENXIO && S_ISFIFO(target.st_mode)
                         ? std::string("no process reads the FIFO")
                         : Reason(errno));
            return false;
        }
        // With a reader there, the writes wait for it as a pipe's writes do.
        const int flags = ::fcntl(descriptor, F_GETFL);
        if (flags >= 0)
            (void)::fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK);
        bool written = WriteAll(descriptor, text);
        int saved = errno;
        if (::close(descriptor) != 0 && written) {
            written = false;
            saved = errno;
        }
        if (!written) {
            error = path + ": " + Reason(saved);
            return false;
        }
        return true;
    }
#endif
    return WriteFileReplacing(path, text, error);
}

} // namespace vornel::cli
