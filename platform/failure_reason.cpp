/*
 * Finds a readable reason for a failed read or write by examining the path again. Both path checks
 * go from the general to the particular, first what the file system says about the name, then the
 * type of what stands there, then the permission, and return the first obstacle. An empty string
 * means that none was found. The reasons built from error numbers depend on errno being read
 * before another call can change it.
 */
#include "platform/failure_reason.h"

#include "platform/path_text.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace vornel::platform {

namespace {

namespace fs = std::filesystem;

// Takes an errno value such as ENOENT; Windows error codes are turned into text in last_failure().
std::string system_text(int error) {
    return std::generic_category().message(error);
}

// The reason the file system gives for looking `path` up, if any; `type`
// is what stands there.
std::string status_failure(const fs::path& path, fs::file_type& type) {
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    // Set on every path, so the callers can reuse one variable for two lookups. A missing entry
    // gives an empty reason with not_found, because only the caller knows whether that is a
    // failure.
    type = error ? fs::file_type::not_found : status.type();
    if (error && error != std::errc::no_such_file_or_directory)
        return error.message();
    return {};
}

bool may_write(const fs::path& path) {
#ifdef _WIN32
    // Only the read-only attribute is looked at: the access list is for the
    // system to weigh when the file is opened.
    const DWORD attributes = GetFileAttributesW(path.c_str());
    // A folder is let through even with the attribute set, since on Windows it does not stop files
    // from being created inside.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0 &&
        (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        // The callers read the reason from errno, which GetFileAttributesW does not set.
        errno = EACCES;
        return false;
    }
    return true;
#else
    errno = 0;
    return ::access(path.c_str(), W_OK) == 0;
#endif
}

} // namespace

std::string reading_failure(std::string_view path) {
    const fs::path native = native_path(path);
    fs::file_type type = fs::file_type::none;
    std::string reason = status_failure(native, type);
    if (!reason.empty())
        return reason;
    if (type == fs::file_type::not_found)
        return system_text(ENOENT);
    if (type == fs::file_type::directory)
        return system_text(EISDIR);
    // Only a regular file is opened: a FIFO would wait for a writer.
    if (type != fs::file_type::regular)
        return "not a regular file";
    // Cleared so that an older error is not reported. If the open fails without setting errno,
    // EACCES stands in, as an empty text would mean success.
    errno = 0;
#ifdef _WIN32
    std::FILE* file = _wfopen(native.c_str(), L"rb");
#else
    std::FILE* file = std::fopen(native.c_str(), "rb");
#endif
    if (file == nullptr)
        return system_text(errno != 0 ? errno : EACCES);
    std::fclose(file);
    return {};
}

std::string last_failure() {
#ifdef _WIN32
    // Taken first, since the calls below can overwrite it.
    const DWORD error = GetLastError();
    if (error == ERROR_SUCCESS)
        return {};
    wchar_t* text = nullptr;
    // The system allocates the buffer and stores its address in text, so it is given back with
    // LocalFree. Inserts are ignored because no arguments are passed for them.
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string reason = length > 0 ? to_utf8(std::wstring_view(text, length)) : std::string();
    LocalFree(text);
    // System messages end in a full stop and a line break: "Access is denied.\r\n" becomes "Access
    // is denied", fit to stand inside a longer message.
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' ||
                               reason.back() == ' ' || reason.back() == '.'))
        reason.pop_back();
    return reason.empty() ? "system error " + std::to_string(error) : reason;
#else
    return errno == 0 ? std::string() : system_text(errno);
#endif
}

std::string writing_failure(std::string_view path) {
    const fs::path native = native_path(path);
    fs::file_type type = fs::file_type::none;
    std::string reason = status_failure(native, type);
    if (!reason.empty())
        return reason;
    if (type == fs::file_type::directory)
        return system_text(EISDIR);
    // A missing file is no obstacle here, as it may be about to be created; the folder decides
    // then.
    if (type != fs::file_type::not_found && !may_write(native))
        return system_text(errno != 0 ? errno : EACCES);
    fs::path folder = native.parent_path();
    // A bare name such as "a.f" has no parent path and lies in the current folder.
    if (folder.empty())
        folder = ".";
    reason = status_failure(folder, type);
    if (!reason.empty())
        return reason;
    if (type == fs::file_type::not_found)
        return system_text(ENOENT);
    if (type != fs::file_type::directory)
        return system_text(ENOTDIR);
    // Asked even when the file exists and is writable, because replacing it needs a change in the
    // folder as well.
    if (!may_write(folder))
        return system_text(errno != 0 ? errno : EACCES);
    return {};
}

} // namespace vornel::platform
