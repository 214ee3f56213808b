// Shared pieces of the fuzz targets: the job options taken from the first
// bytes of an input, a private work folder per process, whole-file reads and
// writes, line splitting as the engines read lines, and reporting a broken
// property (which stops the fuzzer with the input saved).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace vornel::fuzz {

// The options of one job, decoded from the first kOptionBytes bytes.
struct JobOptions {
    bool free_form = false;
    bool debug_lines_as_comments = true;
    bool truncate_73_80 = true;
    int start = 100;
    int increment = 10;
    int max_labels = 1000;
};

inline constexpr std::size_t kOptionBytes = 5;

inline JobOptions DecodeOptions(const std::uint8_t* data) {
    static constexpr int kMaxLabelChoices[] = {1000, 1, 2, 10, 100, 99999, 5000, 50};
    JobOptions options;
    const std::uint8_t flags = data[0];
    options.free_form = (flags & 1) != 0;
    options.debug_lines_as_comments = (flags & 2) == 0;
    options.truncate_73_80 = (flags & 4) == 0;
    options.max_labels = kMaxLabelChoices[(flags >> 3) & 7];
    const int start_bits = (data[1] << 8) | data[2];
    // Bit 6 moves the start next to the top, where new numbers overflow.
    options.start = (flags & 0x40) ? 90000 - start_bits % 100 : 1 + start_bits % 90000;
    options.increment = 1 + ((data[3] << 8) | data[4]) % 9000;
    return options;
}

// A folder of this process's own under the temporary folder, removed at exit.
inline const std::filesystem::path& WorkFolder() {
    static const std::filesystem::path kFolder = [] {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "vornel-fuzz-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            std::perror("mkdtemp");
            std::abort();
        }
        std::atexit([] {
            std::error_code error;
            std::filesystem::remove_all(WorkFolder(), error);
        });
        return std::filesystem::path(pattern);
    }();
    return kFolder;
}

// An empty folder of that name inside the work folder.
inline std::filesystem::path FreshFolder(const std::string& name) {
    const std::filesystem::path folder = WorkFolder() / name;
    std::error_code error;
    std::filesystem::remove_all(folder, error);
    std::filesystem::create_directories(folder);
    return folder;
}

inline std::optional<std::string> ReadWholeFile(const std::filesystem::path& path) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) {
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteWholeFile(const std::filesystem::path& path, std::string_view contents) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
}

// The lines of a text written by the engines (a log): ended by LF, a CR
// before the LF not part of the line, a last line without LF still a line.
inline std::vector<std::string> SplitLines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        const bool ended = end != std::string_view::npos;
        if (!ended) {
            end = text.size();
        }
        std::size_t stop = end;
        if (ended && stop > start && text[stop - 1] == '\r') {
            --stop;
        }
        lines.emplace_back(text.substr(start, stop - start));
        start = end + 1;
    }
    return lines;
}

// Source lines as both engines read them: LF, CR LF and a lone CR each end
// a line.
inline std::vector<std::string> SourceLines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            lines.emplace_back(text.substr(start));
            break;
        }
        lines.emplace_back(text.substr(start, end - start));
        const bool crlf = text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n';
        start = end + (crlf ? 2 : 1);
    }
    return lines;
}

// Trailing blanks and carriage returns set aside, which the engines may drop.
inline std::string TrimmedEnd(std::string_view line) {
    std::size_t end = line.size();
    while (end > 0 && (line[end - 1] == ' ' || line[end - 1] == '\r')) {
        --end;
    }
    return std::string(line.substr(0, end));
}

inline std::string Printable(std::string_view text, std::size_t limit = 120) {
    std::string shown;
    for (char c : text.substr(0, limit)) {
        if (c >= 32 && c < 127) {
            shown += c;
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", static_cast<unsigned char>(c));
            shown += escaped;
        }
    }
    return text.size() > limit ? shown + "..." : shown;
}

// A property does not hold: say which, and stop so that the input is kept.
[[noreturn]] inline void Finding(const std::string& what) {
    std::fprintf(stderr, "\n*** FINDING: %s\n", what.c_str());
    std::abort();
}

} // namespace vornel::fuzz
