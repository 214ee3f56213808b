// A text file written line by line with a chosen line end; remembers whether
// any write failed, so that a full disk is reported rather than taken for
// success.  The lines are gathered in blocks of BLOCK_SIZE bytes, each given
// to the system in one write.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

namespace vornel::renumber {

class OutputFile {
public:
    static constexpr std::size_t BLOCK_SIZE = 1 << 16;

    OutputFile() = default;
    ~OutputFile() { close(); }
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Creates the file, or replaces it from its start.
    bool create(const std::string& path, std::string_view line_end);
    bool is_open() const { return file_ != nullptr; }

    void write_line(std::string_view text) { write_line(text, text.size()); }
    // The text filled up with blanks to `width` characters when it is shorter.
    void write_line(std::string_view text, std::size_t width);
    // The next line written begins with `prefix` (form feeds, a byte-order mark).
    void start_next_line_with(std::string_view prefix) { prefix_.append(prefix); }
    // Hands every line written so far to the system.
    bool flush();
    // Closes the file; false when a write, the flush or the close failed.
    bool close();
    bool failed() const { return failed_; }

private:
    void write_block();

    std::FILE* file_ = nullptr;
    std::string line_end_ = "\n";
    std::string block_;
    std::string prefix_;
    bool failed_ = false;
};

} // namespace vornel::renumber
