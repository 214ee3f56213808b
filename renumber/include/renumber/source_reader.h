// Reads a source line by line, from a file or from a text in memory.  Lines
// end in LF, CR LF or a lone CR (the old Macintosh line end); the terminator
// is not part of the line, and a last line without one is a line too.  Lines
// of any length are read whole.  A read failure is told apart from the end.
// A UTF-8 byte-order mark before the first line is no part of it: the reader
// tells that it was there, so that the renumbered file keeps it.
#pragma once

#include "fortran/source_encoding.h"
#include "fortran/source_window.h"
#include "platform/platform_path.h"

#include <cstdio>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vornel::renumber {

enum class ReadResult { line, end_of_file, failure };

// An allocator that leaves the chars of a read buffer as they come: fread
// fills them before anything reads them, and zeroing a fresh 64 KiB buffer for
// every source had cost as much as reading it.
template <typename T> struct UninitializedAllocator : std::allocator<T> {
    // The names the standard's allocator requirements give.
    template <typename U> struct rebind {        // NOLINT(readability-identifier-naming)
        using other = UninitializedAllocator<U>; // NOLINT(readability-identifier-naming)
    };
    UninitializedAllocator() = default;
    template <typename U> UninitializedAllocator(const UninitializedAllocator<U>&) noexcept {}
    template <typename U> void construct(U* place) noexcept {
        ::new (static_cast<void*>(place)) U; // default-initialised: no zeroing
    }
    template <typename U, typename... Args> void construct(U* place, Args&&... args) {
        ::new (static_cast<void*>(place)) U(std::forward<Args>(args)...);
    }
};

class SourceReader : public fortran::SourceInput {
public:
    SourceReader() = default;
    // Reads `text` as if it were the file's content.
    explicit SourceReader(std::string text);
    ~SourceReader() override { close(); }
    SourceReader(const SourceReader&) = delete;
    SourceReader& operator=(const SourceReader&) = delete;

    bool open(const std::string& path);
    // Reads `text` from now on, as if it were the file's content.
    void open_text(std::string_view text);
    void close();
    // Back to the first line; a file of up to 1 MiB is not read again.
    bool rewind();
    // The whole text from the first line on (after a byte-order mark), read
    // from the current position of a reader just rewound: a view of the read
    // buffer where that holds all of it, else of `storage`, into which the
    // rest of the file is read.  The reader is then rewound again.  False on
    // a read failure.
    bool read_whole_text(std::string_view& text, std::string& storage);

    // Whether a reader just rewound holds the whole text in its buffer, and
    // it is no longer than `limit` bytes.
    bool holds_whole_text(std::size_t limit) const {
        return whole_text_read_ && end_ - begin_ <= limit;
    }
    // Appends up to `bytes` further bytes of the text to `text`, read on
    // from the current position, for a source window to cut into lines;
    // false on a read failure.
    bool append(std::string& text, std::size_t bytes) override;

    ReadResult read_source_line(std::string& line);
    // The same line as a view: of the read buffer where the line ends inside
    // it, else of `storage`.  Valid until the next read.
    ReadResult read_source_line(std::string_view& line, std::string& storage);
    // Whether `line` views the text held whole, whose bytes stay where they
    // are until the reader is opened again or closed.
    bool holds_line(std::string_view line) const {
        const std::less_equal<const char*> no_later;
        return whole_text_read_ && !line.empty() && no_later(buffer_.data(), line.data()) &&
               no_later(line.data() + line.size(), buffer_.data() + end_);
    }

    // The text's encoding, as its first bytes show it.
    fortran::SourceEncoding encoding() const { return encoding_; }
    bool has_byte_order_mark() const { return encoding_ == fortran::SourceEncoding::utf8_with_bom; }

    // How the first line read ended: "\n", "\r\n" or "\r".
    std::string_view first_line_end() const { return first_line_end_; }

    // The file opened, as known from its open descriptor; nothing for a
    // text read from memory.
    std::optional<platform::FileIdentity> identity() const { return identity_; }

private:
    bool fill();
    // Reads the first block, tells the encoding and steps over a byte-order
    // mark; reads on into a larger buffer where the block was full.
    void read_head();
    void read_on_into_buffer();
    ReadResult end_line(std::string_view line_end);
    // Notes how the first line of `text`, the whole text, ends.
    void note_first_line_end(std::string_view text);

    std::FILE* file_ = nullptr;
    char stream_buffer_[BUFSIZ];
    std::optional<platform::FileIdentity> identity_;
    // A file's read buffer, or the whole text in memory.
    std::vector<char, UninitializedAllocator<char>> buffer_;
    size_t begin_ = 0;
    size_t end_ = 0;
    bool at_end_ = false;
    bool failed_ = false;
    bool fail_at_next_fill_ = false; // a read behind the first block failed
    // The buffer holds the whole text, from begin_ to end_, when the text
    // came from memory or a file's first reading (up to 1 MiB) held all of
    // it: rewinding
    // reads it again from there.
    bool any_block_read_ = false;
    bool whole_text_read_ = false;
    size_t text_start_ = 0; // where the text begins in the first block, after a byte-order mark
    bool first_line_seen_ = false;
    bool first_line_cr_ = false; // appended so far: the first line, ended by a CR
    std::string_view first_line_end_ = "\n";
    fortran::SourceEncoding encoding_ = fortran::SourceEncoding::single_byte;
};

} // namespace vornel::renumber
