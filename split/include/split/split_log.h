// The split log: one line per message, each a blank followed by the message
// text, with the host's line end.
#pragma once

#include <array>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

namespace vornel::split {

class SplitLog {
public:
    SplitLog() = default;
    SplitLog(const SplitLog&) = delete;
    SplitLog& operator=(const SplitLog&) = delete;

    // Creates the log as a new file that replaces any entry of that name
    // but a folder, FIFO or device.
    bool create(const std::string& path);
    // Keeps the log's lines in memory instead, for take_text.
    void create_in_memory();
    bool is_open() const { return file_ != nullptr || in_memory_; }
    // Records that a line written tells of a unit split where it should not
    // have been (a missing END, an END out of place).
    void note_broken_split() { broken_split_ = true; }
    bool reported_broken_split() const { return broken_split_; }
    void write(std::string_view message);
    // Closes the log; false when any line could not be written or the close failed.
    bool close();
    // The lines kept in memory, each ended as in a log file.
    std::string take_text();

private:
    struct Closer {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    std::array<char, BUFSIZ> buffer_; // the stream's, so it outlives the stream
    std::unique_ptr<std::FILE, Closer> file_;
    bool in_memory_ = false;
    std::string text_; // the lines of a log in memory
    bool failed_ = false;
    bool broken_split_ = false;
};

} // namespace vornel::split
