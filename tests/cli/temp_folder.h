// The console tests' temporary folder and file helpers: the shared ones, with
// paths given and taken as texts, as the console's own interfaces take them.
#pragma once

#include "support/files.h"
#include "support/temp_folder.h"

#include <string>

namespace vornel::cli::test {

class TempFolder : public test_support::TempFolder {
public:
    TempFolder() : test_support::TempFolder("vornel-cli-") {}
    std::string operator/(const std::string& name) const { return (path() / name).string(); }
};

inline void WriteFile(const std::string& path, const std::string& text) {
    test_support::write_file(path, text);
}

inline std::string ReadFile(const std::string& path) {
    return test_support::read_file(path);
}

} // namespace vornel::cli::test
