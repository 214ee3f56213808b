/*
 * Reads and writes whole files in binary mode, so that tests compare exact bytes, and lists
 * folders in a fixed order. Failures come back as an empty result, nullopt or false, and the file
 * system queries use error codes rather than exceptions.
 */
#include "support/files.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <system_error>

namespace vornel::test_support {
namespace fs = std::filesystem;

std::string read_file(const fs::path& path) {
    return read_file_if_exists(path).value_or(std::string());
}

std::string lf_line_ends(std::string_view text) {
    std::string lines;
    lines.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Drops a CR only when an LF follows: "a\r\r\nb" becomes "a\r\nb", and a CR at the very
        // end stays.
        if (text[i] != '\r' || i + 1 == text.size() || text[i + 1] != '\n')
            lines += text[i];
    }
    return lines;
}

std::optional<std::string> read_file_if_exists(const fs::path& path) {
    std::error_code error;
    if (!fs::is_regular_file(path, error)) {
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::string bytes(std::istreambuf_iterator<char>(in), {});
    if (in.bad()) {
        return std::nullopt;
    }
    return bytes;
}

bool write_file(const fs::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffer, so a write that fails this late still shows in fail() below.
    out.close();
    return !out.fail();
}

std::vector<std::string> file_names(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        names.push_back(it->path().filename().string());
    }
    // Directory iteration has no specified order.
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace vornel::test_support
