// One renumber job: the label pass that fills the label table, the paths of
// the renumbered file and of the log, and the hand-over to the rewrite pass.
// The engine object holds what outlives a job: the open renumbering log.
#pragma once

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
};

class RenumberEngine {
public:
    // Runs one job and returns its result code; never throws.
    int run_job(const JobRequest& request);
    void close_log() { log_.close(); }
    RenumberLog& log() { return log_; }

private:
    RenumberLog log_;
};

// The engine behind renumber_source_file.
RenumberEngine& renumber_engine();

} // namespace vornel::renumber
