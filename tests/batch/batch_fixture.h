// Fixture of the batch tests: a recording host, fake engines, fresh run state
// and a temporary folder of the test's own.
#pragma once

#include "batch/run_state.h"
#include "fake_engines.h"
#include "recording_host.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <random>
#include <sstream>
#include <string>

namespace vornel::testing {

class BatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        run_active = false;
        interrupt_requested = false;
        destination_folder = "garbage from an earlier run";
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "_" + info->name();
        for (char& c : name) {
            if (c == '/')
                c = '_';
        }
        root = std::filesystem::temp_directory_path() /
               ("vornel_batch_" + std::to_string(std::random_device{}()) + "_" + name);
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root);
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }

    FakeEngines& engines() { return fakes.engines(); }

    // A folder under root, made when missing, as a string with a trailing '/'.
    std::string folder(const std::string& relative) {
        std::filesystem::create_directories(root / relative);
        return (root / relative).string() + "/";
    }
    std::string path(const std::string& relative) const { return (root / relative).string(); }

    static void write_file(const std::string& file, const std::string& text) {
        std::ofstream(file, std::ios::binary) << text;
    }
    static std::string read_file(const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    RecordingHost host;
    RunOutcome outcome; // of the last run
    FakeEnginesInstalled fakes;
    std::filesystem::path root;
};

} // namespace vornel::testing
