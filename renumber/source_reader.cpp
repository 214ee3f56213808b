#include "renumber/source_reader.h"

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
            return ReadResult::line;
        }
        any = true;
        const char* start = buffer_.data() + begin_;
        const size_t available = end_ - begin_;
        const void* newline = std::memchr(start, '\n', available);
        if (newline == nullptr) {
            line.append(start, available);
            begin_ = end_;
            continue;
        }
        const size_t length = static_cast<size_t>(static_cast<const char*>(newline) - start);
        line.append(start, length);
        begin_ += length + 1;
        const bool crlf = !line.empty() && line.back() == '\r';
        if (crlf) {
            line.pop_back();
        }
        if (!first_line_seen_) {
            first_line_seen_ = true;
            first_line_crlf_ = crlf;
        }
        return ReadResult::line;
    }
}

} // namespace vornel::renumber
