// A fresh folder under the system's temporary directory for one test, removed
// with everything in it when the object goes out of scope.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace vornel::test_support {

class TempFolder {
public:
    // The folder's name starts with `name_prefix`; a number and a random part
    // make it unique.  Throws std::filesystem::filesystem_error when no folder
    // can be created, so that a test never works in a folder it does not own.
    explicit TempFolder(std::string_view name_prefix = "vornel-test-");
    // Gives back the owner's permissions a test may have taken away (never
    // through a symbolic link), then removes the folder and its contents.
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(std::string_view name) const { return path_ / name; }
    // The folder as a destination text: its path with a trailing separator.
    std::string destination() const;

private:
    std::filesystem::path path_;
};

} // namespace vornel::test_support
