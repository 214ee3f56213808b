// A private temporary folder (readable by its owner only) that is removed with
// everything in it when the object goes out of scope.
#pragma once

#include <string>

namespace vornel::verify {

class TempFolder {
public:
    // Creates the folder under the system's temporary directory; ok() tells
    // whether that worked.
    explicit TempFolder(const char* name_prefix = "vornel-");
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    bool ok() const { return !path_.empty(); }
    // Absolute path of the folder, without a trailing separator; empty when
    // it could not be created.
    const std::string& path() const { return path_; }

private:
    std::string path_;
    int place_ = -1; // in the emergency stop's record
};

} // namespace vornel::verify
