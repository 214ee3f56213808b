// Linked only while the renumbering engine's library is empty: the batch
// needs its symbols, and these tests put their own engines in place.
#include "renumber/renumber_source_file.h"

namespace vornel {

int max_labels = 1000;
bool in_place = false;

int renumber_source_file(std::string_view, std::string_view, int, int, SourceForm, bool, bool) {
    return RENUMBER_SOURCE_NOT_OPENED;
}

void close_renumbering_log() {}

} // namespace vornel
