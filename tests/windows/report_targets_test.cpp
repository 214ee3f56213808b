// Logs and reports written to Windows devices and named pipes, as to
// character devices and FIFOs elsewhere: written as streams, never replaced;
// a pipe without a server is an error at once.  Disk files with names
// outside the ANSI code page are replaced whole.
#include "cli/safe_write.h"
#include "windows_test_support.h"

#include <gtest/gtest.h>
#include <thread>

namespace vornel::windows_test {
namespace {

TEST(WindowsReportTargets, DevicesPipesAndFiles) {
    std::string error;
    EXPECT_TRUE(cli::WriteReportTarget("NUL", "report\n", error)) << error;

    const std::string pipe = "\\\\.\\pipe\\vornel-report-" + std::to_string(GetCurrentProcessId());
    EXPECT_FALSE(cli::WriteReportTarget(pipe, "report\n", error));
    EXPECT_EQ(error, pipe + ": no process reads the pipe");

    const HANDLE server = CreateNamedPipeW(platform::to_wide(pipe).c_str(), PIPE_ACCESS_INBOUND,
                                           PIPE_TYPE_BYTE | PIPE_WAIT, 1, 0, 4096, 0, nullptr);
    ASSERT_NE(server, INVALID_HANDLE_VALUE);
    std::string received;
    std::thread reader([&] {
        ConnectNamedPipe(server, nullptr);
        char buffer[256];
        DWORD got = 0;
        while (ReadFile(server, buffer, sizeof buffer, &got, nullptr) && got > 0)
            received.append(buffer, got);
    });
    EXPECT_TRUE(cli::WriteReportTarget(pipe, "through the pipe\n", error)) << error;
    reader.join();
    CloseHandle(server);
    EXPECT_EQ(received, "through the pipe\n");

    TempFolder temp("vornel-report-");
    const std::string file = utf8(temp.path()) + "\\r\xC3\xA9sum\xC3\xA9-\xE6\x97\xA5.json";
    ASSERT_TRUE(write_file(path_of(file), "old"));
    EXPECT_TRUE(cli::WriteReportTarget(file, "new", error)) << error;
    EXPECT_EQ(read_file(path_of(file)), "new");
    EXPECT_EQ(names_in(temp.path()).size(), 1u) << "no temporary left beside it";
}

} // namespace
} // namespace vornel::windows_test
