// A text file written line by line with a chosen line end; remembers whether
// any write failed, so that a full disk is reported rather than taken for
// success.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace vornel::renumber {

class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile() { close(); }
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Creates the file, or replaces it from its start.
    bool create(const std::string& path, std::string_view line_end);
    bool is_open() const { return file_ != nullptr; }

    void write_line(std::string_view text);
    bool flush();
    // Closes the file; false when a write, the flush or the close failed.
    bool close();
    bool failed() const { return failed_; }

private:
    std::FILE* file_ = nullptr;
    std::string line_end_ = "\n";
    std::string line_; // the line and its end, written in one call
    bool failed_ = false;
};

} // namespace vornel::renumber
