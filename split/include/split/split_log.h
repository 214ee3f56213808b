// The split log: one line per message, each a blank followed by the message
// text, with the host's line end.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

namespace vornel::split {

class SplitLog {
public:
    // Creates the log, replacing a file of that name.
    bool create(const std::string& path);
    bool is_open() const { return file_ != nullptr; }
    void write(std::string_view message);
    // Closes the log; false when any line could not be written or the close failed.
    bool close();

private:
    struct Closer {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    std::unique_ptr<std::FILE, Closer> file_;
    bool failed_ = false;
};

} // namespace vornel::split
