// The outputs a run has written so far, so that no output of the run is
// written twice (two sources that would give the same output file or the
// same unit folder).  A name is known by the identity of its folder on disk
// and its last part, so that other spellings of the same folder (a link, a
// "./", letter case where the host ignores it) are recognised too.
#pragma once

#include "platform/platform_path.h"

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>

namespace vornel::platform {

class OutputRegistry {
public:
    // Records the output; false when the run has recorded it before.
    bool claim(std::string_view path);
    // True when the run has recorded the output.
    bool contains(std::string_view path) const;
    void clear() {
        claimed_.clear();
        folder_keys_.clear();
    }

private:
    using Key = std::pair<std::string, std::string>;
    Key key_of(std::string_view path) const;

    // Folder identity (or its absolute spelling when it has none) and name.
    std::set<Key> claimed_;
    // The folders' keys, each looked up once.
    mutable std::map<std::string, std::string, std::less<>> folder_keys_;
};

} // namespace vornel::platform
