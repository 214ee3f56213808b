/*
 * Converts names between the program's UTF-8 text and the form the host's file calls take. The
 * Windows half goes through to_wide and to_utf8; the other half hands the bytes over unchanged,
 * copying a view into a string first because the C calls need a terminating null.
 */
#include "platform/path_text.h"

#include <system_error>

#ifdef _WIN32
#include <windows.h>
#endif

namespace fs = std::filesystem;

namespace vornel::platform {

#ifdef _WIN32
std::wstring to_wide(std::string_view text) {
    // The conversion call rejects a length of zero, so empty text is answered here.
    if (text.empty())
        return {};
    // This first call only measures. With an explicit length no terminator is counted, so the
    // string gets exactly the converted text.
    const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0);
    std::wstring wide(std::size_t(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), wide.data(), size);
    return wide;
}

std::string to_utf8(std::wstring_view text) {
    if (text.empty())
        return {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0,
                                         nullptr, nullptr);
    std::string utf8(std::size_t(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), utf8.data(), size, nullptr,
                        nullptr);
    return utf8;
}

fs::path native_path(std::string_view path) {
    return fs::path(to_wide(path));
}

std::string path_text(const fs::path& path) {
    return to_utf8(path.native());
}

std::FILE* open_file(std::string_view path, const char* mode) {
    const std::wstring wide_mode(mode, mode + std::char_traits<char>::length(mode));
    return _wfopen(to_wide(path).c_str(), wide_mode.c_str());
}
#else
fs::path native_path(std::string_view path) {
    return fs::path(std::string(path));
}

std::string path_text(const fs::path& path) {
    return path.native();
}

std::FILE* open_file(std::string_view path, const char* mode) {
    return std::fopen(std::string(path).c_str(), mode);
}
#endif

bool is_directory(std::string_view path) {
    // Taking the error code keeps a failed lookup from throwing; it reads as false.
    std::error_code error;
    return !path.empty() && fs::is_directory(native_path(path), error);
}

} // namespace vornel::platform
