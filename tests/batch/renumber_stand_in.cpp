// Linked only while the renumbering engine's library is still empty: the
// definitions the batch library refers to.  Tests put fakes in their place.
#include "renumber/renumber_source_file.h"

namespace vornel {

int max_labels = 1000;
bool in_place = false;

int renumber_source_file(std::string_view, std::string_view, int, int, SourceForm, bool, bool) {
    return RENUMBER_SOURCE_NOT_OPENED;
}

void close_renumbering_log() {}

} // namespace vornel
