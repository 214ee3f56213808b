// The renumbering engine as an object: everything a job needs beyond its own
// request lives here, so that several engines can work at once, each on its
// own files.
#pragma once

#include "fortran/source_form.h"
#include "fortran/source_window.h"
#include "renumber/column_report.h"
#include "renumber/label_table.h"
#include "renumber/renumber_log.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vornel::renumber {

class JobProgress;
struct JobRequest;

// What is the same for every file of a run.
struct RenumberSettings {
    int start = 100;    // the first new label
    int increment = 10; // between consecutive new labels
    // Fixed form: a 'D' or 'd' in column 1 makes a comment line.
    bool debug_lines_as_comments = true;
    // Fixed form: the sequence field past the card's column 72 is dropped.
    bool truncate_73_80 = true;
    // Where the statement field of a fixed-form line ends: a compiler's
    // fixed line length (72, 80, 132, ...; NO_LINE_LIMIT for none).  It
    // governs what is code, where a grown line is continued, and, with
    // truncation, the sequence field that is dropped.
    int fixed_line_length = 72;
    int max_labels = 1000; // capacity of the label table, at least 1
    // Each program unit (and each procedure contained in one or declared in an
    // interface body) is a numbering space of its own: its labels are numbered
    // from the start number, a duplicate is one within a unit, max_labels
    // counts per unit.
    bool per_unit = false;
    // Where included files (INCLUDE, #include) are looked for after the
    // including file's folder, in order.
    std::vector<std::string> include_folders;
    // For a batch that runs jobs side by side and acts on each in list
    // order: the log is kept in memory (taken with take_log_text).  The
    // batch itself then sees to the cases where the job's real log would be
    // the source itself.
    bool log_in_memory = false;
    // The batch adds lines after each job's: a job's lines are written into
    // the log file by end_log_section, with those, not at the job's end.
    bool log_lines_follow = false;
    // A source is read in pieces of this many bytes, unless its first
    // reading held it whole and it is no longer: memory stays bounded
    // whatever its size.
    std::size_t window_bytes = fortran::DEFAULT_WINDOW_BYTES;
};

// One file to renumber, and where its outputs go.
struct RenumberJob {
    std::string_view source_path;
    // Receives the log and the renumbered file; empty or ending with a path
    // separator.  Not used in place.
    std::string_view destination_folder;
    SourceForm form = SourceForm::fixed;
    bool in_place = false; // renumbered file beside the source (in_place_paths)
    // Outside in_place, when set (ending with a path separator): the folder
    // that receives the renumbered file instead of the destination folder,
    // which keeps the log.  A text the job leaves aside takes its scratch
    // name there.
    std::string_view output_folder;
    // When set: the renumbered file's path instead of the usual one (a batch
    // that sees to the cases where it would be the source itself).
    std::string_view output_path;
    // When given, the renumbered text is kept here instead of being written
    // (a preview); set the settings' log_in_memory too.
    std::string* output_text = nullptr;
};

// A text in memory to renumber: nothing is read or written for it but the
// files it includes.
struct RenumberText {
    std::string_view name; // what the text is known by: the log names it so
    std::string_view text;
    SourceForm form = SourceForm::fixed;
    // Where its included files are looked for first, as a file's own folder
    // (empty: the current directory; else ending with a separator); then in
    // the include folders of the settings.
    std::string_view folder;
};

// An engine renumbers one file at a time with the settings it was made with.
// It writes the lines of its jobs into the log it is given, which its caller
// may keep from run to run (a log is continued while jobs use the same log
// file on disk), or into a log of its own, closed when the engine ends.  The
// label table's work areas serve every job.
class RenumberEngine {
public:
    explicit RenumberEngine(RenumberSettings settings = {}, RenumberLog* log = nullptr)
        : settings_(std::move(settings)), log_(log != nullptr ? *log : own_log_) {}
    RenumberEngine(const RenumberEngine&) = delete;
    RenumberEngine& operator=(const RenumberEngine&) = delete;

    const RenumberSettings& settings() const { return settings_; }

    // One job; returns its result code.  Never throws.
    int renumber(const RenumberJob& job);

    // One job on a text in memory: the renumbered text goes into
    // `renumbered` (empty when none was made), the log lines stay in memory
    // (take_log_text), as a job into a destination folder writes them.
    // Returns its result code.  Never throws.
    int renumber_text(const RenumberText& source, std::string& renumbered);

    // True when the label pass would accept the source with each unit
    // numbered on its own, within max_labels per unit.  Reads the source
    // only; writes neither file nor log.  Never throws.
    bool labels_fit_per_unit(std::string_view source_path, SourceForm form);
    bool labels_fit_per_unit(const RenumberText& source);

    // Appends lines to the open renumbering log and hands them to the system.
    // False when no log is open or writing failed.
    bool append_to_log(const std::vector<std::string>& lines);

    // The lines logged in memory since the last call (log_in_memory).
    std::string take_log_text() { return log_.take_memory_text(); }

    // Connects the log to `log_path` as a job would (continued when it names
    // the open log, created otherwise) and appends `text`, lines already
    // ended, as it stands (written at once unless log_lines_follow).
    // False when the log cannot be opened or written.
    bool continue_log(const std::string& log_path, std::string_view text);

    // The lines of the last job, and those appended after them, are
    // complete: they are written, and other runs writing into the same log
    // file may go on.  False when this or an earlier write of the log failed.
    bool end_log_section() { return log_.end_section(); }

    // What the last job found in the columns of its lines.
    const ColumnReport& last_columns() const { return last_columns_; }

    // Closes the renumbering log (done when its owner ends too).
    bool close_log() { return log_.close(); }

    // Called before each line of a job's passes with its line number; a
    // test's way to fault a job at a chosen line.
    void set_line_hook(std::function<void(int line_number)> hook) { line_hook_ = std::move(hook); }

private:
    int run_job(const JobRequest& request);
    int run_passes(const JobRequest& request, JobProgress& progress);
    void report_internal_error(const char* what, const JobProgress& progress);

    RenumberSettings settings_;
    RenumberLog own_log_;
    RenumberLog& log_;
    LabelTable table_;
    ColumnReport last_columns_;
    std::function<void(int)> line_hook_;
};

} // namespace vornel::renumber
