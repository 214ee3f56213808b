// File names as the program holds them: UTF-8 text.  On Windows these calls
// reach the file system through its wide (UTF-16) API, so that names outside
// the ANSI code page open as well as any other; elsewhere the bytes of a name
// are passed on as they are.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

namespace vornel::platform {

// The file-system path that the UTF-8 text names.
std::filesystem::path native_path(std::string_view path);

// The UTF-8 text of a file-system path.
std::string path_text(const std::filesystem::path& path);

// std::fopen for a UTF-8 name; nullptr on failure.
std::FILE* open_file(std::string_view path, const char* mode);

// True when the name leads to an existing folder.
bool is_directory(std::string_view path);

#ifdef _WIN32
// UTF-8 to UTF-16 and back, for the wide Windows calls.  Bytes that are not
// UTF-8 become U+FFFD.
std::wstring to_wide(std::string_view text);
std::string to_utf8(std::wstring_view text);
#endif

} // namespace vornel::platform
