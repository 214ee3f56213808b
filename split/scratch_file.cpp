/*
 * Holds the lines of one unit at a time, in memory at first and, unless created in memory, in a
 * file once the pending text reaches SCRATCH_MEMORY_LIMIT. write_line() gathers text in
 * `pending_`, rewind() switches to reading, and read_line() serves lines from `buffer_`, which
 * fill() reloads when the text was spilled. The byte counts `written_` and `consumed_` decide
 * where the unit ends, not the end of the file.
 */
#include "split/scratch_file.h"

#include "platform/safe_files.h"

#include <cstring>

namespace vornel::split {

bool ScratchFile::create(std::string_view fallback_folder) {
    in_memory_ = false;
    file_.reset(platform::open_scratch_file(fallback_folder));
    clear();
    return file_ != nullptr;
}

void ScratchFile::create_in_memory() {
    file_.reset();
    in_memory_ = true;
    clear();
}

bool ScratchFile::write_line(std::string_view first, std::string_view second, bool may_hold_tab) {
    if (!is_open()) {
        return false;
    }
    // Writing after a rewind starts a new unit, so the old content is dropped first.
    if (reading_) {
        clear();
    }
    if (may_hold_tab && !holds_tab_ &&
        (first.find('\t') != std::string_view::npos ||
         second.find('\t') != std::string_view::npos)) {
        holds_tab_ = true;
    }
    const std::string_view last = second.empty() ? first : second;
    // A blank at the end of `first` matters only when `second` is empty, since otherwise it stands
    // inside the line.
    if (!last.empty() && last.back() == ' ') {
        lines_trimmed_ = false;
    }
    pending_.append(first.data(), first.size());
    pending_.append(second.data(), second.size());
    pending_ += '\n';
    written_ += static_cast<long long>(first.size() + second.size()) + 1;
    return in_memory_ || pending_.size() < SCRATCH_MEMORY_LIMIT || spill();
}

// Gives the whole unit without a copy, but only between rewind() and the first line read. An empty
// view may also mean an empty unit.
std::string_view ScratchFile::text_in_memory() const {
    if (!reading_ || spilled_ || buffer_pos_ != 0) {
        return {};
    }
    return buffer_;
}

bool ScratchFile::spill() {
    // The first spill of a unit starts over at the front of the file. Bytes of a longer earlier
    // unit may remain behind it, and fill() stops short of them by counting up to `written_`.
    if (!spilled_ && std::fseek(file_.get(), 0, SEEK_SET) != 0) {
        return false;
    }
    spilled_ = true;
    const bool written =
        std::fwrite(pending_.data(), 1, pending_.size(), file_.get()) == pending_.size();
    pending_.clear();
    return written;
}

bool ScratchFile::rewind() {
    if (!is_open()) {
        return false;
    }
    buffer_pos_ = 0;
    if (!spilled_) {
        // The whole unit is in memory: it is read back from there.
        if (!reading_) {
            // Only the first rewind moves the text; a second one finds it still in `buffer_`.
            buffer_.swap(pending_);
            pending_.clear();
        }
        reading_ = true;
        // Marks nothing as left on disk, so read_line() reports the end instead of calling fill().
        consumed_ = written_;
        return true;
    }
    reading_ = true;
    buffer_.clear();
    consumed_ = 0;
    return (pending_.empty() || spill()) && std::fflush(file_.get()) == 0 &&
           std::fseek(file_.get(), 0, SEEK_SET) == 0;
}

bool ScratchFile::fill() {
    const long long left = written_ - consumed_;
    const std::size_t want = left < static_cast<long long>(SCRATCH_MEMORY_LIMIT)
                                 ? static_cast<std::size_t>(left)
                                 : SCRATCH_MEMORY_LIMIT;
    buffer_.resize(want);
    buffer_pos_ = 0;
    const std::size_t got = std::fread(&buffer_[0], 1, want, file_.get());
    buffer_.resize(got);
    consumed_ += static_cast<long long>(got);
    return got == want;
}

ScratchFile::Read ScratchFile::read_line(std::string& line) {
    std::string_view view;
    const Read read = read_line(view);
    line.assign(view.data(), view.size());
    return read;
}

// The view points into `buffer_` or `joined_`, so it is to be used before the next read or write.
// A line cut by a refill, say "abc" and then "def" with its newline, is put together in `joined_`.
ScratchFile::Read ScratchFile::read_line(std::string_view& line) {
    line = {};
    if (!is_open() || !reading_) {
        return Read::failed;
    }
    bool joining = false; // the line began before the last fill
    joined_.clear();
    for (;;) {
        if (buffer_pos_ == buffer_.size()) {
            if (consumed_ == written_) {
                // Every line was written with its '\n'; text left here means a short read.
                return joining ? Read::failed : Read::end;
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
            buffer_pos_ += length + 1;
            if (!joining) {
                line = std::string_view(start, length);
                return Read::line;
            }
            joined_.append(start, length);
            line = joined_;
            return Read::line;
        }
        joined_.append(start, available);
        joining = true;
        buffer_pos_ = buffer_.size();
    }
}

void ScratchFile::clear() {
    // The file is positioned at its start when the next unit spills into it.
    reading_ = false;
    spilled_ = false;
    holds_tab_ = false;
    lines_trimmed_ = true;
    written_ = 0;
    consumed_ = 0;
    pending_.clear();
    buffer_.clear();
    buffer_pos_ = 0;
}

} // namespace vornel::split
