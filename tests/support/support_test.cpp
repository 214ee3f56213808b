// The shared test helpers: what a test relies on without looking.
#include "support/files.h"
#include "support/temp_folder.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>

#ifndef _WIN32
#include "support/process.h"

#include <csignal>
#endif

namespace vornel::test_support {
namespace {

namespace fs = std::filesystem;

TEST(Files, BytesComeBackExactly) {
    const TempFolder folder;
    // The length is passed because a string built from the bare literal would stop at the NUL
    // after c. It counts the ten characters written and the literal's own closing NUL, 11 in all.
    const std::string bytes("a\r\nb\rc\0d\xff\n", 11);
    ASSERT_TRUE(write_file(folder / "f", bytes));
    EXPECT_EQ(read_file(folder / "f"), bytes);
    ASSERT_TRUE(write_file(folder / "f", "x"));
    EXPECT_EQ(read_file(folder / "f"), "x") << "written over, not appended";

    // A missing file and a folder both give nullopt here, while read_file turns a missing file
    // into an empty string. A test that must tell missing from empty needs read_file_if_exists.
    EXPECT_EQ(read_file_if_exists(folder / "missing"), std::nullopt);
    EXPECT_EQ(read_file_if_exists(folder.path()), std::nullopt) << "a folder";
    EXPECT_EQ(read_file(folder / "missing"), "");
    EXPECT_FALSE(write_file(folder / "no" / "f", "x"));
    fs::create_directory(folder / "sub");
    // The failed write has left nothing behind, and folders are listed beside files. The
    // comparison depends on the order of the names.
    EXPECT_EQ(file_names(folder.path()), (std::vector<std::string>{"f", "sub"}));
}

#ifndef _WIN32 // links and permission bits are POSIX notions
TEST(TempFolder, RemovesWhatATestLockedButNothingOutsideIt) {
    const TempFolder outside;
    write_file(outside / "kept", "x");
    // Read-only, so that a cleanup which followed the link and added the owner's write permission
    // would show in the check at the end.
    fs::permissions(outside / "kept", fs::perms::owner_read);
    fs::path inside;
    {
        const TempFolder folder;
        inside = folder.path();
        EXPECT_EQ(folder.destination(), (inside / "").string());
        fs::create_directories(folder / "locked" / "deep");
        write_file(folder / "locked" / "deep" / "f", "x");
        fs::create_symlink(outside / "kept", folder / "locked" / "link");
        // The inner folder is locked before its parent. Once "locked" has lost its search
        // permission, an ordinary user can no longer reach "deep" by path, and this call would
        // throw.
        fs::permissions(folder / "locked" / "deep", fs::perms::none);
        fs::permissions(folder / "locked", fs::perms::owner_read);
    }
    EXPECT_FALSE(fs::exists(inside));
    EXPECT_EQ(fs::status(outside / "kept").permissions(), fs::perms::owner_read);
    fs::permissions(outside / "kept", fs::perms::owner_all);
}

ProcessResult run_shell(const std::string& script, const ProcessOptions& options = {}) {
    return run_process({"sh", "-c", script}, options);
}

TEST(Process, KeepsOutputApartAndReportsHowItEnded) {
    const ProcessResult exited = run_shell("printf out; printf err >&2; exit 3");
    EXPECT_EQ(exited.exit_status, 3);
    EXPECT_EQ(exited.signal, 0);
    EXPECT_EQ(exited.out, "out");
    EXPECT_EQ(exited.err, "err");
    EXPECT_FALSE(exited.killed);

    // $$ is the shell's own process id, so the shell ends by a signal and has no exit status to
    // report; -1 stands in its place.
    const ProcessResult signalled = run_shell("kill -INT $$");
    EXPECT_EQ(signalled.exit_status, -1);
    EXPECT_EQ(signalled.signal, SIGINT) << "SIGINT is at its default in the child";

    const ProcessResult missing = run_process({"/no/such/program"});
    EXPECT_EQ(missing.exit_status, -1);
    EXPECT_NE(missing.error, "");
}

TEST(Process, RunsInItsFolderWithTheEnvironmentGiven) {
    const TempFolder folder;
    ProcessOptions options;
    options.working_folder = folder.path();
    options.environment = {"VORNEL_TEST_A=one", "HOME=/elsewhere",
                           "ASAN_OPTIONS=vornel_test_extra=1"};
    // Set in the parent to show that ASAN_OPTIONS is joined and not replaced: the inherited value
    // comes first, then a colon, then the value from the options. HOME, by contrast, is replaced.
    setenv("ASAN_OPTIONS", "inherited=1", 1);
    const ProcessResult run = run_shell("pwd; echo $VORNEL_TEST_A $HOME $ASAN_OPTIONS", options);
    unsetenv("ASAN_OPTIONS");
    // The path is made canonical because the temporary directory may lie behind a symbolic link,
    // which pwd can print resolved.
    EXPECT_EQ(run.out, fs::canonical(folder.path()).string() +
                           "\none /elsewhere inherited=1:vornel_test_extra=1\n");
    const ProcessResult reads = run_shell("cat; echo end");
    EXPECT_EQ(reads.out, "end\n") << "standard input reads nothing";
    options.standard_input = std::string("fed\0in\r\n", 8);
    EXPECT_EQ(run_shell("cat", options).out, options.standard_input);
}

TEST(Process, IsKilledAfterItsTimeLimit) {
    ProcessOptions options;
    options.kill_after = std::chrono::milliseconds(200);
    const auto started = std::chrono::steady_clock::now();
    // With exec the shell becomes the sleep, so the kill strikes the process that waits and leaves
    // no separate sleep behind.
    const ProcessResult run = run_shell("echo started; exec sleep 30", options);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
    EXPECT_TRUE(run.killed);
    EXPECT_EQ(run.signal, SIGKILL);
    EXPECT_EQ(run.out, "started\n");
}

TEST(Process, TalksOnAPseudoTerminal) {
    ProcessOptions options;
    options.on_terminal = true;
    // The script exits with 9 unless standard input and standard error are terminals and standard
    // output is not.
    Process process({"sh", "-c",
                     "test -t 0 && test -t 2 && ! test -t 1 || exit 9; "
                     "printf 'Name? ' >&2; read name; echo \"hello $name\" >&2; echo done"},
                    options);
    ASSERT_TRUE(process.started());
    EXPECT_TRUE(process.answer("Name? ", "Vornel\n"));
    EXPECT_TRUE(process.wait_for_error("hello Vornel"));
    const ProcessResult run = process.wait();
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.out, "done\n");
    // The script never prints the typed name after the prompt: that first "Vornel" is the
    // terminal's echo of the answer.
    EXPECT_NE(run.err.find("Name? Vornel\nhello Vornel\n"), std::string::npos) << run.err;
}
#endif

} // namespace
} // namespace vornel::test_support
