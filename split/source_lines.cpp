#include "split/source_lines.h"

#include "fortran/line_piece.h"
#include "platform/path_text.h"

#include <cstdio>

namespace vornel::split {

namespace {
constexpr std::size_t kChunk = 1 << 16;
}

bool SourceLines::open(const std::string& path) {
    if (platform::is_directory(path)) {
        return false;
    }
    file_.reset(platform::open_file(path, "rb"));
    buffer_.clear();
    pos_ = 0;
    at_end_ = failed_ = first_line_seen_ = first_line_crlf_ = false;
    return file_ != nullptr;
}

SourceLines::Read SourceLines::next(std::string& line) {
    line.clear();
    if (failed_ || !file_) {
        return Read::failed;
    }
    bool got_any = false;
    for (;;) {
        if (pos_ == buffer_.size()) {
            if (at_end_) {
                break;
            }
            buffer_.resize(kChunk);
            const std::size_t got = std::fread(buffer_.data(), 1, kChunk, file_.get());
            buffer_.resize(got);
            pos_ = 0;
            if (got < kChunk) {
                if (std::ferror(file_.get())) {
                    failed_ = true;
                    return Read::failed;
                }
                at_end_ = std::feof(file_.get()) != 0;
            }
            if (got == 0) {
                if (at_end_) {
                    break;
                }
                continue;
            }
        }
        got_any = true;
        const fortran::LinePiece piece =
            fortran::take_line_piece(buffer_.data() + pos_, buffer_.size() - pos_, line);
        pos_ += piece.used;
        if (piece.ended) {
            if (!first_line_seen_) {
                first_line_seen_ = true;
                first_line_crlf_ = piece.line_end == "\r\n";
            }
            return Read::line;
        }
    }
    if (!got_any) {
        return Read::end;
    }
    // A last line without its line end.
    first_line_seen_ = true;
    return Read::line;
}

} // namespace vornel::split
