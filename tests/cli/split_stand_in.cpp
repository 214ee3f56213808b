// Linked only while the splitting engine's library is empty: the batch needs
// its symbol, and these tests put their own engines in place.
#include "split/split_source_file.h"

namespace vornel {

int split_source_file(std::string_view, std::string_view, SourceForm) {
    return SPLIT_SOURCE_NOT_OPENED;
}

} // namespace vornel
