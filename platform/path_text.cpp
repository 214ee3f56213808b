/*
 * Turns the program's UTF-8 names into what the host's file calls take, and back. On Windows a
 * name is widened to UTF-16 and, for opening and status queries, passed through the long-path
 * form, while the plain path conversion only widens it. Elsewhere the bytes go through untouched.
 * The folder test rests on the status query, which on Windows asks the wide API itself for
 * prefixed paths and leaves the others to std::filesystem. No state is kept between calls.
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
    if (text.empty())
        return {};
    // The first call only measures. As the length is passed explicitly, no terminating NUL is
    // counted, so the string gets exactly the size of the text. Empty text has to return earlier
    // because the API treats a zero length as an error.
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

// With MAX_PATH at 260 the limit is 248: a path of 247 units comes back untouched, one of 248 goes
// on. When the system cannot make it absolute, the path is returned as given.
std::wstring long_path_form(std::wstring path) {
    // A folder's path is held to MAX_PATH less room for an 8.3 name.
    if (path.size() < MAX_PATH - 12)
        return path;
    const auto separator = [](wchar_t c) { return c == L'\\' || c == L'/'; };
    if (path.size() >= 4 && separator(path[0]) && separator(path[1]) &&
        (path[2] == L'?' || path[2] == L'.') && separator(path[3]))
        return path;
    std::wstring full(path.size() + MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetFullPathNameW(path.c_str(), DWORD(full.size()), full.data(), nullptr);
        if (length == 0)
            return path;
        // On success the length leaves out the NUL, so it is below the buffer size; a buffer too
        // small yields the size needed, NUL included. The loop asks again because the current
        // directory may change between calls.
        if (length < full.size()) {
            full.resize(length);
            break;
        }
        full.resize(length); // the size it needs, its final NUL included
    }
    if (full.size() >= 4 && full.compare(0, 4, L"\\\\.\\") == 0)
        return full; // a device name ("NUL") anywhere in the path
    // The two leading backslashes give way to the prefix: "\\server\share\a" becomes
    // "\\?\UNC\server\share\a".
    if (full.size() >= 2 && full[0] == L'\\' && full[1] == L'\\')
        return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

std::wstring wide_path(std::string_view path) {
    return long_path_form(to_wide(path));
}

fs::path native_path(std::string_view path) {
    return fs::path(to_wide(path));
}

std::string path_text(const fs::path& path) {
    return to_utf8(path.native());
}

std::FILE* open_file(std::string_view path, const char* mode) {
    const std::wstring wide_mode(mode, mode + std::char_traits<char>::length(mode));
    return _wfopen(wide_path(path).c_str(), wide_mode.c_str());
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
    std::error_code error;
    // The error is dropped: a failed look gives a status that is no directory, hence false.
    return !path.empty() && fs::is_directory(entry_status(path, true, error));
}

fs::file_status entry_status(std::string_view path, bool follow_links, std::error_code& error) {
    error.clear();
#ifdef _WIN32
    const std::wstring wide = wide_path(path);
    if (wide.size() >= 4 && wide.compare(0, 4, L"\\\\?\\") == 0) {
        // The attributes of the entry itself; a link to a folder is marked
        // a folder too, so that links count as what they lead to, as the C
        // runtime's stat has them.
        const DWORD attributes = GetFileAttributesW(wide.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES)
            return fs::file_status((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0
                                       ? fs::file_type::directory
                                       : fs::file_type::regular);
        const DWORD failure = GetLastError();
        // Absence is an answer here, not a failure: `error` stays clear, and only other causes set
        // it.
        if (failure == ERROR_FILE_NOT_FOUND || failure == ERROR_PATH_NOT_FOUND)
            return fs::file_status(fs::file_type::not_found);
        error.assign(int(failure), std::system_category());
        return fs::file_status(fs::file_type::none);
    }
#endif
    return follow_links ? fs::status(native_path(path), error)
                        : fs::symlink_status(native_path(path), error);
}

std::string ascii_lowered(std::string_view text) {
    std::string lowered(text);
    for (char& c : lowered) {
        // Bytes of multi-byte UTF-8 characters are all outside A to Z, so they stay whole; 'I'
        // (73) becomes 73 - 65 + 97 = 105, 'i'.
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return lowered;
}

} // namespace vornel::platform
