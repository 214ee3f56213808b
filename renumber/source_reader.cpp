#include "renumber/source_reader.h"

#include "fortran/line_piece.h"
#include "platform/safe_files.h"

#include <algorithm>
#include <cstring>

namespace vornel::renumber {

namespace {
constexpr size_t BUFFER_SIZE = 1 << 16;
// A text up to this size is held whole after its first reading, so that the
// second pass reads it from memory; a larger one is read in blocks of this
// size.  Either way a reader holds at most this much.
constexpr size_t WHOLE_TEXT_LIMIT = 1 << 20;
} // namespace

SourceReader::SourceReader(std::string text) : buffer_(text.begin(), text.end()) {
    end_ = buffer_.size();
    at_end_ = true; // nothing to read beyond the buffer
    whole_text_read_ = true;
    read_head();
}

void SourceReader::read_head() {
    if (begin_ == end_ && !fill()) {
        encoding_ = fortran::SourceEncoding::single_byte;
        text_start_ = begin_;
        return;
    }
    const std::string_view head(buffer_.data() + begin_, end_ - begin_);
    encoding_ = fortran::detect_source_encoding(head);
    begin_ += fortran::byte_order_mark_length(head);
    text_start_ = begin_;
    read_on_into_buffer(); // after the first block has told the encoding
}

bool SourceReader::open(const std::string& path) {
    close();
    // Only a regular file is a source, and opening one never waits.
    platform::FileIdentity identity;
    identity_.reset();
    file_ = platform::open_source_file(path, &identity).release();
    if (file_ == nullptr) {
        return false;
    }
    identity_ = identity;
    // A buffer of our own for the stream, so that it need not ask the
    // system for a block size (the blocks are read past it anyway).
    std::setvbuf(file_, stream_buffer_, _IOFBF, sizeof stream_buffer_);
    buffer_.resize(BUFFER_SIZE);
    begin_ = end_ = 0;
    at_end_ = failed_ = fail_at_next_fill_ = false;
    any_block_read_ = whole_text_read_ = false;
    read_head();
    return true;
}

void SourceReader::open_text(std::string_view text) {
    close();
    identity_.reset();
    buffer_.assign(text.begin(), text.end());
    begin_ = 0;
    end_ = buffer_.size();
    failed_ = fail_at_next_fill_ = any_block_read_ = false;
    at_end_ = true; // nothing to read beyond the buffer
    whole_text_read_ = true;
    first_line_seen_ = first_line_cr_ = false;
    first_line_end_ = "\n";
    read_head();
}

void SourceReader::close() {
    if (file_ != nullptr) {
        std::fclose(file_);
        file_ = nullptr;
    }
}

bool SourceReader::rewind() {
    if (whole_text_read_) {
        // The buffer holds the whole text (a text in memory, or a file whose
        // first block held all of it): it is read again from there, after
        // the byte-order mark; the same bytes have the same encoding.
        begin_ = text_start_;
        return true;
    }
    if (file_ == nullptr || std::fseek(file_, 0, SEEK_SET) != 0) {
        return false;
    }
    std::clearerr(file_);
    begin_ = end_ = 0;
    at_end_ = failed_ = fail_at_next_fill_ = false;
    read_head();
    return !failed_;
}

void SourceReader::note_first_line_end(std::string_view text) {
    if (first_line_seen_) {
        return;
    }
    const size_t end = text.find_first_of("\r\n");
    if (end == std::string_view::npos) {
        return; // a text of one line without a line end
    }
    if (text[end] == '\n') {
        end_line("\n");
    } else {
        end_line(end + 1 < text.size() && text[end + 1] == '\n' ? "\r\n" : "\r");
    }
}

bool SourceReader::read_whole_text(std::string_view& text, std::string& storage) {
    if (whole_text_read_) {
        text = std::string_view(buffer_.data() + begin_, end_ - begin_);
        note_first_line_end(text);
        return true;
    }
    storage.assign(buffer_.data() + begin_, end_ - begin_);
    while (!at_end_ && !failed_) {
        if (fail_at_next_fill_ || file_ == nullptr) {
            return false;
        }
        const size_t held = storage.size();
        storage.resize(held + BUFFER_SIZE);
        const size_t got = std::fread(&storage[held], 1, BUFFER_SIZE, file_);
        storage.resize(held + got);
        if (got < BUFFER_SIZE) {
            if (std::ferror(file_) != 0) {
                return false;
            }
            at_end_ = true;
        }
    }
    text = storage;
    note_first_line_end(text);
    return !failed_ && rewind();
}

bool SourceReader::append(std::string& text, std::size_t bytes) {
    while (bytes > 0) {
        if (begin_ == end_ && !fill()) {
            break;
        }
        const std::size_t count = std::min(bytes, end_ - begin_);
        const std::string_view piece(buffer_.data() + begin_, count);
        if (!first_line_seen_) {
            // How the first line ends, as note_first_line_end tells it of a
            // whole text; a CR that ends a piece waits for the next byte.
            if (first_line_cr_) {
                end_line(piece[0] == '\n' ? "\r\n" : "\r");
            } else if (const std::size_t end = piece.find_first_of("\r\n");
                       end != std::string_view::npos) {
                if (piece[end] == '\n') {
                    end_line("\n");
                } else if (end + 1 < piece.size()) {
                    end_line(piece[end + 1] == '\n' ? "\r\n" : "\r");
                } else {
                    first_line_cr_ = true;
                }
            }
        }
        text.append(piece);
        begin_ += count;
        bytes -= count;
    }
    if (failed_) {
        return false;
    }
    if (bytes > 0 && first_line_cr_ && !first_line_seen_) {
        end_line("\r"); // the text ends after it
    }
    return true;
}

bool SourceReader::fill() {
    if (at_end_ || failed_) {
        return false;
    }
    if (fail_at_next_fill_) {
        failed_ = true;
        end_ = 0;
        return false;
    }
    const bool first_block = !any_block_read_;
    any_block_read_ = true;
    begin_ = 0;
    end_ = std::fread(buffer_.data(), 1, buffer_.size(), file_);
    if (end_ < buffer_.size()) {
        // A block cut short: by a failed read, or by the end of the file,
        // after which nothing is left to ask for.
        if (std::ferror(file_) != 0) {
            failed_ = true;
            end_ = 0;
            return false;
        }
        at_end_ = true;
        whole_text_read_ = first_block;
    }
    return end_ > 0;
}

void SourceReader::read_on_into_buffer() {
    // A first block that the file filled: the buffer grows, up to the limit,
    // and the file is read on behind what it holds.
    while (!at_end_ && !failed_ && file_ != nullptr && buffer_.size() < WHOLE_TEXT_LIMIT) {
        const size_t held = end_;
        buffer_.resize(std::min(buffer_.size() * 2, WHOLE_TEXT_LIMIT));
        const size_t wanted = buffer_.size() - held;
        const size_t got = std::fread(buffer_.data() + held, 1, wanted, file_);
        end_ = held + got;
        if (got < wanted) {
            if (std::ferror(file_) != 0) {
                // The lines held are read first, then the failure is met.
                end_ = held;
                fail_at_next_fill_ = true;
                return;
            }
            at_end_ = true;
            whole_text_read_ = true;
        }
    }
}

ReadResult SourceReader::end_line(std::string_view line_end) {
    if (!first_line_seen_) {
        first_line_seen_ = true;
        first_line_end_ = line_end;
    }
    return ReadResult::line;
}

ReadResult SourceReader::read_source_line(std::string& line) {
    line.clear();
    bool any = false;
    for (;;) {
        if (begin_ == end_ && !fill()) {
            if (failed_) {
                return ReadResult::failure;
            }
            if (!any) {
                return ReadResult::end_of_file;
            }
            if (!line.empty() && line.back() == '\r') {
                line.pop_back(); // the file ends in a lone CR
                return end_line("\r");
            }
            return ReadResult::line;
        }
        any = true;
        const fortran::LinePiece piece = fortran::take_line_piece(
            buffer_.data() + begin_, end_ - begin_, line, /*lone_cr_ends_line=*/true);
        begin_ += piece.used;
        if (!piece.ended) {
            continue;
        }
        return end_line(piece.line_end);
    }
}

ReadResult SourceReader::read_source_line(std::string_view& line, std::string& storage) {
    // A line that ends inside the read buffer is given as a view of it, the
    // same bytes that take_line_piece would copy; a line that runs to the
    // buffer's end (on into the next block, or to the end of the text) is
    // read by copying.
    if (begin_ < end_) {
        const char* data = buffer_.data() + begin_;
        const size_t size = end_ - begin_;
        const void* newline = std::memchr(data, '\n', size);
        const size_t length = newline != nullptr
                                  ? static_cast<size_t>(static_cast<const char*>(newline) - data)
                                  : size;
        const void* cr = std::memchr(data, '\r', length);
        const size_t at =
            cr != nullptr ? static_cast<size_t>(static_cast<const char*>(cr) - data) : size;
        if (at + 1 < length) {
            line = std::string_view(data, at);
            begin_ += at + 1;
            return end_line("\r");
        }
        if (newline != nullptr) {
            // No CR, or one right before the LF.
            const bool crlf = at + 1 == length;
            line = std::string_view(data, crlf ? length - 1 : length);
            begin_ += length + 1;
            return end_line(crlf ? "\r\n" : "\n");
        }
    }
    const ReadResult read = read_source_line(storage);
    line = storage;
    return read;
}

} // namespace vornel::renumber
