#include "cli/check_host.h"

#include "platform/read_whole_file.h"

#include <ostream>

namespace vornel::cli {

CheckSink::CheckSink(std::ostream& listing) : listing_(listing) {}

void CheckSink::FileRenumbered(std::string_view source_path, std::string_view renumbered_path,
                               int /*result*/) {
    std::string before;
    std::string after;
    if (!platform::read_whole_file(source_path, before) ||
        !platform::read_whole_file(renumbered_path, after) || before == after)
        return;
    changed_files_.emplace_back(source_path);
    listing_ << "would renumber " << source_path << '\n';
    listing_.flush();
}

} // namespace vornel::cli
