// A text file written line by line with a chosen line end; remembers whether
// any write failed, so that a full disk is reported rather than taken for
// success.  The file is always a new one of our own: it takes its name when
// it is complete, or, for a log, at once; an existing file, hard link or
// symbolic link of that name is replaced, never written through.  The lines are gathered in blocks
// of BLOCK_SIZE bytes, each given to the system in one write.  Or the text
// is kept in a string of the caller's instead: then nothing is written.
#pragma once

#include "platform/safe_files.h"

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

    // Starts a new version of the file at `path`, which replaces it on a
    // successful close(); with `like` it has that file's mode and owner.
    bool create(const std::string& path, std::string_view line_end, std::string_view like = {});
    // Replaces the file at `path` with a new, empty one now.
    bool create_at_once(const std::string& path, std::string_view line_end);
    // Keeps the lines in `text`, emptied now, until close().
    void create_in_memory(std::string& text, std::string_view line_end);
    bool is_open() const { return file_ != nullptr || memory_ != nullptr; }

    void write_line(std::string_view text) { write_line(text, text.size()); }
    // Bytes written as they stand, without a line end of their own.
    void write_text(std::string_view text);
    // The text filled up with blanks to `width` characters when it is shorter.
    void write_line(std::string_view text, std::size_t width);
    // The same, with the first characters of `text` replaced by `patch` (no
    // longer than `text`) in what is written.
    void write_line(std::string_view text, std::size_t width, std::string_view patch);
    // The next line written begins with `prefix` (form feeds, a byte-order mark).
    void start_next_line_with(std::string_view prefix) { prefix_.append(prefix); }
    // Hands every line written so far to the system.
    bool flush();
    // Closes the file; false when a write, the flush, the close or the
    // renaming failed, in which case a file started by create() is removed
    // and the earlier file of that name stays.
    bool close();
    // Closes and removes a file started by create(): a text that is not whole.
    void discard();
    // A file started by create() takes `path`, in the same folder, on close().
    void take_name_instead(std::string_view path) { replacing_.retarget(path); }
    bool failed() const { return failed_; }

private:
    void start(std::string_view line_end);
    void write_block();
    // Puts the line in the block; returns where its text begins there.
    std::size_t put_line(std::string_view text, std::size_t width);

    platform::ReplacingFile replacing_; // a file started by create()
    platform::FilePointer at_once_;     // a file started by create_at_once()
    std::FILE* file_ = nullptr;
    std::string* memory_ = nullptr; // the text kept in memory, when it is
    std::string line_end_ = "\n";
    std::string block_;
    std::string prefix_;
    bool failed_ = false;
};

} // namespace vornel::renumber
