// Reads a file's bytes whole, as they are on disk.
#pragma once

#include <string>
#include <string_view>

namespace vornel::platform {

// Stores the file's content in `text`; false when the file cannot be opened
// or a read fails.
bool read_whole_file(std::string_view path, std::string& text);

} // namespace vornel::platform
