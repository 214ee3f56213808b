// The scratch file of a split job: holds the lines of the program unit being
// split off.  A unit's lines are kept in memory up to SCRATCH_MEMORY_LIMIT
// bytes; the lines of a longer unit go on to an anonymous temporary file (gone
// when closed, even when the process dies), so memory stays bounded whatever
// the unit's size.  Emptied after each unit: the next unit's lines are written
// from its start and only they are read back.
#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

namespace vornel::split {

inline constexpr std::size_t SCRATCH_MEMORY_LIMIT = 1 << 16;

class ScratchFile {
public:
    // Makes the temporary file at the job's start, so that a job that could
    // not hold a long unit stops before it writes anything: in the user's
    // folder for temporary files, else in `fallback_folder` (empty or ending
    // with a separator).
    bool create(std::string_view fallback_folder);
    // Keeps every unit's lines in memory, whatever their size: for a job
    // whose source and results are in memory already.
    void create_in_memory();
    bool is_open() const { return file_ != nullptr || in_memory_; }

    // Appends one line; `may_hold_tab` false says it holds no TAB, and it is
    // not searched for one.
    bool write_line(std::string_view line, bool may_hold_tab = true) {
        return write_line(line, {}, may_hold_tab);
    }
    // Appends one line made of the two parts.
    bool write_line(std::string_view first, std::string_view second, bool may_hold_tab);
    // Whether a line written since the last clear holds a TAB.
    bool holds_tab() const { return holds_tab_; }
    // Whether every line written since the last clear ends in a character
    // other than a blank (or is empty).
    bool lines_trimmed() const { return lines_trimmed_; }
    // The lines written since the last clear, each followed by '\n', when
    // all of them are in memory and none has been read yet; empty otherwise.
    std::string_view text_in_memory() const;
    // Bytes written since the last clear, a '\n' after each line.
    long long size() const { return written_; }

    // Makes the lines written since the last clear readable from their start.
    bool rewind();

    enum class Read { line, end, failed };
    Read read_line(std::string& line);
    // The same without a copy: `line` stays valid until the next call.
    Read read_line(std::string_view& line);

    // Starts over for the next unit.
    void clear();

private:
    struct Closer {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    bool spill();
    bool fill();

    std::unique_ptr<std::FILE, Closer> file_;
    bool in_memory_ = false;
    bool reading_ = false;
    bool spilled_ = false; // some of the current unit's lines are in the file
    bool holds_tab_ = false;
    bool lines_trimmed_ = true;
    long long written_ = 0; // bytes of the current unit
    long long consumed_ = 0;
    std::string pending_; // lines written and not yet in the file
    std::string buffer_;  // lines being read back
    std::string joined_;  // a line read back across two fills of buffer_
    std::size_t buffer_pos_ = 0;
};

} // namespace vornel::split
