/*
 * Builds both names from one stem, so they share the source's folder.
 */
#include "renumber/in_place_paths.h"

#include "platform/platform_path.h"

namespace vornel {

InPlacePaths in_place_paths(std::string_view source_path) {
    const platform::PathParts parts = platform::split_path(source_path);
    const std::string stem = parts.folder() + parts.base_name;
    // Order matters: scratch first, then old.
    return {stem + ".f$$", stem + ".old"};
}

} // namespace vornel
