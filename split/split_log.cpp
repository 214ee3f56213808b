#include "split/split_log.h"

namespace vornel::split {

namespace {
#ifdef _WIN32
constexpr std::string_view kLogLineEnd = "\r\n";
#else
constexpr std::string_view kLogLineEnd = "\n";
#endif
} // namespace

bool SplitLog::create(const std::string& path) {
    file_.reset(std::fopen(path.c_str(), "wb"));
    return file_ != nullptr;
}

void SplitLog::write(std::string_view message) {
    if (!file_) {
        return;
    }
    std::string line;
    line.reserve(message.size() + 3);
    line += ' ';
    line += message;
    line += kLogLineEnd;
    std::fwrite(line.data(), 1, line.size(), file_.get());
}

void SplitLog::close() {
    file_.reset();
}

} // namespace vornel::split
