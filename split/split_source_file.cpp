/*
 * Passes a split job to the one engine shared process-wide, whose numbered names persist from call
 * to call.
 */
#include "split/split_source_file.h"

#include "split/split_engine.h"

namespace vornel {

int split_source_file(std::string_view source_path, std::string_view unit_folder, int form) {
    return split::default_split_engine().split_source_file(source_path, unit_folder,
                                                           source_form_of(form));
}

} // namespace vornel
