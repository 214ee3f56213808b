// Whole folder trees, to compare what two runs left.
#pragma once

#include "support/files.h"

#include <filesystem>
#include <map>
#include <string>

namespace vornel::cli::test {

// Every file under `root` with its bytes, by its path relative to `root`.
inline std::map<std::string, std::string> Tree(const std::filesystem::path& root) {
    std::map<std::string, std::string> files;
    for (const std::filesystem::directory_entry& entry :
         std::filesystem::recursive_directory_iterator(root)) {
        if (entry.is_regular_file())
            files[std::filesystem::relative(entry.path(), root).string()] =
                test_support::read_file(entry.path());
        else if (!entry.is_directory())
            files[std::filesystem::relative(entry.path(), root).string()] = "(not a regular file)";
    }
    return files;
}

// The entries in which two trees differ, for a short failure message.
inline std::string Differences(const std::map<std::string, std::string>& a,
                               const std::map<std::string, std::string>& b) {
    std::string text;
    for (const auto& [name, bytes] : a) {
        const auto other = b.find(name);
        if (other == b.end())
            text += name + " only with one job\n";
        else if (other->second != bytes)
            text += name + " differs:\n" + bytes + "--- with several jobs:\n" + other->second;
    }
    for (const auto& [name, bytes] : b) {
        if (a.count(name) == 0)
            text += name + " only with several jobs\n";
    }
    return text;
}

} // namespace vornel::cli::test
