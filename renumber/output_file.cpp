/*
 * Gathers output lines in a block and passes it on when it reaches BLOCK_SIZE, either to a stdio
 * stream or to a caller's string. Each create call closes what was open and ends in start(), which
 * resets the shared state. A failure is remembered in failed_ rather than reported by the write
 * calls, so the caller learns of it from flush() or close(). close() also decides whether a
 * replacement is committed, while discard() drops the output.
 */
#include "renumber/output_file.h"

#include "platform/path_text.h"

#include <algorithm>
#include <cstddef>

namespace vornel::renumber {

bool OutputFile::create(const std::string& path, std::string_view line_end, std::string_view like) {
    close();
    if (!replacing_.open(path, like)) {
        return false;
    }
    file_ = replacing_.file();
    start(line_end);
    return true;
}

bool OutputFile::create_at_once(const std::string& path, std::string_view line_end) {
    close();
    at_once_ = platform::replace_with_new_file(path);
    if (!at_once_) {
        return false;
    }
    file_ = at_once_.get();
    start(line_end);
    return true;
}

// Keeps a pointer to `text`, which must therefore outlive the output until close() or discard().
void OutputFile::create_in_memory(std::string& text, std::string_view line_end) {
    close();
    // Cleared only after close(), which may still append a last block to this same string.
    text.clear();
    memory_ = &text;
    start(line_end);
}

void OutputFile::start(std::string_view line_end) {
    failed_ = false;
    prefix_.clear();
    line_end_.assign(line_end.data(), line_end.size());
    // The blocks are this class's buffer: the stream needs none of its own.
    if (file_ != nullptr) {
        // Must come before any other operation on the stream.
        std::setvbuf(file_, nullptr, _IONBF, 0);
    }
    // A block is written only after the line that fills it, so the extra 256 characters take that
    // line's overshoot without a reallocation.
    block_.reserve(BLOCK_SIZE + 256);
}

void OutputFile::write_line(std::string_view text, std::size_t width) {
    if (!is_open()) {
        return;
    }
    put_line(text, width);
    if (block_.size() >= BLOCK_SIZE) {
        write_block();
    }
}

void OutputFile::write_line(std::string_view text, std::size_t width, std::string_view patch) {
    if (!is_open()) {
        return;
    }
    const std::size_t at = put_line(text, width);
    // Overwrites the line from its first character, while it is still in the block: write_block()
    // would make `at` meaningless. The patch must not reach past the block's end.
    std::copy(patch.begin(), patch.end(), block_.begin() + static_cast<std::ptrdiff_t>(at));
    if (block_.size() >= BLOCK_SIZE) {
        write_block();
    }
}

// Returns where the text begins in block_, after any prefix, which goes out once. Text "AB" with
// width 5 gets three blanks; text longer than the width is not cut.
std::size_t OutputFile::put_line(std::string_view text, std::size_t width) {
    if (!prefix_.empty()) {
        block_ += prefix_;
        prefix_.clear();
    }
    const std::size_t at = block_.size();
    block_.append(text.data(), text.size());
    if (width > text.size()) {
        block_.append(width - text.size(), ' ');
    }
    if (line_end_.size() == 1) {
        block_.push_back(line_end_[0]); // "\n" or "\r": no call for one character
    } else {
        block_ += line_end_;
    }
    return at;
}

void OutputFile::write_text(std::string_view text) {
    if (!is_open()) {
        return;
    }
    block_.append(text.data(), text.size());
    if (block_.size() >= BLOCK_SIZE) {
        write_block();
    }
}

void OutputFile::write_block() {
    if (memory_ != nullptr) {
        memory_->append(block_);
    } else if (!block_.empty() &&
               std::fwrite(block_.data(), 1, block_.size(), file_) != block_.size()) {
        failed_ = true;
    }
    block_.clear();
}

bool OutputFile::flush() {
    if (file_ != nullptr) {
        write_block();
        if (std::fflush(file_) != 0) {
            failed_ = true;
        }
    }
    return !failed_;
}

bool OutputFile::close() {
    if (memory_ != nullptr) {
        block_ += prefix_;
        prefix_.clear();
        write_block();
        memory_ = nullptr;
        return !failed_;
    }
    if (file_ != nullptr) {
        block_ += prefix_; // bytes meant for a line that never came are kept
        prefix_.clear();
        // Flushed before the choice below, so that a failed last write discards the replacement
        // instead of committing it.
        flush();
        if (std::ferror(file_) != 0) {
            failed_ = true;
        }
        // Forgotten before the stream is closed: the renaming may run out of
        // memory, and the exception must not leave a closed stream to be
        // flushed and closed again.
        file_ = nullptr;
        if (replacing_.is_open()) {
            if (failed_) {
                replacing_.discard();
            } else if (!replacing_.commit()) {
                failed_ = true;
            }
        } else if (std::fclose(at_once_.release()) != 0) {
            failed_ = true;
        }
        block_.clear();
    }
    return !failed_;
}

void OutputFile::discard() {
    if (memory_ != nullptr) {
        memory_->clear();
        memory_ = nullptr;
    }
    replacing_.discard();
    at_once_.reset();
    file_ = nullptr;
    block_.clear();
}

} // namespace vornel::renumber
