// File names as the program holds them: UTF-8 text.  On Windows these calls
// reach the file system through its wide (UTF-16) API, so that names outside
// the ANSI code page open as well as any other; elsewhere the bytes of a name
// are passed on as they are.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace vornel::platform {

// The file-system path that the UTF-8 text names.
std::filesystem::path native_path(std::string_view path);

// The UTF-8 text of a file-system path.
std::string path_text(const std::filesystem::path& path);

// std::fopen for a UTF-8 name; nullptr on failure.
std::FILE* open_file(std::string_view path, const char* mode);

// True when the name leads to an existing folder.
bool is_directory(std::string_view path);

// std::filesystem's status of the named entry, or symlink_status without
// `follow_links`.  On Windows a name that wide_path() gives in the "\\?\"
// form is looked at through the wide API in that form, as the C runtime's
// stat, which std::filesystem asks there, refuses it.
std::filesystem::file_status entry_status(std::string_view path, bool follow_links,
                                          std::error_code& error);

#ifdef _WIN32
// UTF-8 to UTF-16 and back, for the wide Windows calls.  Bytes that are not
// UTF-8 become U+FFFD.
std::wstring to_wide(std::string_view text);
std::string to_utf8(std::wstring_view text);

// A path as the wide Windows calls take it: as it is while it is shorter
// than a folder's path may be (MAX_PATH - 12); a longer one made absolute (from the current folder
// or drive, "." and ".." resolved, '/' turned to '\\') and given the "\\?\" prefix, "\\?\UNC\" for
// a UNC path, which lifts the length limit.  A path in a "\\?\" or "\\.\" form already is left as
// it is.
std::wstring wide_path(std::string_view path);
// The same for a path in UTF-16.
std::wstring long_path_form(std::wstring path);
#endif

// The text with its ASCII letters in lower case and every other byte as it
// is, whatever the locale: for names and words compared without regard to
// case (under a single-byte Turkish locale the C library lowers 'I' to a
// dotless i).
std::string ascii_lowered(std::string_view text);

} // namespace vornel::platform
