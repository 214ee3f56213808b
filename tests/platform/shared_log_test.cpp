// The log several runs share: started afresh by a run alone (never written
// through a link or into a snapshot's file), continued by a run that finds
// another one using it, and written in sections that never interleave.
// Locks of open file descriptions make two logs of one process behave as
// two runs do.
#include "platform/shared_log.h"
#include "support/files.h"
#include "support/temp_folder.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

#if defined(__linux__) || defined(_WIN32)

namespace fs = std::filesystem;
using vornel::platform::SharedLog;

namespace {

// Opens several SharedLog objects on one path in a temporary folder and compares the file's text
// with what they appended. An append begins a section that end_section ends, and another log's
// append waits until then, so each test ends one log's section before it expects another log to
// write. The result of open tells whether the file was begun anew or continued.
class SharedLogTest : public ::testing::Test {
protected:
    std::string read() const { return vornel::test_support::read_file(log_); }

    // The order of these members matters: they are initialised as declared, root_ from temp_ and
    // log_ from root_.
    vornel::test_support::TempFolder temp_{"vornel-shared-log-"};
    const fs::path root_ = temp_.path();
    const std::string log_ = (root_ / "run.log").string();
};

TEST_F(SharedLogTest, RunAloneStartsAfreshWithoutWritingThroughOldNames) {
    vornel::test_support::write_file(log_, "earlier run\n");
    // Both names now lead to one file. Emptying it in place would empty snapshot.log too, so open
    // must put a new file under log_.
    fs::create_hard_link(log_, root_ / "snapshot.log");
    {
        SharedLog log;
        ASSERT_EQ(log.open(log_), SharedLog::Opened::fresh);
        EXPECT_EQ(read(), "");
        EXPECT_TRUE(log.append("line\n"));
        EXPECT_TRUE(log.close());
    }
    EXPECT_EQ(read(), "line\n");
    EXPECT_EQ(vornel::test_support::read_file(root_ / "snapshot.log"), "earlier run\n");
    // Once the run has ended, the next run alone starts afresh again.
    SharedLog next;
    ASSERT_EQ(next.open(log_), SharedLog::Opened::fresh);
    EXPECT_EQ(read(), "");
}

TEST_F(SharedLogTest, FolderUnderTheNameIsNeverReplaced) {
    fs::create_directory(log_);
    SharedLog log;
    EXPECT_EQ(log.open(log_), SharedLog::Opened::failed);
    EXPECT_TRUE(fs::is_directory(log_));
}

TEST_F(SharedLogTest, SecondRunContinuesAndWaitsForTheOthersSection) {
    SharedLog first;
    ASSERT_EQ(first.open(log_), SharedLog::Opened::fresh);
    SharedLog second;
    ASSERT_EQ(second.open(log_), SharedLog::Opened::continued);

    ASSERT_TRUE(first.append("first: a\n"));
    std::atomic<bool> written{false};
    std::thread other([&] {
        EXPECT_TRUE(second.append("second\n"));
        written = true;
        second.end_section();
    });
    // A thread that starts late leaves written false as well, so a busy machine cannot make this
    // check fail.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(written) << "wrote into the other run's section";
    ASSERT_TRUE(first.append("first: b\n"));
    // Must come before the join: the thread waits inside append for this section to end, and join
    // would wait with it.
    first.end_section();
    other.join();
    EXPECT_EQ(read(), "first: a\nfirst: b\nsecond\n");
    EXPECT_TRUE(first.close());
    EXPECT_TRUE(second.append("second again\n"));
    EXPECT_EQ(read(), "first: a\nfirst: b\nsecond\nsecond again\n");
}

TEST_F(SharedLogTest, RunsStartingTogetherShareOneLog) {
    for (const bool earlier_log : {false, true}) {
        SCOPED_TRACE(earlier_log ? "an earlier log under the name" : "no log yet");
        fs::remove(log_);
        if (earlier_log)
            vornel::test_support::write_file(log_, "earlier run\n");
        constexpr int kRuns = 8;
        std::vector<SharedLog> logs(kRuns);
        std::vector<SharedLog::Opened> opened(kRuns);
        std::vector<std::thread> runs;
        // Each thread writes only its own elements of logs and opened, and neither vector changes
        // size, so the threads need no lock of their own.
        for (int i = 0; i < kRuns; ++i)
            runs.emplace_back([&, i] { opened[i] = logs[i].open(log_); });
        for (std::thread& run : runs)
            run.join();
        int fresh = 0;
        for (int i = 0; i < kRuns; ++i) {
            EXPECT_NE(opened[i], SharedLog::Opened::failed);
            fresh += opened[i] == SharedLog::Opened::fresh;
            ASSERT_TRUE(logs[i].append("run " + std::to_string(i) + "\n"));
            // Without this, the next log's append in this same thread would wait forever.
            logs[i].end_section();
        }
        EXPECT_EQ(fresh, 1);
        const std::string text = read();
        // A line such as "run 0" with its line feed is 6 bytes, so 8 runs give 48. Text left from
        // the earlier log would add 12.
        EXPECT_EQ(text.size(), std::size_t(6 * kRuns)) << text;
        for (int i = 0; i < kRuns; ++i)
            EXPECT_NE(text.find("run " + std::to_string(i) + "\n"), std::string::npos) << text;
        EXPECT_EQ(std::distance(fs::directory_iterator(root_), {}), 1) << "a temporary file stayed";
    }
}

} // namespace

#endif
