// The renumbering log across jobs: continued while jobs use the same file on
// disk, replaced when they do not, complete on disk after every job.
#include "tests/renumber/renumber_test_support.h"

#include <gtest/gtest.h>

namespace vornel::renumber_test {
namespace {

const char* const LOG_NAME = "$_ERROR_$.log";

int count(const std::string& text, const std::string& what) {
    int found = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++found;
    }
    return found;
}

class RenumberingLog : public ::testing::Test {
protected:
    void SetUp() override {
        previous_directory_ = fs::current_path();
        write_file(folder_.path() / "a.f", "   10 CONTINUE\n");
        write_file(folder_.path() / "b.f", "   20 CONTINUE\n");
    }
    void TearDown() override {
        log_.close();
        fs::current_path(previous_directory_);
    }
    int job(const fs::path& source, const std::string& destination, bool place) {
        return renumber_file({}, source.string(), destination, FIXED_FORM, place, nullptr, &log_);
    }

    TempFolder folder_;
    fs::path previous_directory_;
    renumber::RenumberLog log_;
};

TEST_F(RenumberingLog, InPlaceJobsInOneFolderShareOneLog) {
    fs::current_path(folder_.path());
    EXPECT_EQ(job(folder_.path() / "a.f", "", true), RENUMBER_OK);
    EXPECT_EQ(job(folder_.path() / "b.f", "", true), RENUMBER_OK);
    // Flushed after each job although still open.
    const std::string log = read_file(folder_.path() / LOG_NAME);
    EXPECT_EQ(count(log, "============ Renumbering "), 2);
    EXPECT_LT(log.find("a.f =========="), log.find("b.f =========="));
    EXPECT_EQ(count(log, "*** Successfully Completed ***"), 2);
    EXPECT_EQ(read_file(folder_.path() / "a.f$$"), "  100 CONTINUE\n");
}

TEST_F(RenumberingLog, SameFolderSpelledOtherwiseIsTheSameLog) {
    const fs::path out = folder_.path() / "out";
    fs::create_directory(out);
    fs::create_directory_symlink(out, folder_.path() / "link");
    EXPECT_EQ(job(folder_.path() / "a.f", out.string() + "/", false), RENUMBER_OK);
    EXPECT_EQ(job(folder_.path() / "b.f", (folder_.path() / "link").string() + "/./", false),
              RENUMBER_OK);
    EXPECT_EQ(count(read_file(out / LOG_NAME), "============ Renumbering "), 2);
}

TEST_F(RenumberingLog, AnotherFolderClosesTheFirstLog) {
    const fs::path out = folder_.path() / "out";
    fs::create_directory(out);
    EXPECT_EQ(job(folder_.path() / "a.f", out.string() + "/", false), RENUMBER_OK);
    fs::current_path(folder_.path());
    EXPECT_EQ(job(folder_.path() / "b.f", "", true), RENUMBER_OK);
    const std::string first = read_file(out / LOG_NAME);
    EXPECT_EQ(count(first, "============ Renumbering "), 1);
    EXPECT_NE(first.find("a.f =========="), std::string::npos);
    EXPECT_EQ(first.substr(first.size() - 31), "*** Successfully Completed ***\n");
    const std::string second = read_file(folder_.path() / LOG_NAME);
    EXPECT_EQ(count(second, "============ Renumbering "), 1);
    EXPECT_NE(second.find("b.f =========="), std::string::npos);
}

TEST_F(RenumberingLog, NewLogReplacesAnOldFile) {
    const fs::path out = folder_.path() / "out";
    fs::create_directory(out);
    write_file(out / LOG_NAME, "old contents\n");
    EXPECT_EQ(job(folder_.path() / "a.f", out.string() + "/", false), RENUMBER_OK);
    EXPECT_EQ(read_file(out / LOG_NAME).find("old contents"), std::string::npos);
}

TEST_F(RenumberingLog, MissingSourceLeavesTheEarlierLogAlone) {
    const fs::path out = folder_.path() / "out";
    fs::create_directory(out);
    EXPECT_EQ(job(folder_.path() / "a.f", out.string() + "/", false), RENUMBER_OK);
    const std::string before = read_file(out / LOG_NAME);
    EXPECT_EQ(job(folder_.path() / "missing.f", out.string() + "/", false),
              RENUMBER_SOURCE_NOT_OPENED);
    EXPECT_EQ(read_file(out / LOG_NAME), before);
}

TEST_F(RenumberingLog, LogThatCannotBeCreated) {
    EXPECT_EQ(
        job(folder_.path() / "a.f", (folder_.path() / "no-such-folder").string() + "/", false),
        RENUMBER_LOG_NOT_OPENED);
    EXPECT_FALSE(fs::exists(folder_.path() / "no-such-folder"));
}

} // namespace
} // namespace vornel::renumber_test
