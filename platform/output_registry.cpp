/*
 * Reduces each output path to a pair of folder key and last name, and keeps the pairs in a set, so
 * claiming is a single insert that fails on a repeat.
 */
#include "platform/output_registry.h"

#include <utility>

namespace vornel::platform {

namespace {

std::string without_trailing_separators(std::string_view path) {
    while (path.size() > 1 && is_path_separator(path.back()))
        path.remove_suffix(1);
    return std::string(path);
}

std::string folded(std::string text) {
#ifdef _WIN32
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
#endif
    return text;
}

} // namespace

OutputRegistry::Key OutputRegistry::key_of(std::string_view path) const {
    // Trimmed first, so that "out/unit/" splits into "out/" and "unit" instead of leaving an empty
    // name.
    const std::string trimmed = without_trailing_separators(path);
    const PathParts parts = split_path(trimmed);
    std::string folder = parts.folder();
    if (folder.empty())
        folder = ".";
    auto known = folder_keys_.find(folder);
    if (known == folder_keys_.end()) {
        // The key is kept even when the folder has no identity yet, so creating it later does not
        // change the key for that spelling.
        std::string folder_key;
        if (const std::optional<FileIdentity> id = file_identity(folder))
            folder_key = std::to_string(id->device) + ":" + std::to_string(id->index);
        else
            folder_key = folded(absolute_path(folder));
        known = folder_keys_.emplace(folder, std::move(folder_key)).first;
    }
    return {known->second, folded(parts.file_name())};
}

bool OutputRegistry::claim(std::string_view path) {
    return claimed_.insert(key_of(path)).second;
}

bool OutputRegistry::contains(std::string_view path) const {
    return claimed_.count(key_of(path)) != 0;
}

} // namespace vornel::platform
