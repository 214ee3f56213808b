#include "split/source_lines.h"

#include "platform/safe_files.h"

#include <algorithm>
#include <array>

namespace vornel::split {

namespace {
constexpr std::size_t CHUNK_SIZE = 1 << 16;
}

SourceLines::SourceLines(std::string text) : buffer_(std::move(text)), at_end_(true) {
    start();
}

bool SourceLines::open(const std::string& path) {
    // Only a regular file is a source, and opening one never waits.
    platform::FileIdentity identity;
    file_.reset(platform::open_source_file(path, &identity).release());
    identity_ = identity;
    buffer_.clear();
    pos_ = 0;
    at_end_ = failed_ = false;
    if (!file_) {
        identity_.reset();
        return false;
    }
    available(CHUNK_SIZE);
    start();
    return true;
}

void SourceLines::start() {
    first_line_seen_ = false;
    first_line_end_ = "\n";
    line_number_ = 0;
    encoding_ = fortran::detect_source_encoding(buffer_);
    pos_ = fortran::byte_order_mark_length(buffer_);
}

std::string_view SourceLines::byte_order_mark() const {
    return encoding_ == fortran::SourceEncoding::utf8_with_bom ? fortran::UTF8_BYTE_ORDER_MARK
                                                               : std::string_view();
}

// Makes at least `bytes` unread bytes available unless the source ends
// first; false when fewer are left.
bool SourceLines::available(std::size_t bytes) {
    while (buffer_.size() - pos_ < bytes && !at_end_ && !failed_) {
        buffer_.erase(0, pos_);
        pos_ = 0;
        // Read into a chunk that is not cleared first (a string made longer
        // fills the new room with zeros): only the bytes read are copied.
        std::array<char, CHUNK_SIZE> chunk;
        const std::size_t got = std::fread(chunk.data(), 1, CHUNK_SIZE, file_.get());
        buffer_.append(chunk.data(), got);
        if (got < CHUNK_SIZE) {
            if (std::ferror(file_.get())) {
                failed_ = true;
            } else if (std::feof(file_.get())) {
                at_end_ = true;
            }
        }
    }
    return buffer_.size() - pos_ >= bytes;
}

bool SourceLines::append(std::string& text, std::size_t bytes) {
    const std::size_t count = std::min(buffer_.size() - pos_, bytes);
    text.append(buffer_, pos_, count);
    pos_ += count;
    bytes -= count;
    // Past the bytes read when the file was opened, read on straight into
    // the text.
    std::array<char, CHUNK_SIZE> chunk;
    while (bytes > 0 && file_ && !at_end_ && !failed_) {
        const std::size_t got =
            std::fread(chunk.data(), 1, std::min(CHUNK_SIZE, bytes), file_.get());
        text.append(chunk.data(), got);
        bytes -= got;
        if (got == 0 || bytes > 0) {
            if (std::ferror(file_.get())) {
                failed_ = true;
            } else if (std::feof(file_.get())) {
                at_end_ = true;
            }
        }
    }
    return !failed_;
}

void SourceLines::line_taken(std::string_view line_end) {
    // As next() reads them: CR CR LF is CR LF, a last line without a line
    // end is written with "\n".
    if (line_end == "\r") {
        line_read("\r");
    } else if (line_end.size() >= 2) {
        line_read("\r\n");
    } else {
        line_read("\n");
    }
}

void SourceLines::line_read(std::string_view line_end) {
    if (!first_line_seen_) {
        first_line_seen_ = true;
        first_line_end_ = line_end;
    }
    ++line_number_;
}

} // namespace vornel::split
