/*
 * Keeps a folder's path and, where renameat2 is available, a descriptor on it, so that renames can
 * start from the open folder. The descriptor has one owner: a move leaves -1 behind, and closing
 * resets it to -1, which makes a second close harmless.
 */
#include "platform/open_folder.h"

#include "rename_at.h"

#include <utility>

#if defined(__linux__)
#include <fcntl.h>
#include <unistd.h>
#endif

namespace vornel::platform {

OpenFolder::OpenFolder(std::string_view path) : path_(path) {
    if (!path_.empty() && !is_path_separator(path_.back()))
        path_ += kPathSeparator;
#if defined(VORNEL_HAS_RENAMEAT2)
    // O_PATH is enough, since the descriptor only serves as a starting point for names. A failed
    // open leaves -1.
    descriptor_ = ::open(path_.empty() ? "." : path_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
#endif
}

OpenFolder::~OpenFolder() {
    close();
}

OpenFolder::OpenFolder(OpenFolder&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)), path_(std::move(other.path_)) {}

OpenFolder& OpenFolder::operator=(OpenFolder&& other) noexcept {
    if (this != &other) {
        close();
        descriptor_ = std::exchange(other.descriptor_, -1);
        path_ = std::move(other.path_);
    }
    return *this;
}

void OpenFolder::close() {
#if defined(__linux__)
    if (descriptor_ >= 0)
        ::close(descriptor_);
#endif
    descriptor_ = -1;
}

FreeNameRename rename_to_free_name(const OpenFolder& from_folder, std::string_view from_name,
                                   const OpenFolder& to_folder, std::string_view to_name) {
#if defined(VORNEL_HAS_RENAMEAT2)
    // Both folders must be open; with one descriptor missing, both names go by path.
    if (from_folder.is_open() && to_folder.is_open()) {
        return rename_at_to_free_name(from_folder.descriptor_, std::string(from_name).c_str(),
                                      to_folder.descriptor_, std::string(to_name).c_str());
    }
#endif
    return rename_to_free_name(from_folder.path() + std::string(from_name),
                               to_folder.path() + std::string(to_name));
}

} // namespace vornel::platform
