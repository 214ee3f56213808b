#include "split/split_log.h"

#include "platform/safe_files.h"

namespace vornel::split {

namespace {
#ifdef _WIN32
constexpr std::string_view LOG_LINE_END = "\r\n";
#else
constexpr std::string_view LOG_LINE_END = "\n";
#endif
} // namespace

bool SplitLog::create(const std::string& path) {
    failed_ = false;
    broken_split_ = false;
    // A new file of our own under the log's name, never written through a
    // link or into another name of an earlier log.
    file_.reset(platform::replace_with_new_file(path).release());
    if (!file_) {
        return false;
    }
    // A buffer of the log's own, so that the stream need not look at the
    // file to size one at the first line.
    std::setvbuf(file_.get(), buffer_.data(), _IOFBF, buffer_.size());
    return true;
}

void SplitLog::create_in_memory() {
    failed_ = false;
    broken_split_ = false;
    file_.reset();
    in_memory_ = true;
    text_.clear();
}

void SplitLog::write(std::string_view message) {
    if (in_memory_) {
        text_ += ' ';
        text_ += message;
        text_ += LOG_LINE_END;
        return;
    }
    if (!file_) {
        return;
    }
    std::string line;
    line.reserve(message.size() + 3);
    line += ' ';
    line += message;
    line += LOG_LINE_END;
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

std::string SplitLog::take_text() {
    std::string text;
    text.swap(text_);
    return text;
}

} // namespace vornel::split
