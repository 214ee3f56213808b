#include "cli/safe_write.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#ifdef _WIN32
#include <fstream>
#include <random>
#else
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace vornel::cli {

namespace {

std::string Reason(int error_number) {
    return std::strerror(error_number);
}

#ifndef _WIN32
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
    if (std::filesystem::is_directory(path, status)) {
        error = path + ": is a folder";
        return false;
    }
#ifdef _WIN32
    std::random_device random;
    std::string temporary;
    for (int attempt = 0; attempt < 100 && temporary.empty(); ++attempt) {
        const std::string candidate = path + ".tmp" + std::to_string(random());
        if (!std::filesystem::exists(candidate, status))
            temporary = candidate;
    }
    std::ofstream out(temporary, std::ios::binary);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.close();
    if (temporary.empty() || !out) {
        std::filesystem::remove(temporary, status);
        error = path + ": cannot be written";
        return false;
    }
    std::filesystem::rename(temporary, path, status);
    if (status) {
        std::filesystem::remove(temporary, status);
        error = path + ": cannot be written";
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
    if (std::filesystem::is_directory(path, status))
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
#ifndef _WIN32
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
