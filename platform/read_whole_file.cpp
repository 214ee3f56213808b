#include "platform/read_whole_file.h"

#include "platform/path_text.h"

#include <fstream>
#include <sstream>

namespace vornel::platform {

bool read_whole_file(std::string_view path, std::string& text) {
    std::ifstream in{native_path(path), std::ios::binary};
    if (!in)
        return false;
    std::ostringstream content;
    content << in.rdbuf();
    text = content.str();
    return !in.bad();
}

} // namespace vornel::platform
