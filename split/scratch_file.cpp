#include "split/scratch_file.h"

#include <cstring>

namespace vornel::split {

namespace {
constexpr std::size_t kChunk = 1 << 16;
}

bool ScratchFile::create() {
    file_.reset(std::tmpfile());
    written_ = 0;
    reading_ = false;
    return file_ != nullptr;
}

bool ScratchFile::write_line(std::string_view line) {
    if (!file_) {
        return false;
    }
    if (reading_) {
        clear();
    }
    if (std::fwrite(line.data(), 1, line.size(), file_.get()) != line.size() ||
        std::fputc('\n', file_.get()) == EOF) {
        return false;
    }
    written_ += static_cast<long long>(line.size()) + 1;
    return true;
}

bool ScratchFile::rewind() {
    if (!file_ || std::fflush(file_.get()) != 0 || std::fseek(file_.get(), 0, SEEK_SET) != 0) {
        return false;
    }
    reading_ = true;
    consumed_ = 0;
    buffer_.clear();
    buffer_pos_ = 0;
    return true;
}

bool ScratchFile::fill() {
    const long long left = written_ - consumed_;
    const std::size_t want =
        left < static_cast<long long>(kChunk) ? static_cast<std::size_t>(left) : kChunk;
    buffer_.resize(want);
    buffer_pos_ = 0;
    const std::size_t got = std::fread(buffer_.data(), 1, want, file_.get());
    buffer_.resize(got);
    consumed_ += static_cast<long long>(got);
    return got == want;
}

ScratchFile::Read ScratchFile::read_line(std::string& line) {
    line.clear();
    if (!file_ || !reading_) {
        return Read::failed;
    }
    for (;;) {
        if (buffer_pos_ == buffer_.size()) {
            if (consumed_ == written_) {
                // Every line was written with its '\n'; text left here means a short read.
                return line.empty() ? Read::end : Read::failed;
            }
            if (!fill()) {
                return Read::failed;
            }
        }
        const char* start = buffer_.data() + buffer_pos_;
        const std::size_t available = buffer_.size() - buffer_pos_;
        const void* newline = std::memchr(start, '\n', available);
        if (newline != nullptr) {
            const std::size_t length = static_cast<const char*>(newline) - start;
            line.append(start, length);
            buffer_pos_ += length + 1;
            return Read::line;
        }
        line.append(start, available);
        buffer_pos_ = buffer_.size();
    }
}

void ScratchFile::clear() {
    if (file_) {
        std::fseek(file_.get(), 0, SEEK_SET);
    }
    reading_ = false;
    written_ = 0;
    consumed_ = 0;
    buffer_.clear();
    buffer_pos_ = 0;
}

} // namespace vornel::split
