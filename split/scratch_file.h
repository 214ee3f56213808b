// The scratch file of a split job: an anonymous temporary file (gone when
// closed, even when the process dies) that holds the lines of the program
// unit being split off.  Emptied after each unit: the next unit's lines are
// written from its start and only they are read back.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vornel::split {

class ScratchFile {
public:
    bool create();
    bool is_open() const { return file_ != nullptr; }

    // Appends one line.
    bool write_line(std::string_view line);

    // Makes the lines written since the last clear readable from their start.
    bool rewind();

    enum class Read { line, end, failed };
    Read read_line(std::string& line);

    // Starts over for the next unit.
    void clear();

private:
    struct Closer {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    bool fill();

    std::unique_ptr<std::FILE, Closer> file_;
    bool reading_ = false;
    long long written_ = 0; // bytes of the current unit
    long long consumed_ = 0;
    std::vector<char> buffer_;
    std::size_t buffer_pos_ = 0;
};

} // namespace vornel::split
