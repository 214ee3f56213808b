// The folders a run works with, each looked up on disk once: a run asks the
// same questions about the same few folders for every file it handles.
// Meant to live as long as one run.
#pragma once

#include "platform/platform_path.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace vornel::platform {

class FolderIdentities {
public:
    // The identity of the folder the name leads to (links followed);
    // nothing when the name holds no folder.  Looked up once per name.
    std::optional<FileIdentity> of(std::string_view folder);

    // As same_directory: the same folder on disk when both names hold one,
    // otherwise the same spelling by the host's rules.
    bool same_directory(std::string_view a, std::string_view b);

private:
    std::map<std::string, std::optional<FileIdentity>, std::less<>> known_;
};

} // namespace vornel::platform
