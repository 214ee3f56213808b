// Whole-file reading and writing for tests, bytes exact (no line-end or
// encoding translation).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vornel::test_support {

// The file's bytes; empty when it does not exist or cannot be read.
std::string read_file(const std::filesystem::path& path);

// The file's bytes, or nullopt when it is not a regular file that can be read.
std::optional<std::string> read_file_if_exists(const std::filesystem::path& path);

// Creates or truncates the file and writes `bytes`; false when that failed.
bool write_file(const std::filesystem::path& path, std::string_view bytes);

// `text` with each CR LF as LF: logs end their lines as the host does (CR LF
// on Windows), and a test that looks for lines in one sees them alike on both.
std::string lf_line_ends(std::string_view text);

// The names of the entries of a folder, sorted; empty when it cannot be read.
std::vector<std::string> file_names(const std::filesystem::path& folder);

} // namespace vornel::test_support
