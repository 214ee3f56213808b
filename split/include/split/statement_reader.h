// The statement reader of a split job: turns the source into statements for
// the unit scanner and copies every physical line into the scratch file.
// The source is read by the Fortran source reader, through a window of
// bounded size (fortran/source_window.h):
// a logical line is one statement line with its continuation lines; comment,
// directive and blank lines are copied and never read as statements.  The
// reader's lines are turned into the statement text the classifiers read
// (the label field kept, TABs read as blanks, a free-form "&" read as a
// blank), and a logical line is cut into statements at each ";" outside the
// constants the source reader marked.
//
// The physical lines of a logical line are held until its statements have
// been looked at: emit_statement writes them exactly as read once the last
// statement of the line is emitted.  Only where a unit ends in the middle of
// a line is the line cut: the part up to that END goes to the unit, the rest
// begins the next one.
#pragma once

#include "fortran/columns.h"
#include "fortran/source_form.h"
#include "fortran/source_reader.h"
#include "fortran/source_window.h"
#include "split/preprocessor_lines.h"
#include "split/scratch_file.h"
#include "split/source_lines.h"
#include "split/split_log.h"
#include "split/text_operations.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vornel::split {

using fortran::LOGICAL_LINE_LENGTH;
using fortran::PHYSICAL_LINE_LENGTH;

// What a call of the reader delivered.
enum class ReadStatus {
    ok,                   // a statement
    end,                  // the source has ended
    read_failed,          // reading the source failed
    scratch_write_failed, // writing the scratch file failed
};

struct Statement {
    std::string text;         // at most LOGICAL_LINE_LENGTH characters, no trailing blanks
    bool shares_line = false; // one of several ";"-separated statements of its line
    bool last_of_line = true; // no statement of its logical line follows
    // Where in the logical line the ";" after it stands (for a statement
    // that is not the last of its line).
    std::size_t separator = 0;
};

class StatementReader {
public:
    // `on_line`, when given, is called with the number of each physical line
    // read; the source is read in pieces of `window_bytes`.
    StatementReader(SourceLines& source, ScratchFile& scratch, SplitLog& log, SourceForm form,
                    const std::function<void(std::size_t)>* on_line = nullptr,
                    std::size_t window_bytes = fortran::DEFAULT_WINDOW_BYTES);

    ReadStatus next_statement(Statement& statement);

    // Writes the statement's lines to the scratch file once the last
    // statement of its line has been seen.  `ends_unit`: the statement closes
    // the unit, so a line that holds further statements is cut after it.
    // False, logged, when writing failed.
    bool emit_statement(const Statement& statement, bool ends_unit = false);

    // Physical lines taken since the job last set it to zero.
    int lines_in_unit = 0;
    // Tab convention of the unit being read, raised by measure_tab_width.
    int tab_mode = TAB_MODE_THREE;
    // Set by the job while a unit's statements are read (between its first
    // statement and its END).
    bool in_unit = false;

    const PreprocessorLines& preprocessor() const { return preprocessor_; }

private:
    // A physical line of the logical line being cut: the part not yet
    // written (from `from`, after `prefix`), and where its text stands in
    // the logical line.
    struct HeldLine {
        std::string raw;
        std::string prefix;
        std::size_t from = 0;
        bool code = false;
        bool holds_tab = false;        // `raw` holds a TAB
        std::size_t logical_begin = 0; // index in logical_ of its first character
        std::size_t logical_length = 0;
        // Raw index of each of its characters in the logical line: listed in
        // raw_of where a TAB moved them, else raw_offset + their index there.
        bool mapped = false;
        std::size_t raw_offset = 0;
        std::vector<std::size_t> raw_of;

        std::size_t raw_index(std::size_t i) const { return mapped ? raw_of[i] : raw_offset + i; }
    };
    // The held lines, their entries kept from one logical line to the next
    // so that their strings are reused.
    class HeldLines {
    public:
        HeldLine& add();
        std::size_t size() const { return size_; }
        bool empty() const { return size_ == 0; }
        HeldLine& operator[](std::size_t i) { return lines_[i]; }
        HeldLine& front() { return lines_[0]; }
        HeldLine& back() { return lines_[size_ - 1]; }
        const HeldLine* begin() const { return lines_.data(); }
        const HeldLine* end() const { return lines_.data() + size_; }
        void drop_front(std::size_t count);

    private:
        std::vector<HeldLine> lines_;
        std::size_t size_ = 0;
    };
    // A physical line of the source as the split copies it: trailing blanks
    // (and a CR left before the line end) removed.
    struct Raw {
        std::string text;
        bool holds_tab = false;
    };

    // The logical lines read ahead, and the one being cut, in a ring of
    // entries that keep their buffers from one line to the next.
    class Groups {
    public:
        // The next line read ahead, now the current one; nullptr when none is.
        fortran::LogicalLine* take_ahead();
        // An entry for a line to be read next, neither the current one nor
        // one read ahead; add_ahead() counts it as read ahead.
        fortran::LogicalLine& free_entry();
        void add_ahead() { ++ahead_; }
        // Makes the current line the next one read ahead again.
        void give_back();
        fortran::LogicalLine* current() { return current_ == NONE ? nullptr : &ring_[current_]; }
        // The free entry, read into, is the current line.
        void take_free() {
            current_ = tail();
            head_ = (current_ + 1) % ring_.size();
        }

    private:
        static constexpr std::size_t NONE = static_cast<std::size_t>(-1);
        std::size_t tail() const { return ring_.empty() ? 0 : (head_ + ahead_) % ring_.size(); }
        std::vector<fortran::LogicalLine> ring_;
        // The lines read ahead follow the current one in the ring.
        std::size_t head_ = 0;  // the entry of the next line read ahead
        std::size_t ahead_ = 0; // lines read ahead
        std::size_t current_ = NONE;
    };
    fortran::LogicalLine* next_group();
    void take_raw(const fortran::PhysicalLine& line, Raw& raw, bool measure);
    void note_read(const fortran::PhysicalLine& line);
    void measure_lines_read_ahead();
    ReadStatus read_logical_line();
    HeldLine& hold(Raw& raw, bool code);
    // Appends a code line of the group to the statement text; `first_index`
    // is the index in the group's text of its first character there.
    void append_fixed_form(HeldLine& held, const fortran::PhysicalLine& line,
                           const fortran::LogicalLine& group, std::size_t first_index,
                           bool initial);
    void append_fixed_form_columns(HeldLine& held, const fortran::PhysicalLine& line,
                                   const fortran::LogicalLine& group, std::size_t first_index,
                                   bool initial, std::string_view columns,
                                   std::size_t statement_column);
    void append_free_form(HeldLine& held, const fortran::PhysicalLine& line,
                          const fortran::LogicalLine& group, std::size_t first_index, bool joined);
    void append_marked(std::string_view text, std::size_t text_begin,
                       const fortran::PhysicalLine& line, const fortran::LogicalLine& group,
                       std::size_t first_index);
    void start_cutting();
    void find_later_indent();
    bool write_held(std::size_t count);
    bool cut_after(std::size_t separator);

    SourceLines& source_;
    ScratchFile& scratch_;
    SplitLog& log_;
    SourceForm form_;
    const std::function<void(std::size_t)>* on_line_;
    PreprocessorLines preprocessor_;
    fortran::SourceWindow window_;
    Groups groups_;
    std::size_t lines_noted_ = 0; // physical lines reported read
    Raw raw_;
    std::vector<std::size_t> firsts_; // of each line of a group, its first character in its text
    // A line's columns, and the byte of the line each stands for.
    std::string columns_;
    std::vector<std::size_t> columns_raw_of_;

    // The logical line being cut into statements.
    bool line_in_use_ = false;
    std::string logical_;
    std::string in_constant_; // per character of logical_: 1 inside a constant
    HeldLines held_;
    std::size_t cut_ = 0;
    std::string later_indent_;        // written in front of a line's part that begins a unit
    bool later_indent_known_ = false; // later_indent_ is worked out for the logical line
    std::size_t statement_indent_ = 0;
};

} // namespace vornel::split
