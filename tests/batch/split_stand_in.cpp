// Linked only while the splitting engine's library is still empty: the
// definition the batch library refers to.  Tests put a fake in its place.
#include "split/split_source_file.h"

namespace vornel {

int split_source_file(std::string_view, std::string_view, SourceForm) {
    return SPLIT_SOURCE_NOT_OPENED;
}

} // namespace vornel
