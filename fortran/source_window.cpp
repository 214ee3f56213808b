#include "fortran/source_window.h"

#include <algorithm>

namespace vornel::fortran {

bool TextInput::append(std::string& text, std::size_t bytes) {
    const std::size_t count = std::min(bytes, text_.size() - pos_);
    text.append(text_.substr(pos_, count));
    pos_ += count;
    return true;
}

SourceWindow::SourceWindow(SourceInput& input, ReaderSettings settings, std::size_t window_bytes)
    : input_(input), reader_(std::string_view(), settings),
      window_bytes_(std::max<std::size_t>(window_bytes, 1)),
      bytes_(std::make_shared<std::string>()) {}

bool SourceWindow::next(LogicalLine& line) {
    if (!started_) {
        started_ = true;
        if (!read_on()) {
            return false;
        }
    }
    for (;;) {
        if (reader_.next(line)) {
            if (line.source_bytes != bytes_) {
                line.source_bytes = bytes_;
            }
            return true;
        }
        if (!reader_.needs_more() || !read_on()) {
            return false;
        }
    }
}

// Where the bytes from `from` on may be cut so that the reader sees every
// line end as it would in the whole source: after the last LF, or after a
// CR that ends a line whatever follows it.  `from` when there is no such
// place.
std::size_t SourceWindow::piece_end(std::size_t from) const {
    const std::string& bytes = *bytes_;
    const bool lone_cr = reader_.settings().lone_cr_ends_line;
    for (std::size_t i = bytes.size(); i > from; --i) {
        const char c = bytes[i - 1];
        if (c == '\n') {
            return i;
        }
        if (lone_cr && c == '\r' && i < bytes.size() && bytes[i] != '\r' && bytes[i] != '\n') {
            return i;
        }
    }
    return from;
}

// Drops the bytes the reader no longer needs, reads the next piece after
// the rest and gives the reader the text up to its last line end.
bool SourceWindow::read_on() {
    std::size_t keep = 0;
    if (piece_ > 0 || bytes_offset_ > 0 || !bytes_->empty()) {
        const std::size_t resume = reader_.resume_offset();
        // A logical line that did not fit makes each next piece twice as
        // long, so that reading it again costs no more than reading it.
        growth_ =
            resume == last_resume_ ? std::min<std::size_t>(growth_ * 2, std::size_t(1) << 20) : 1;
        last_resume_ = resume;
        keep = resume - bytes_offset_;
    }
    if (keep > 0) {
        if (bytes_.use_count() == 1) {
            bytes_->erase(0, keep);
        } else {
            // Lines given out still point into the bytes: the rest goes to
            // the spare buffer, unless a line holds that one too.
            if (!spare_ || spare_.use_count() != 1) {
                spare_ = std::make_shared<std::string>();
            }
            spare_->assign(*bytes_, keep, std::string::npos);
            std::swap(bytes_, spare_);
        }
        bytes_offset_ += keep;
    }
    const std::size_t read_from = bytes_->size();
    // The bytes kept and the piece read fill the window, so that a buffer
    // is not made larger each time; half a window at least is read.
    const std::size_t wanted =
        std::max(window_bytes_ * growth_, read_from + std::max<std::size_t>(window_bytes_ / 2, 1));
    bytes_->reserve(wanted);
    while (!input_ended_ && bytes_->size() < wanted) {
        const std::size_t before = bytes_->size();
        if (!input_.append(*bytes_, wanted - before)) {
            failed_ = true;
            return false;
        }
        input_ended_ = bytes_->size() == before;
    }
    piece_ = input_ended_ ? bytes_->size() : piece_end(0);
    reader_.read_piece(std::string_view(*bytes_).substr(0, piece_), bytes_offset_, !input_ended_);
    return true;
}

} // namespace vornel::fortran
