// Where a log, a report and the results may go: a file is replaced whole, a
// FIFO or a character device is written to as a stream and stays what it
// was, and a name the run could only misuse is refused before it begins.
#include "support/process.h"
#include "tests/cli/piped_run.h"
#include "tests/cli/temp_folder.h"
#include "tests/cli/vornel_process.h"

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace vornel::cli::test {
namespace {

namespace fs = std::filesystem;

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

const std::string kProgram = "      PROGRAM P\n   10 CONTINUE\n      GO TO 10\n      END\n";

// Each refused before anything is written: the source stays, no file appears.
TEST(ReportTargets, RefusedNamesAreUsageErrors) {
    const struct {
        const char* name;
        std::vector<std::string> arguments;
        const char* says;
    } cases[] = {
        {"empty log", {"renumber", "--log", "", "-"}, "empty file name"},
        {"empty report", {"renumber", "--report-json", "", "a.f"}, "empty file name"},
        {"report is a folder", {"renumber", "--report-json", "sub", "a.f"}, "is a folder"},
        {"log is a folder", {"renumber", "--log", "sub", "-"}, "is a folder"},
        {"split report is a folder", {"split", "--report-json", "sub", "a.f"}, "is a folder"},
        {"dest is a file", {"renumber", "--dest", "plain", "a.f"}, "is not a folder"},
        {"split dest is a file", {"split", "--dest", "plain", "a.f"}, "is not a folder"},
        {"log is the input", {"renumber", "--stdin-name", "a.f", "--log", "a.f", "-"}, "a.f"},
        {"log is the piped file", {"renumber", "--log", "a.f", "-"}, "standard input"},
        {"report is the input",
         {"renumber", "--stdin-name", "a.f", "--report-json", "a.f", "-"},
         "standard input"},
        {"report is a source", {"renumber", "--report-json", "a.f", "a.f"}, "source"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        WriteFile(folder / "a.f", kProgram);
        WriteFile(folder / "plain", "keep\n");
        fs::create_directory(folder.path() / "sub");
        // Standard input is the source file itself, as `- < a.f` gives it.
        std::vector<std::string> command = {"/bin/sh", "-c", "exec \"$@\" < a.f", "sh"};
        for (const std::string& part : test_support::vornel_command(c.arguments))
            command.push_back(part);
        test_support::ProcessOptions options;
        options.working_folder = folder.path();
        const test_support::ProcessResult ended = test_support::run_process(command, options);
        EXPECT_EQ(ended.exit_status, 2) << ended.err;
        EXPECT_TRUE(Contains(ended.err, c.says)) << ended.err;
        EXPECT_EQ(ReadFile(folder / "a.f"), kProgram);
        EXPECT_EQ(ReadFile(folder / "plain"), "keep\n");
        EXPECT_TRUE(fs::is_empty(folder.path() / "sub"));
        EXPECT_FALSE(fs::exists(folder.path() / "a.old"));
    }
}

// The bytes waiting in the pipe of `fifo`, opened by the test for reading
// and writing so that a reader exists while the run writes.
std::string Drain(int fifo) {
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(fifo, buffer, sizeof buffer);
        if (got <= 0)
            return text;
        text.append(buffer, static_cast<std::size_t>(got));
    }
}

// A FIFO with a reader takes the log or the report as a stream and stays a
// FIFO; without a reader the run says so at once instead of waiting.
TEST(ReportTargets, FifoIsWrittenAsAStream) {
    const struct {
        const char* name;
        std::vector<std::string> arguments;
        const char* holds;
    } cases[] = {
        {"log", {"renumber", "--log", "target", "--stdin-name", "a.f", "-"}, "Renumbering a.f"},
        {"report", {"renumber", "--report-json", "target", "--stdin-name", "a.f", "-"}, "\"path\""},
        {"report of a run",
         {"renumber", "--report-json", "target", "--dest", "out", "a.f"},
         "\"path\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        WriteFile(folder / "a.f", kProgram);
        fs::create_directory(folder.path() / "out");
        const std::string fifo = folder / "target";
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

        const auto started = std::chrono::steady_clock::now();
        const VornelResult unread =
            RunVornelWithInput(c.arguments, folder.path().string(), kProgram);
        EXPECT_EQ(unread.exit_code, 3) << unread.err;
        EXPECT_TRUE(Contains(unread.err, "no process reads the FIFO")) << unread.err;
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));

        const int reader = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK);
        ASSERT_GE(reader, 0);
        const VornelResult read = RunVornelWithInput(c.arguments, folder.path().string(), kProgram);
        EXPECT_EQ(read.exit_code, 0) << read.err;
        EXPECT_TRUE(Contains(Drain(reader), c.holds));
        ::close(reader);
        struct stat after {};
        ASSERT_EQ(::lstat(fifo.c_str(), &after), 0);
        EXPECT_TRUE(S_ISFIFO(after.st_mode));
        EXPECT_EQ(ReadFile(folder / "a.f"), kProgram);
    }
}

// A null device made in the test's own folder stays a device: the log and
// the report are thrown away, as a filter's user means.  Root only.
TEST(ReportTargets, CharacterDeviceStaysADevice) {
    TempFolder folder;
    const std::string device = folder / "null";
    if (::mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0)
        GTEST_SKIP() << "no device node can be made here (root only)";
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"renumber", "--log", device, "--report-json", device, "-"}}) {
        const VornelResult result = RunVornelWithInput(arguments, folder.path().string(), kProgram);
        EXPECT_EQ(result.exit_code, 0) << result.err;
        EXPECT_TRUE(Contains(result.out, "  100 CONTINUE")) << result.out;
    }
    struct stat after {};
    ASSERT_EQ(::lstat(device.c_str(), &after), 0);
    EXPECT_TRUE(S_ISCHR(after.st_mode));
    EXPECT_EQ(after.st_rdev, makedev(1, 3));
}

// The preview of a run into a folder it may not write fails as that run
// does, and writes nothing there.
TEST(ReportTargets, DiffIntoAReadOnlyDestinationFailsAsTheRunDoes) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes into a read-only folder";
    TempFolder folder;
    WriteFile(folder / "a.f", kProgram);
    fs::create_directory(folder.path() / "ro");
    fs::permissions(folder.path() / "ro", fs::perms::owner_read | fs::perms::owner_exec);
    const VornelResult real =
        RunVornel({"renumber", "--dest", "ro", "a.f"}, folder.path().string());
    const VornelResult preview =
        RunVornel({"renumber", "--diff", "--dest", "ro", "a.f"}, folder.path().string());
    fs::permissions(folder.path() / "ro", fs::perms::owner_all);
    EXPECT_NE(real.exit_code, 0);
    EXPECT_EQ(preview.exit_code, real.exit_code) << preview.err;
    EXPECT_TRUE(fs::is_empty(folder.path() / "ro"));
}

} // namespace
} // namespace vornel::cli::test
