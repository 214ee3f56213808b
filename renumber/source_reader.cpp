#include "renumber/source_reader.h"

#include "batch/platform/line_piece.h"

#include <cstring>

namespace vornel::renumber {

namespace {
constexpr size_t BUFFER_SIZE = 1 << 16;
}

bool SourceReader::open(const std::string& path) {
    close();
    file_ = std::fopen(path.c_str(), "rb");
    if (file_ == nullptr) {
        return false;
    }
    buffer_.resize(BUFFER_SIZE);
    begin_ = end_ = 0;
    at_end_ = failed_ = false;
    return true;
}

void SourceReader::close() {
    if (file_ != nullptr) {
        std::fclose(file_);
        file_ = nullptr;
    }
}

bool SourceReader::rewind() {
    if (file_ == nullptr || std::fseek(file_, 0, SEEK_SET) != 0) {
        return false;
    }
    std::clearerr(file_);
    begin_ = end_ = 0;
    at_end_ = failed_ = false;
    return true;
}

bool SourceReader::fill() {
    if (at_end_ || failed_) {
        return false;
    }
    begin_ = 0;
    end_ = std::fread(buffer_.data(), 1, buffer_.size(), file_);
    if (end_ == 0) {
        if (std::ferror(file_) != 0) {
            failed_ = true;
        } else {
            at_end_ = true;
        }
        return false;
    }
    return true;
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
        const char* data = buffer_.data() + begin_;
        const size_t size = end_ - begin_;
        if (any && !line.empty() && line.back() == '\r' && data[0] != '\n') {
            line.pop_back(); // a lone CR at the end of the last buffer
            return end_line("\r");
        }
        any = true;
        // A lone CR before the next LF ends the line there.
        const void* lf = std::memchr(data, '\n', size);
        const size_t scan =
            lf != nullptr ? static_cast<size_t>(static_cast<const char*>(lf) - data) : size;
        const void* cr = std::memchr(data, '\r', scan);
        if (cr != nullptr) {
            const size_t at = static_cast<size_t>(static_cast<const char*>(cr) - data);
            if (at + 1 < size && data[at + 1] != '\n') {
                line.append(data, at);
                begin_ += at + 1;
                return end_line("\r");
            }
        }
        const platform::LinePiece piece = platform::take_line_piece(data, size, line);
        begin_ += piece.used;
        if (!piece.ended) {
            continue;
        }
        return end_line(piece.crlf ? "\r\n" : "\n");
    }
}

} // namespace vornel::renumber
