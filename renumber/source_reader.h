// Reads a source file line by line.  Lines end in LF or CR LF (the CR is not
// part of the line); a last line without terminator is a line too.  Lines of
// any length are read whole.  A read failure is told apart from the end.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace vornel::renumber {

enum class ReadResult { line, end_of_file, failure };

class SourceReader {
public:
    SourceReader() = default;
    ~SourceReader() { close(); }
    SourceReader(const SourceReader&) = delete;
    SourceReader& operator=(const SourceReader&) = delete;

    bool open(const std::string& path);
    void close();
    bool rewind();

    ReadResult read_source_line(std::string& line);

    // True when the first line read ended in CR LF.
    bool first_line_ends_in_crlf() const { return first_line_crlf_; }

private:
    bool fill();

    std::FILE* file_ = nullptr;
    std::vector<char> buffer_;
    size_t begin_ = 0;
    size_t end_ = 0;
    bool at_end_ = false;
    bool failed_ = false;
    bool first_line_seen_ = false;
    bool first_line_crlf_ = false;
};

} // namespace vornel::renumber
