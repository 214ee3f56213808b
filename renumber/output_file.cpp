#include "renumber/output_file.h"

namespace vornel::renumber {

bool OutputFile::create(const std::string& path, std::string_view line_end) {
    close();
    failed_ = false;
    line_end_.assign(line_end.data(), line_end.size());
    file_ = std::fopen(path.c_str(), "wb");
    if (file_ == nullptr) {
        return false;
    }
    std::setvbuf(file_, nullptr, _IOFBF, 1 << 16);
    return true;
}

void OutputFile::write_line(std::string_view text) {
    if (file_ == nullptr) {
        return;
    }
    line_.assign(text.data(), text.size());
    line_ += line_end_;
    if (std::fwrite(line_.data(), 1, line_.size(), file_) != line_.size()) {
        failed_ = true;
    }
}

bool OutputFile::flush() {
    if (file_ != nullptr && std::fflush(file_) != 0) {
        failed_ = true;
    }
    return !failed_;
}

bool OutputFile::close() {
    if (file_ != nullptr) {
        if (std::fflush(file_) != 0 || std::ferror(file_) != 0) {
            failed_ = true;
        }
        if (std::fclose(file_) != 0) {
            failed_ = true;
        }
        file_ = nullptr;
    }
    return !failed_;
}

} // namespace vornel::renumber
