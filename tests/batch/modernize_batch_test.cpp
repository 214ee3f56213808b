// The modernizing run over a test host: files told in list order also when
// worked on ahead, a Cancel on a file's message ends the run there, and a
// file read in place is written only when it changes, its old text kept.
#include "batch/modernize_batch.h"
#include "real_engine_fixture.h"
#include "recording_host.h"

#include <gtest/gtest.h>

namespace vornel::testing {
namespace {

const std::string kLoop = "      DO 10 I = 1, 2\n   10 CONTINUE\n      END\n";
const std::string kModernized = "      DO I = 1, 2\n      END DO\n      END\n";

class ModernizeBatchTest : public RealEngineTest {
protected:
    using Host = RecordingHost;

    // Records each file's outcome in list order.
    struct Outcomes : ModernizeObserver {
        std::vector<std::string> files;
        void FileModernized(const ModernizedFile& file, std::string_view) override {
            files.push_back(file.path + (file.result.changed ? " changed" : " unchanged"));
        }
    };

    // Runs `body` with one job and with four, each time on a new host that
    // writes into an empty `out`.
    template <typename Body> void WithOneAndFourJobs(Body body) {
        for (const int jobs : {1, 4}) {
            SCOPED_TRACE(jobs);
            Host host;
            host.jobs = jobs;
            host.destination = out;
            body(host);
            std::filesystem::remove_all(out);
            std::filesystem::create_directory(out);
        }
    }
};

TEST_F(ModernizeBatchTest, TellsFilesInListOrderWithSeveralJobsAndStopsAtACancel) {
    WithOneAndFourJobs([&](Host& host) {
        for (int i = 0; i < 6; ++i) {
            const std::string file = src + "/f" + std::to_string(i) + ".f";
            write_file(file, i % 2 == 0 ? kLoop : kModernized);
            host.items.push_back(file);
        }
        host.items.insert(host.items.begin() + 3, src + "/missing.f");
        host.answers = {MessageAnswer::Cancel};
        Outcomes outcomes;
        const RunOutcome outcome = RunModernizeBatch(host, {}, &outcomes);
        EXPECT_EQ(outcome.end, RunEnd::cancelled);
        EXPECT_EQ(outcome.files_processed, 4);
        EXPECT_EQ(outcome.errors, 1);
        EXPECT_EQ(outcomes.files,
                  (std::vector<std::string>{src + "/f0.f changed", src + "/f1.f unchanged",
                                            src + "/f2.f changed", src + "/missing.f unchanged"}));
        ASSERT_EQ(host.messages.size(), 2U);
        EXPECT_EQ(host.messages[0].text, "Error: missing.f :\nSource file cannot be opened.");
        EXPECT_EQ(host.messages[1].text, "3 Files Completed ! (Error on 1 files)");
        EXPECT_EQ(read_file(out + "/f2.f"), kModernized);
        EXPECT_FALSE(std::filesystem::exists(out + "/f4.f"));
    });
}

TEST_F(ModernizeBatchTest, AResultWrittenAheadButNotPlacedLeavesNothingBehind) {
    WithOneAndFourJobs([&](Host& host) {
        write_file(folder("one") + "/a.f", kLoop);
        write_file(folder("two") + "/a.f", kModernized);
        host.items = {path("one/a.f"), path("two/a.f")};
        const RunOutcome outcome = RunModernizeBatch(host, {});
        EXPECT_EQ(outcome.errors, 1);
        EXPECT_EQ(host.messages.front().text,
                  "Error: a.f :\nDestination file was already written in this run: not written "
                  "again.");
        EXPECT_EQ(read_file(out + "/a.f"), kModernized);
        EXPECT_EQ(entries(out), (std::vector<std::string>{"$_ERROR_$.log", "a.f"}));
    });
}

TEST_F(ModernizeBatchTest, InPlaceWritesOnlyWhatChangesAndKeepsTheOldText) {
    Host host;
    write_file(src + "/a.f", kLoop);
    write_file(src + "/b.f", kModernized);
    host.items = {src + "/a.f", src + "/b.f"};
    const RunOutcome outcome = RunModernizeBatch(host, {});
    EXPECT_EQ(outcome.end, RunEnd::completed);
    EXPECT_EQ(outcome.errors, 0);
    EXPECT_EQ(read_file(src + "/a.f"), kModernized);
    EXPECT_EQ(read_file(src + "/a.old"), kLoop);
    EXPECT_EQ(entries(src), (std::vector<std::string>{"a.f", "a.old", "b.f"}));

    // An existing .old is never replaced: the source stays as it is.
    write_file(src + "/a.f", kLoop);
    host.items = {src + "/a.f"};
    host.messages.clear();
    EXPECT_EQ(RunModernizeBatch(host, {}).errors, 1);
    EXPECT_EQ(read_file(src + "/a.f"), kLoop);
    ASSERT_FALSE(host.messages.empty());
    EXPECT_EQ(host.messages.front().text,
              "Error: a.f :\na.old exists: not modernized (move it away first).");
}

} // namespace
} // namespace vornel::testing
