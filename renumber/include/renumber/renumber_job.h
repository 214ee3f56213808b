// One renumber job: the label pass that fills the label table, the paths of
// the renumbered file and of the log, and the hand-over to the rewrite pass.
// The engine object holds what outlives a job: the open renumbering log, and
// the label table, whose work areas each job uses again.
#pragma once

#include "renumber/label_table.h"
#include "renumber/renumber_log.h"

#include <string_view>

namespace vornel::renumber {

struct JobRequest {
    std::string_view source_path;
    std::string_view destination_folder;
    int start = 100;
    int increment = 10;
    bool fixed_form = true;
    bool debug_lines_as_comments = true;
    bool truncate_73_80 = true;
    int max_labels = 1000;
    bool in_place = false;
    bool per_unit = false; // each scoping unit a numbering space of its own
};

class RenumberEngine {
public:
    // Runs one job and returns its result code; never throws.
    int run_job(const JobRequest& request);
    void close_log() { log_.close(); }
    RenumberLog& log() { return log_; }

private:
    RenumberLog log_;
    LabelTable table_;
};

// The label pass alone, each scoping unit numbered on its own, over the
// source of `request`; nothing is written.  0, -3 or -4 as a job's label pass
// would give them, -1 when the source cannot be read, -10 without memory.
int per_unit_label_pass(const JobRequest& request);

// The engine behind renumber_source_file.
RenumberEngine& renumber_engine();

} // namespace vornel::renumber
