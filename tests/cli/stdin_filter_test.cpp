// `vornel renumber -` as an editor runs it: the program through a pipe, the
// renumbered program or nothing at all on standard output.
#include "fortran/source_form.h"
#include "support/process.h"
#include "tests/cli/piped_run.h"
#include "tests/cli/temp_folder.h"
#include "verify/verify_renumbering.h"

#include <filesystem>
#include <gtest/gtest.h>

#ifdef __linux__
#include <sys/mount.h>
#endif

namespace vornel::cli::test {
namespace {

namespace fs = std::filesystem;

// Feeds program texts to the filter through a pipe and checks the three things an editor depends
// on: the exit code, standard output and standard error. A run that succeeds gives the whole new
// program and no messages; a refused one gives messages and no program. Most tests also look at
// the folders afterwards, since the filter must leave no file there unless --log asks for one. Two
// sample texts serve throughout, one that can be renumbered and one with a label defined twice.
bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Columns 73-80 hold a sequence number: fixed form cuts it off, free form
// keeps it, so the output shows which form the filter chose.
const std::string kSequenced = "      PROGRAM SEQ\n"
                               "      I = 0\n"
                               "   10 I = I + 1                                                  "
                               "       SEQ00030\n"
                               "      IF (I .LT. 3) GO TO 10\n"
                               "      PRINT *, I\n"
                               "      END\n";

const std::string kDuplicate = "      PROGRAM DUP\n   10 CONTINUE\n   10 CONTINUE\n      END\n";

TEST(StdinFilter, FormFromStdinNameOrForm) {
    const struct {
        const char* name;
        std::vector<std::string> arguments;
        // Whether the filter is to take the text as fixed form, in which case the sequence number
        // is missing from the output.
        bool fixed;
    } cases[] = {
        {"fixed by extension", {"renumber", "--stdin-name", "src/prog.f", "-"}, true},
        {"free by extension", {"renumber", "--stdin-name", "prog.f90", "-"}, false},
        {"no name is free", {"renumber", "-"}, false},
        {"--form wins", {"renumber", "--form", "fixed", "--stdin-name", "prog.f90", "-"}, true},
        {"named as the log",
         {"renumber", "--form", "fixed", "--stdin-name", "$_ERROR_$.log", "-"},
         true},
    };
    // One folder serves all cases, so a file left by one run fails the check for emptiness at
    // once.
    TempFolder folder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const VornelResult result =
            RunVornelWithInput(c.arguments, folder.path().string(), kSequenced);
        ASSERT_EQ(result.exit_code, 0) << result.err;
        EXPECT_EQ(result.err, "") << "an editor would read it as part of the program";
        // Label 10 becomes 100, the built-in start, at its definition and in the GO TO, whichever
        // form was chosen.
        EXPECT_TRUE(Contains(result.out, "  100 I = I + 1")) << result.out;
        EXPECT_TRUE(Contains(result.out, "GO TO 100\n")) << result.out;
        EXPECT_EQ(Contains(result.out, "SEQ00030"), !c.fixed) << result.out;
        EXPECT_TRUE(fs::is_empty(folder.path())) << "the filter writes no file of its own";
    }
}

// The filter's output compiles to the same program as its input.
TEST(StdinFilter, OutputIsTheSameProgram) {
    TempFolder folder;
    const VornelResult result =
        RunVornelWithInput({"renumber", "--start", "500", "--stdin-name", "prog.f", "-"},
                           folder.path().string(), kSequenced);
    ASSERT_EQ(result.exit_code, 0) << result.err;
    // Input and output get folders of their own so that both can be called prog.f. They are made
    // only now, after the filter has run.
    fs::create_directories(folder.path() / "in");
    fs::create_directories(folder.path() / "out");
    WriteFile(folder / "in/prog.f", kSequenced);
    WriteFile(folder / "out/prog.f", result.out);
    const verify::VerifyReport report = verify::verify_renumbering(
        folder / "in/prog.f", folder / "out/prog.f", FIXED_FORM, true, verify::VerifyOptions{});
    // This must come before the comparison below: without a compiler the result is not equal
    // either, and the test would fail instead of being skipped.
    if (report.result == verify::VerifyResult::no_compiler) {
        GTEST_SKIP() << "no Fortran compiler: " << report.summary;
    }
    EXPECT_EQ(report.result, verify::VerifyResult::equal) << report.summary;
}

// A text the job refuses leaves standard output empty: exit 1, the message
// and the log (under the name the editor gave) on standard error.
TEST(StdinFilter, RefusedTextLeavesStandardOutputEmpty) {
    const struct {
        const char* name;
        std::vector<std::string> arguments;
        // A std::string because two of the inputs hold zero bytes. They are built with an explicit
        // length, 24 and 14, since a plain literal would end at its first zero byte; whoever
        // changes such a text must count again. In the limit case, label 20 is added to the 10 of
        // kSequenced, which makes two labels where one is allowed.
        std::string input;
        // Pieces of standard error, each looked for by itself. The error message names the file
        // without its folder, dup.f, while the log keeps the name as given, dir/dup.f.
        std::vector<std::string> expected_err;
    } cases[] = {
        {"duplicate label",
         {"renumber", "--stdin-name", "dir/dup.f", "-"},
         kDuplicate,
         {"Error: <<dup.f>>\nAbort due to Duplicate Definition", "Renumbering dir/dup.f",
          "*** Aborting::Duplicate Statement Labels at Source Line (    3) ***"}},
        {"too many labels",
         {"renumber", "--max-labels", "1", "--stdin-name", "prog.f", "-"},
         kSequenced + "   20 CONTINUE\n",
         {"Max. Allowable Number (1)."}},
        {"binary text",
         {"renumber", "--stdin-name", "prog.f", "-"},
         std::string("\x7f"
                     "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0\x03\0>\0\x01\0\0\0",
                     24),
         {"not single-byte text"}},
        {"UTF-16 text",
         {"renumber", "--stdin-name", "prog.f", "-"},
         std::string("\xff\xfe \0 \0E\0N\0D\0\n\0", 14),
         {"not single-byte text"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const VornelResult result =
            RunVornelWithInput(c.arguments, folder.path().string(), c.input);
        // A refused text ends with 3, which sets it apart from the 2 of a wrong command line.
        EXPECT_EQ(result.exit_code, 3);
        EXPECT_EQ(result.out, "");
        for (const std::string& part : c.expected_err)
            EXPECT_TRUE(Contains(result.err, part)) << part << " missing in\n" << result.err;
        EXPECT_FALSE(Contains(result.err, "vornel-stdin-")) << "no temporary path is shown";
        EXPECT_TRUE(fs::is_empty(folder.path()));
    }
}

// --log FILE takes the log on success and on failure; the messages of a
// failure still go to standard error.  The private folder under TMPDIR is
// gone afterwards.
TEST(StdinFilter, LogFileAndTemporaryFolder) {
    TempFolder folder;
    fs::create_directory(folder.path() / "tmp");
    // TMPDIR points into the test's own folder, so anything left behind can be seen there.
    const std::vector<std::string> environment = {"TMPDIR=" + (folder / "tmp")};
    const VornelResult renumbered =
        RunVornelWithInput({"renumber", "--log", "run.log", "--stdin-name", "prog.f", "-"},
                           folder.path().string(), kSequenced, environment);
    ASSERT_EQ(renumbered.exit_code, 0) << renumbered.err;
    // Without --log a success is just as quiet; what is new here is that the log can be read in
    // the file.
    EXPECT_EQ(renumbered.err, "");
    const std::string log = ReadFile(folder / "run.log");
    EXPECT_TRUE(Contains(log, "Renumbering prog.f")) << log;
    EXPECT_TRUE(Contains(log, "*** Successfully Completed ***")) << log;

    // The same run.log is given again, so the checks below also show that a log from an earlier
    // run does not stand in the way.
    const VornelResult refused =
        RunVornelWithInput({"renumber", "--log", "run.log", "--stdin-name", "dup.f", "-"},
                           folder.path().string(), kDuplicate, environment);
    EXPECT_EQ(refused.exit_code, 3);
    EXPECT_EQ(refused.out, "");
    // Message and log are told apart by their wording: the message says "Abort due to", the log
    // "*** Aborting".
    EXPECT_TRUE(Contains(refused.err, "Abort due to Duplicate Definition")) << refused.err;
    EXPECT_FALSE(Contains(refused.err, "*** Aborting")) << "the log went to the file";
    EXPECT_TRUE(Contains(ReadFile(folder / "run.log"), "*** Aborting::Duplicate"));
    EXPECT_TRUE(fs::is_empty(folder.path() / "tmp"));
}

// The text is renumbered in memory: a TMPDIR that is missing, not a folder
// or full changes nothing, output, messages and log alike.
TEST(StdinFilter, WorksWithoutAUsableTemporaryFolder) {
    TempFolder folder;
    fs::create_directory(folder.path() / "full");
    WriteFile(folder / "file", "x");
#ifdef __linux__
    // A memory file system of 4 KiB, which the 4096 bytes of filler use up. Mounting needs
    // privileges that a test run often lacks; if it fails, the case of the full folder is replaced
    // by a second run with the missing one.
    const bool mounted = mount("tmpfs", (folder / "full").c_str(), "tmpfs", 0, "size=4k") == 0;
    if (mounted)
        WriteFile(folder / "full/filler", std::string(4096, 'x'));
#else
    const bool mounted = false;
#endif
    const std::vector<std::string> temporary_folders = {
        folder / "missing", folder / "file", mounted ? folder / "full" : folder / "missing"};
    const std::vector<std::string> renumber = {"renumber", "--stdin-name", "prog.f", "-"};
    const std::vector<std::string> refuse = {"renumber", "--stdin-name", "dup.f", "-"};
    // These two runs, with TMPDIR left as it is, give the output and the messages that every later
    // run must repeat.
    const VornelResult usual = RunVornelWithInput(renumber, folder.path().string(), kSequenced);
    const VornelResult usual_refusal =
        RunVornelWithInput(refuse, folder.path().string(), kDuplicate);
    ASSERT_EQ(usual.exit_code, 0) << usual.err;
    // Without this check, two empty outputs would count as equal further down.
    ASSERT_NE(usual.out, "");
    ASSERT_EQ(usual_refusal.exit_code, 3);
    for (const std::string& temporary : temporary_folders) {
        SCOPED_TRACE(temporary);
        const std::vector<std::string> environment = {"TMPDIR=" + temporary};
        const VornelResult renumbered =
            RunVornelWithInput(renumber, folder.path().string(), kSequenced, environment);
        EXPECT_EQ(renumbered.exit_code, 0) << renumbered.err;
        EXPECT_EQ(renumbered.out, usual.out);
        EXPECT_EQ(renumbered.err, "");
        const VornelResult refused =
            RunVornelWithInput(refuse, folder.path().string(), kDuplicate, environment);
        EXPECT_EQ(refused.exit_code, 3);
        EXPECT_EQ(refused.out, "");
        EXPECT_EQ(refused.err, usual_refusal.err);
    }
#ifdef __linux__
    // The mount has to go before the temporary folder is removed at the end of the test.
    // MNT_DETACH takes it out of the tree at once, even if something still uses it.
    if (mounted)
        umount2((folder / "full").c_str(), MNT_DETACH);
#endif
}

// A reader that goes away (`| head`) ends the filter and the preview by the
// broken pipe, and their private folders go with them.
TEST(StdinFilter, ClosedOutputLeavesNoPrivateFolder) {
    TempFolder folder;
    fs::create_directory(folder.path() / "tmp");
    fs::create_directory(folder.path() / "src");
    // The 12000 lines of 16 bytes make 192000 bytes, more than the 64 KiB that a pipe holds by
    // default on Linux. The filter therefore cannot hand over its whole output unread and must run
    // into the closed end.
    std::string many = "      PROGRAM BIG\n";
    for (int i = 1; i <= 12000; ++i)
        many += "      I = I + 1\n";
    many += "      END\n";
    WriteFile(folder / "big.f", kSequenced + many);
    for (int i = 0; i < 40; ++i)
        WriteFile(folder / ("src/p" + std::to_string(i) + ".f"), kSequenced);
    const std::string vornel = test_support::vornel_executable();
    const struct {
        const char* name;
        std::string pipeline;
    } cases[] = {
        {"filter", "'" + vornel + "' renumber --stdin-name big.f - < big.f | (exec 0<&-; sleep 1)"},
        {"diff", "'" + vornel + "' renumber --diff src/*.f | head -c 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test_support::ProcessOptions options;
        options.working_folder = folder.path();
        options.environment = {"TMPDIR=" + (folder / "tmp")};
        const test_support::ProcessResult result =
            test_support::run_process({"/bin/sh", "-c", c.pipeline}, options);
        // The status of a pipeline is that of its last command, so this tells that the reader
        // ended well, not how the program ended.
        EXPECT_EQ(result.exit_status, 0) << result.err;
        // The names are collected rather than counted, so that a failure shows what was left.
        std::string left;
        for (const auto& entry : fs::directory_iterator(folder.path() / "tmp"))
            left += entry.path().filename().string() + " ";
        EXPECT_EQ(left, "");
        // A preview that is cut short must not have changed its sources either.
        EXPECT_EQ(ReadFile(folder / "src/p0.f"), kSequenced);
    }
}

TEST(StdinFilter, InvalidCombinations) {
    // The dash belongs to renumber alone, stands alone as the only source, and does not go with
    // options for files or trees such as --check, --diff, --dest and -r. In turn, --stdin-name
    // needs the dash.
    const std::vector<std::string> cases[] = {
        {"split", "-"},
        {"renumber", "-", "other.f"},
        {"renumber", "--check", "-"},
        {"renumber", "--diff", "-"},
        {"renumber", "--dest", ".", "-"},
        {"renumber", "-r", "-"},
        {"renumber", "--stdin-name", "prog.f", "prog.f"},
        {"renumber", "--log", "run.log", "--check", "--stdin-name", "prog.f", "-"},
    };
    TempFolder folder;
    // The file exists so that the case naming it without a dash has a real source to work on; its
    // text must be unchanged after every case.
    WriteFile(folder / "prog.f", kSequenced);
    for (const auto& arguments : cases) {
        std::string joined;
        for (const std::string& argument : arguments)
            joined += argument + " ";
        SCOPED_TRACE(joined);
        const VornelResult result =
            RunVornelWithInput(arguments, folder.path().string(), kSequenced);
        // Exit code 2 marks a wrong command line, even though the text on standard input could
        // have been renumbered.
        EXPECT_EQ(result.exit_code, 2) << result.err;
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(ReadFile(folder / "prog.f"), kSequenced);
    }
}

} // namespace
} // namespace vornel::cli::test
