// A folder held open while a run moves many files between the same folders,
// so that each rename names the files within their folders instead of
// resolving both paths again.  Where the host has no such descriptors, or the
// folder could not be opened, the paths serve as before.
#pragma once

#include "platform/platform_path.h"

#include <string>
#include <string_view>

namespace vornel::platform {

class OpenFolder {
public:
    OpenFolder() = default;
    // `path` empty for the current directory, with or without a trailing separator.
    explicit OpenFolder(std::string_view path);
    ~OpenFolder();
    OpenFolder(OpenFolder&& other) noexcept;
    OpenFolder& operator=(OpenFolder&& other) noexcept;
    OpenFolder(const OpenFolder&) = delete;
    OpenFolder& operator=(const OpenFolder&) = delete;

    bool is_open() const { return descriptor_ >= 0; }
    // The folder as given, ending with a separator (empty for the current directory).
    const std::string& path() const { return path_; }

private:
    friend FreeNameRename rename_to_free_name(const OpenFolder&, std::string_view,
                                              const OpenFolder&, std::string_view);
    void close();

    int descriptor_ = -1;
    std::string path_;
};

// As rename_to_free_name, for `from_name` in `from_folder` and `to_name` in
// `to_folder` (plain names, no separators).
FreeNameRename rename_to_free_name(const OpenFolder& from_folder, std::string_view from_name,
                                   const OpenFolder& to_folder, std::string_view to_name);

} // namespace vornel::platform
