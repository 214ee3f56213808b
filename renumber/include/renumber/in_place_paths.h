// The names an in-place renumbering uses beside its source: the scratch file
// the engine writes the renumbered text into, and the name the source keeps
// as the previous version once the renumbered file has taken its place.
#pragma once

#include <string>
#include <string_view>

namespace vornel {

struct InPlacePaths {
    std::string scratch; // folder + base name + ".f$$"
    std::string old;     // folder + base name + ".old"
};

InPlacePaths in_place_paths(std::string_view source_path);

} // namespace vornel
