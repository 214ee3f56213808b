#include "renumber/renumber_source_file.h"

#include "renumber/renumber_job.h"

namespace vornel {

int max_labels = 1000;
bool in_place = false;
bool per_unit = false;

int renumber_source_file(std::string_view source_path, std::string_view destination_folder,
                         int start, int increment, int form, bool debug_lines_as_comments,
                         bool truncate_73_80) {
    renumber::JobRequest request;
    request.source_path = source_path;
    request.destination_folder = destination_folder;
    request.start = start;
    request.increment = increment;
    request.fixed_form = form == FIXED_FORM;
    request.debug_lines_as_comments = debug_lines_as_comments;
    request.truncate_73_80 = truncate_73_80;
    request.max_labels = max_labels;
    request.in_place = in_place;
    request.per_unit = per_unit;
    return renumber::renumber_engine().run_job(request);
}

bool labels_fit_per_unit(std::string_view source_path, int form,
                         bool debug_lines_as_comments) {
    renumber::JobRequest request;
    request.source_path = source_path;
    request.fixed_form = form == FIXED_FORM;
    request.debug_lines_as_comments = debug_lines_as_comments;
    request.max_labels = max_labels;
    return renumber::per_unit_label_pass(request) == RENUMBER_OK;
}

void close_renumbering_log() {
    renumber::renumber_engine().close_log();
}

} // namespace vornel
