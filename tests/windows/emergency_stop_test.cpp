// The clean-up of an interrupted run on Windows (Ctrl-C twice, Ctrl-Break,
// the console closed): what the run made goes, what stood before stays.
// The stop ends the process's work for good, so it runs in a child.
#include "platform/safe_files.h"
#include "verify/emergency_stop.h"
#include "windows_test_support.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>

namespace vornel::windows_test {
namespace {

void touch(const fs::path& path) {
    std::ofstream(path) << "x\n";
}

TEST(WindowsEmergencyStop, RemovesWhatTheRunMadeAndNothingElse) {
    // The child that EXPECT_EXIT starts runs the test again from its start:
    // it finds the parent's folder in the environment.
    std::optional<TempFolder> temp;
    const char* given = std::getenv("VORNEL_STOP_TEST_FOLDER");
    if (given == nullptr) {
        temp.emplace("vornel-stop-");
        _putenv_s("VORNEL_STOP_TEST_FOLDER", utf8(temp->path()).c_str());
    }
    const fs::path base = given != nullptr ? path_of(given) : temp->path();
    const fs::path scratch = base / "p.f$$";
    const fs::path standing = base / "standing.f$$";
    const fs::path temporary = base / ".p.f$$.vornel-a1B2c3";
    const fs::path look_alike = base / ".p.f$$.vornel-a1B2c3d";
    const fs::path log = base / "run.log";
    const fs::path folder = base / ".vornel-0123-0";
    const fs::path claims = base / std::string(platform::NameClaims::kFileName);
    if (given == nullptr) {
        touch(standing);
        touch(log);
    }
    EXPECT_EXIT(
        {
            const std::string folder_text = utf8(base) + "\\";
            if (verify::record_work_file(utf8(standing).c_str()) >= 0)
                std::_Exit(2); // a file standing before is never the run's
            verify::record_work_file(utf8(scratch).c_str());
            touch(scratch);
            touch(temporary);
            touch(look_alike);
            verify::record_work_temporaries(utf8(log).c_str());
            verify::record_work_folder(utf8(folder).c_str());
            fs::create_directories(folder / "7");
            touch(folder / "7" / "a.f90");
            platform::NameClaims run_claims;
            if (run_claims.claim(folder_text, "p") != platform::NameClaims::Result::claimed)
                std::_Exit(3);
            verify::record_work_claims(utf8(claims).c_str(), run_claims.descriptor_in(folder_text));
            verify::stop_programs_and_remove_temp_folders_now();
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    for (const fs::path& gone : {scratch, temporary, folder, claims})
        EXPECT_FALSE(fs::exists(gone)) << gone;
    for (const fs::path& kept : {standing, look_alike, log})
        EXPECT_TRUE(fs::exists(kept)) << kept;
    _putenv_s("VORNEL_STOP_TEST_FOLDER", "");
}

} // namespace
} // namespace vornel::windows_test
