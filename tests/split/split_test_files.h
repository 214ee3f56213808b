// Temporary folders and small file helpers for the splitting tests.
#pragma once

#include "support/files.h"
#include "support/temp_folder.h"

#include <filesystem>
#include <string>

namespace vornel::split_test {

namespace fs = std::filesystem;

// A fresh folder for one test, removed afterwards; folder() is the folder as
// a text ending with the separator, as the engine takes a destination.
class TempFolder : public test_support::TempFolder {
public:
    TempFolder() : test_support::TempFolder("vornel-split-") {}
    std::string folder() const { return destination(); }
};

using test_support::file_names;
using test_support::read_file;
using test_support::write_file;

} // namespace vornel::split_test
