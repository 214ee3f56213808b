// The program's version, the one of project(VERSION) in CMake.
#pragma once

#include <string_view>

namespace vornel {

extern const std::string_view kVornelVersion;

} // namespace vornel
