// Fixture of the runs over the real engines: real temporary files, and the
// temporary folder as the current directory, where an in-place renumbering
// puts its log.
#pragma once

#include "batch/batch_engines.h"
#include "batch_fixture.h"

#include <algorithm>
#include <filesystem>
#include <vector>

namespace vornel::testing {

class RealEngineTest : public BatchTest {
protected:
    void SetUp() override {
        BatchTest::SetUp();
        session.engines = RealBatchEngines();
        previous_directory = std::filesystem::current_path();
        std::filesystem::current_path(root);
        src = folder("src");
        out = folder("out");
    }
    void TearDown() override {
        session.renumbering_log.close();
        std::filesystem::current_path(previous_directory);
        BatchTest::TearDown();
    }

    // Names of the entries of a folder, sorted.
    static std::vector<std::string> entries(const std::string& folder_path) {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder_path))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    std::filesystem::path previous_directory;
    std::string src;
    std::string out;
};

} // namespace vornel::testing
