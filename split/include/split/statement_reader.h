// The statement reader of a split job: turns the source into statements for
// the unit scanner and copies every physical line into the scratch file, one
// step late, so that the lines of a unit, its END line included, are there
// when the unit ends.  read_logical_line skips comment lines and joins lines
// continued by "&"; next_statement cuts a logical line at each ";" outside
// quotes.  emit_statement writes the current statement's line (or, for one of
// several statements on a line, the statement alone) once a classifier has
// seen it.
#pragma once

#include "fortran/columns.h"
#include "fortran/source_form.h"
#include "split/scratch_file.h"
#include "split/source_lines.h"
#include "split/split_log.h"
#include "split/text_operations.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace vornel::split {

using fortran::LOGICAL_LINE_LENGTH;
using fortran::PHYSICAL_LINE_LENGTH;

// What a call of the reader delivered.
enum class ReadStatus {
    ok,                   // a statement or logical line
    end,                  // the source has ended
    read_failed,          // reading the source failed
    scratch_write_failed, // writing the scratch file failed
};

struct Statement {
    std::string text;         // at most LOGICAL_LINE_LENGTH characters, no trailing blanks
    bool shares_line = false; // one of several ";"-separated statements of its line
    // For a statement that shares a line made of one physical line: what the
    // scratch file receives for it (the line's leading blanks and TABs, then
    // the statement's text as read; the last statement of the line keeps
    // everything after it, its comment included).
    std::string record;
    bool single_physical_line = true;
};

class StatementReader {
public:
    // `on_line`, when given, is called with the number of each physical line read.
    StatementReader(SourceLines& source, ScratchFile& scratch, SplitLog& log, SourceForm form,
                    const std::function<void(std::size_t)>* on_line = nullptr);

    ReadStatus read_logical_line(std::string& logical_line);
    ReadStatus next_statement(Statement& statement);

    // Writes what the statement contributes to the scratch file (see
    // Statement::record); false, logged, when writing failed.
    bool emit_statement(const Statement& statement);

    // Physical lines read since the job last set it to zero.
    int lines_in_unit = 0;
    // Physical lines read from the source so far.
    std::size_t line_number() const { return source_.line_number(); }
    // Tab convention of the unit being read, raised by measure_tab_width.
    int tab_mode = TAB_MODE_THREE;
    // Last physical line read and not yet written, as read (no CR, TABs kept).
    std::optional<std::string> pending_line;

private:
    bool write_pending();
    void start_cutting();

    SourceLines& source_;
    ScratchFile& scratch_;
    SplitLog& log_;
    SourceForm form_;
    const std::function<void(std::size_t)>* on_line_;

    // The logical line being cut into statements.
    bool line_in_use_ = false;
    std::string logical_;
    std::size_t cut_ = 0;
    int physical_lines_ = 0;     // physical lines joined into logical_
    std::string first_raw_;      // the line as read when it is a single physical line
    std::size_t first_text_ = 0; // index of its first non-blank character
    std::string later_indent_;   // written in front of its second and later statements
    std::size_t statement_indent = 0;

    // Work buffers of read_logical_line (a line as read, and as analysed),
    // kept from line to line for their capacity.
    std::string raw_;
    std::string analysed_;
};

} // namespace vornel::split
