// The source of a split job, from a file or from text in memory, read piece
// by piece whatever its length or content (NUL bytes included), and what is known of
// its lines once they are cut: the first line end and how many were read.  A
// UTF-8 byte-order mark before the first line is not part of that line; text
// that is no single-byte source (UTF-16, UTF-32) is recognised when it is
// opened.
#pragma once

#include "fortran/source_encoding.h"
#include "fortran/source_window.h"
#include "platform/platform_path.h"

#include <cstddef>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace vornel::split {

class SourceLines : public fortran::SourceInput {
public:
    SourceLines() = default;
    // Lines of text in memory.
    explicit SourceLines(std::string text);

    // Fails for a missing or unreadable file and for a folder.
    bool open(const std::string& path);
    // The identity of the file opened; none for text in memory.
    const std::optional<platform::FileIdentity>& identity() const { return identity_; }

    // Further bytes of the source, for the source window
    // (fortran/source_window.h) that cuts them into lines; false when
    // reading failed.  Each line it cuts is told with line_taken.
    bool append(std::string& text, std::size_t bytes) override;
    void line_taken(std::string_view line_end);

    // Line end of the first line: "\n", "\r\n" or "\r".
    std::string_view first_line_end() const { return first_line_end_; }
    // Physical lines read so far.
    std::size_t line_number() const { return line_number_; }

    fortran::SourceEncoding encoding() const { return encoding_; }
    // The byte-order mark the source began with ("" when none).
    std::string_view byte_order_mark() const;

private:
    struct Closer {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    void start();
    bool available(std::size_t bytes);
    void line_read(std::string_view line_end);

    std::unique_ptr<std::FILE, Closer> file_;
    std::optional<platform::FileIdentity> identity_;
    std::string buffer_;
    std::size_t pos_ = 0;
    bool at_end_ = false;
    bool failed_ = false;
    bool first_line_seen_ = false;
    std::string_view first_line_end_ = "\n";
    std::size_t line_number_ = 0;
    fortran::SourceEncoding encoding_ = fortran::SourceEncoding::single_byte;
};

} // namespace vornel::split
