// Fixture of the batch tests: a recording host, a session with fake engines,
// fresh run state and a temporary folder of the test's own.
#pragma once

#include "batch/run_state.h"
#include "fake_engines.h"
#include "recording_host.h"
#include "support/files.h"
#include "support/temp_folder.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace vornel::testing {

class BatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        run_active = false;
        interrupt_requested = false;
    }

    FakeEngines& engines() { return fakes.engines(); }

    // A folder under root, made when missing, as a string with a trailing '/'.
    std::string folder(const std::string& relative) {
        std::filesystem::create_directories(root / relative);
        return (root / relative).string() + "/";
    }
    std::string path(const std::string& relative) const { return (root / relative).string(); }

    static void write_file(const std::string& file, const std::string& text) {
        test_support::write_file(file, text);
    }
    static std::string read_file(const std::string& file) { return test_support::read_file(file); }

    RecordingHost host;
    RunOutcome outcome; // of the last run
    FakeEnginesInstalled fakes;
    BatchSession session{{}, FakeEnginesInstalled::Calls(), {}};
    test_support::TempFolder temp{"vornel-batch-"};
    const std::filesystem::path root = temp.path();
};

} // namespace vornel::testing
