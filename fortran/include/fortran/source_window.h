// The source reader over a source read in pieces of bounded size, so that a
// source of any length is read in bounded memory.  The lines it gives are
// exactly those of reading the source whole (fortran/source_reader.h): the
// same numbers, offsets, kinds, texts and origins.
//
// Each piece ends at a line end.  A logical line the next piece could still
// change (a statement whose continuation may follow) is read again at the
// front of the next piece; a logical line longer than a piece makes the
// piece grow, so memory is bounded by the longest logical line (with the
// comment lines a fixed-form statement is followed by up to the next code
// line) and not by the source.
#pragma once

#include "fortran/reader_settings.h"
#include "fortran/source_reader.h"

#include <cstddef>
#include <memory>
#include <string>

namespace vornel::fortran {

inline constexpr std::size_t DEFAULT_WINDOW_BYTES = std::size_t(8) << 20;

// Where a window reads the bytes of a source from.
class SourceInput {
public:
    virtual ~SourceInput() = default;
    // Appends up to `bytes` further bytes of the source to `text`; none once
    // it has ended.  False when reading failed.
    virtual bool append(std::string& text, std::size_t bytes) = 0;
};

// A source in memory, given piece by piece.
class TextInput : public SourceInput {
public:
    explicit TextInput(std::string_view text) : text_(text) {}
    bool append(std::string& text, std::size_t bytes) override;

private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

class SourceWindow {
public:
    // `window_bytes`: the size of the pieces read (at least 1).
    SourceWindow(SourceInput& input, ReaderSettings settings,
                 std::size_t window_bytes = DEFAULT_WINDOW_BYTES);

    // The next logical line, its views valid while it holds its
    // source_bytes; false when the source has ended or reading failed.
    bool next(LogicalLine& line);
    bool failed() const { return failed_; }

    const ReaderSettings& settings() const { return reader_.settings(); }

private:
    bool read_on();
    std::size_t piece_end(std::size_t from) const;

    SourceInput& input_;
    SourceReader reader_;
    std::size_t window_bytes_;
    std::shared_ptr<std::string> bytes_; // the piece being read and what was read past it
    std::shared_ptr<std::string> spare_; // the piece before, reused once no line holds it
    std::size_t bytes_offset_ = 0;       // offset in the source of bytes_
    std::size_t piece_ = 0;              // bytes_[0, piece_) are the reader's text
    std::size_t last_resume_ = 0;
    std::size_t growth_ = 1; // a line longer than a piece reads more each time
    bool input_ended_ = false;
    bool failed_ = false;
    bool started_ = false;
};

} // namespace vornel::fortran
