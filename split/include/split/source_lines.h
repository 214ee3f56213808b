// Physical lines of a source file, read whole whatever their length or
// content (NUL bytes included).  A line ends at LF; a CR right before the LF
// is not part of the line.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vornel::split {

class SourceLines {
public:
    // Fails for a missing or unreadable file and for a folder.
    bool open(const std::string& path);

    enum class Read { line, end, failed };
    Read next(std::string& line);

    // Line end of the first line: "\r\n" when it ended in CR LF, else "\n".
    std::string_view first_line_end() const { return first_line_crlf_ ? "\r\n" : "\n"; }

private:
    struct Closer {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };

    std::unique_ptr<std::FILE, Closer> file_;
    std::vector<char> buffer_;
    std::size_t pos_ = 0;
    bool at_end_ = false;
    bool failed_ = false;
    bool first_line_seen_ = false;
    bool first_line_crlf_ = false;
};

} // namespace vornel::split
