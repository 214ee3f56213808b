/*
 * Reads a file's bytes into a string, in blocks of 64 KiB.
 */
#include "platform/read_whole_file.h"

#include "platform/path_text.h"

#include <cstdio>
#include <memory>

namespace vornel::platform {

bool read_whole_file(std::string_view path, std::string& text) {
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(open_file(path, "rb"), &std::fclose);
    if (!in)
        return false;
    text.clear();
    char block[1 << 16];
    std::size_t got = 0;
    while ((got = std::fread(block, 1, sizeof block, in.get())) > 0)
        text.append(block, got);
    // fread gives 0 at the end and on an error alike; after an error `text` keeps what was read.
    return std::ferror(in.get()) == 0;
}

} // namespace vornel::platform
