/*
 * Compares each renumbered result, given as a file or as text, with its source, and records and
 * lists the sources whose text would change.
 */
#include "cli/check_host.h"

#include "platform/read_whole_file.h"

#include <ostream>

namespace vornel::cli {

CheckSink::CheckSink(std::ostream& listing) : listing_(listing) {}

void CheckSink::FileRenumbered(std::string_view source_path, std::string_view renumbered_path,
                               int /*result*/) {
    std::string after;
    if (platform::read_whole_file(renumbered_path, after))
        Compare(source_path, after);
}

void CheckSink::TextRenumbered(std::string_view source_path, std::string_view renumbered_text,
                               int /*result*/) {
    Compare(source_path, renumbered_text);
}

// Reads the source anew, so it must run while source_path still holds the old text.
void CheckSink::Compare(std::string_view source_path, std::string_view after) {
    std::string before;
    if (!platform::read_whole_file(source_path, before) || before == after)
        return;
    changed_files_.emplace_back(source_path);
    listing_ << "would renumber " << source_path << '\n';
    // Flushed per file, so that a long run shows its findings as they come.
    listing_.flush();
}

} // namespace vornel::cli
