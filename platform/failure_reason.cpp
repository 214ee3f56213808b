#include "platform/failure_reason.h"

#include "platform/path_text.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace vornel::platform {

namespace {

namespace fs = std::filesystem;

std::string system_text(int error) {
    return std::generic_category().message(error);
}

// The reason the file system gives for looking `path` up, if any; `type`
// is what stands there.
std::string status_failure(const fs::path& path, fs::file_type& type) {
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    type = error ? fs::file_type::not_found : status.type();
    if (error && error != std::errc::no_such_file_or_directory)
        return error.message();
    return {};
}

bool may_write(const fs::path& path) {
#ifdef _WIN32
    (void)path;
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
    errno = 0;
    std::FILE* file = std::fopen(native.string().c_str(), "rb");
    if (file == nullptr)
        return system_text(errno != 0 ? errno : EACCES);
    std::fclose(file);
    return {};
}

std::string writing_failure(std::string_view path) {
    const fs::path native = native_path(path);
    fs::file_type type = fs::file_type::none;
    std::string reason = status_failure(native, type);
    if (!reason.empty())
        return reason;
    if (type == fs::file_type::directory)
        return system_text(EISDIR);
    if (type != fs::file_type::not_found && !may_write(native))
        return system_text(errno != 0 ? errno : EACCES);
    fs::path folder = native.parent_path();
    if (folder.empty())
        folder = ".";
    reason = status_failure(folder, type);
    if (!reason.empty())
        return reason;
    if (type == fs::file_type::not_found)
        return system_text(ENOENT);
    if (type != fs::file_type::directory)
        return system_text(ENOTDIR);
    if (!may_write(folder))
        return system_text(errno != 0 ? errno : EACCES);
    return {};
}

} // namespace vornel::platform
