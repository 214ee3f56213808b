// The pieces of one renumber job: its request, the files it uses, the start
// (label table and source), and the label pass that fills the label table.
// The engine object (renumber_engine.h) runs them in order.
#pragma once

#include "renumber/column_report.h"
#include "renumber/label_references.h"
#include "renumber/label_table.h"
#include "renumber/renumber_log.h"
#include "renumber/source_line.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vornel::renumber {

class SourceReader;
class UnitSpaces;

struct JobRequest {
    std::string_view source_path;
    std::string_view destination_folder;
    int start = 100;
    int increment = 10;
    bool fixed_form = true;
    bool debug_lines_as_comments = true;
    bool truncate_73_80 = true;
    int fixed_line_length = FIXED_CODE_END; // NO_LINE_LIMIT: none
    int max_labels = 1000;
    bool in_place = false;
    bool per_unit = false;          // each scoping unit a numbering space of its own
    bool log_in_memory = false;     // the log kept in memory (RenumberSettings)
    std::string_view output_path;   // the renumbered file's path when not the usual one
    std::string_view output_folder; // the renumbered file's folder when not the destination
    std::size_t window_bytes = fortran::DEFAULT_WINDOW_BYTES; // RenumberSettings
    // Folders where included files are looked for after the including file's.
    std::vector<std::string> include_folders;
    // A text in memory instead of the file at source_path, which is then only
    // the name the log gives it; its renumbered text goes into output_text
    // and its log lines stay in memory.  text_folder is where its included
    // files are looked for first.
    const std::string_view* text = nullptr;
    std::string_view text_folder;
    std::string* output_text = nullptr;
};

// Where a job stands: the source line being looked at, for the log line of a
// job that fails unexpectedly.  A hook, when given, is told of every line.
class JobProgress {
public:
    explicit JobProgress(const std::function<void(int)>* hook = nullptr) : hook_(hook) {}
    void enter_line(int line_number) {
        line_number_ = line_number;
        if (hook_ != nullptr && *hook_) {
            (*hook_)(line_number);
        }
    }
    int line_number() const { return line_number_; }
    // The job's header stands in the log: its own lines may follow.
    void log_started() { log_started_ = true; }
    bool log_is_started() const { return log_started_; }

private:
    const std::function<void(int)>* hook_;
    int line_number_ = 0;
    bool log_started_ = false;
};

// The renumbered file and the log of a job.
struct JobPaths {
    std::string output;
    std::string log;
    // Where the renumbered text goes instead of `output` when the job leaves
    // it aside (leaves_text_aside): the scratch name in the destination
    // folder; empty where `output` is a name of that kind already (in place,
    // or a path the caller chose).
    std::string aside;
};

JobPaths job_paths(const JobRequest& request);

// Makes room for the labels and opens the source (a file, not a folder):
// RENUMBER_OK, RENUMBER_NO_MEMORY or RENUMBER_SOURCE_NOT_OPENED.
int start_job(const JobRequest& request, LabelTable& table, SourceReader& source);

// Label pass: one reading of the source from its first line finds its
// label definitions and references (into `labels`, for the rewrite pass) and
// puts the definitions into the table, in file order.  Returns 0, or -3 / -4
// / -13 (logged when there is a log; -13 with the line in `columns`), or -1
// on a read failure.  The source is rewound.
int label_pass(SourceReader& source, const JobRequest& request, SourceLabels& labels,
               LabelTable& table, RenumberLog* log, JobProgress& progress, ColumnReport& columns);

// The label pass of a job that numbers each scoping unit on its own: the
// same reading finds the source's units too, and the definitions then go
// into the table unit by unit.  Returns what label_pass returns.
int unit_and_label_pass(SourceReader& source, const JobRequest& request, SourceLabels& labels,
                        UnitSpaces& spaces, LabelTable& table, RenumberLog* log,
                        JobProgress& progress, ColumnReport& columns);

// The label pass alone, each scoping unit numbered on its own, over the
// source of `request`; nothing is written.  0, -3, -4 or -13 as a job's label pass
// would give them, -1 when the source cannot be read, -10 without memory.
int per_unit_label_pass(const JobRequest& request);

} // namespace vornel::renumber
