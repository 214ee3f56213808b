// Entry point of the renumbering engine: one Fortran source file in, the
// renumbered file and the renumbering log out, an integer result code back.
// These process-wide entry points work through one default engine object
// (renumber_engine.h); code that runs jobs side by side uses engines of its own.
#pragma once

#include "fortran/source_form.h"
#include "renumber/column_report.h"
#include "renumber/in_place_paths.h"
#include "renumber/result_codes.h"

#include <string>
#include <string_view>
#include <vector>

namespace vornel {

// Settings of the default engine, read at the start of every job; the
// renumber batch sets them before each call.
extern int max_labels; // capacity of the label table, at least 1
extern bool in_place;  // renumbered file beside the source (in_place_paths)
// Each program unit (and each procedure contained in one or declared in an
// interface body) is a numbering space of its own: its labels are numbered
// from the start number, a duplicate is one within a unit, max_labels counts
// per unit.  Off by default; the renumber batch sets it before each call.
extern bool per_unit;
// The batch adds lines of its own after each job's (a verification): the
// job's lines are kept until end_renumbering_log_section writes them, with
// those, in one section.  Off by default; the renumber batch sets it.
extern bool log_lines_follow;

// destination_folder is empty or ends with a path separator.  Never throws.
int renumber_source_file(std::string_view source_path, std::string_view destination_folder,
                         int start, int increment, int form, bool debug_lines_as_comments,
                         bool truncate_73_80);

// The same job at the fixed line length `fixed_line_length` (72, 80, 132,
// ...; renumber::NO_LINE_LIMIT for none), looking for included files in
// `include_folders` after the including file's folder, telling in
// `columns`, when given, what it found in the columns of its lines.
// Outside in_place, a non-empty `output_folder` (ending with a path
// separator) receives the renumbered file instead of destination_folder,
// which keeps the log.
int renumber_source_file_with_columns(std::string_view source_path,
                                      std::string_view destination_folder, int start, int increment,
                                      int form, bool debug_lines_as_comments, bool truncate_73_80,
                                      int fixed_line_length,
                                      const std::vector<std::string>& include_folders,
                                      renumber::ColumnReport* columns,
                                      std::string_view output_folder = {});

// True when the label pass would accept the source with each unit numbered
// on its own (per_unit): no unit defines a label twice or more labels than
// max_labels.  Reads the source only; writes neither file nor log.  Never throws.
bool labels_fit_per_unit(std::string_view source_path, int form, bool debug_lines_as_comments);

// Appends lines after the last job's lines in the renumbering log that is
// still open, and hands them to the system.  False when no log is open or
// writing failed.
bool append_to_renumbering_log(const std::vector<std::string>& lines);

// Connects the renumbering log to `log_path` as a job would and appends
// `text` (lines already ended) as it stands: how a batch that ran a job on an
// engine of its own puts that job's log lines into the log.  False when the
// log cannot be opened or written.
bool continue_renumbering_log(const std::string& log_path, std::string_view text);

// The last job's lines in the renumbering log, and the lines appended after
// them, are complete: those not yet written are written, and another run
// writing into the same log file, which waits meanwhile, may go on.  Done by
// the next job too.  False when this or an earlier write of the log failed.
bool end_renumbering_log_section();

// Closes the renumbering log that stays open between jobs (done at exit too);
// false when its last lines could not be written or the close failed.
bool close_renumbering_log();

} // namespace vornel
