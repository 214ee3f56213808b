#include "split/split_log.h"

#include "platform/path_text.h"

namespace vornel::split {

namespace {
#ifdef _WIN32
constexpr std::string_view kLogLineEnd = "\r\n";
#else
constexpr std::string_view kLogLineEnd = "\n";
#endif
} // namespace

bool SplitLog::create(const std::string& path) {
    failed_ = false;
    file_.reset(platform::open_file(path, "wb"));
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
    if (std::fwrite(line.data(), 1, line.size(), file_.get()) != line.size()) {
        failed_ = true;
    }
}

bool SplitLog::close() {
    if (!file_) {
        return !failed_;
    }
    const bool closed = std::fclose(file_.release()) == 0;
    return closed && !failed_;
}

} // namespace vornel::split
