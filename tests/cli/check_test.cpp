// `vornel renumber --check` as a CI job or a pre-commit hook runs it: the
// files that a renumbering would change are named, nothing is written, and
// the exit status tells whether any would change.
#include "tests/cli/piped_run.h"
#include "tests/cli/temp_folder.h"
#include "tests/cli/vornel_process.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>

namespace vornel::cli::test {
namespace {

namespace fs = std::filesystem;

// Plain substring search, with no patterns: the dots and brackets of a message stand for
// themselves.
bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Every file below `root` with its content.
std::map<std::string, std::string> Snapshot(const fs::path& root) {
    // Directory iteration has no fixed order; a map sorts by relative path, so two snapshots of
    // the same tree compare equal.
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        // A folder gets an entry as well, so a new empty folder makes the snapshots differ. The
        // generic form has forward slashes on every platform.
        files[fs::relative(entry.path(), root).generic_string()] =
            entry.is_regular_file() ? ReadFile(entry.path().string()) : "<folder>";
    }
    return files;
}

// Label 20 is defined before label 10, and neither equals the default start of 100, so a
// renumbering with the defaults has to change this file, the GO TO and the WRITE included.
const std::string kOutOfOrder = "      PROGRAM A\n"
                                "      I = 0\n"
                                "   20 I = I + 1\n"
                                "      IF (I .LT. 3) GO TO 20\n"
                                "      WRITE (6, 10) I\n"
                                "   10 FORMAT (I5)\n"
                                "      END\n";
// The only label is already 100, the default start, so the defaults leave this text as it is. With
// --start 10 the same text would change.
const std::string kInOrder = "program b\n"
                             "  integer :: i\n"
                             "  i = 0\n"
                             "100 i = i + 1\n"
                             "  if (i < 3) goto 100\n"
                             "end program b\n";
// Label 10 is defined twice in one program unit, which makes the job refuse the file.
const std::string kDuplicate = "      PROGRAM C\n   10 CONTINUE\n   10 CONTINUE\n      END\n";

// Googletest builds a new fixture for each test, so each begins with its own folder and the same
// two files: one out of order in fixed form, one in order in free form. The second lies a level
// deeper, so -r has to descend to reach it.
class CheckTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(folder.path() / "src/lib");
        WriteFile(folder / "src/a.f", kOutOfOrder);
        WriteFile(folder / "src/lib/b.f90", kInOrder);
    }
    // The runs get this path as their folder, which is why the arguments and the expected messages
    // use relative names such as src/a.f.
    TempFolder folder;
};

TEST_F(CheckTest, NamesTheFilesThatWouldChangeAndWritesNothing) {
    // Taken once, before the first case: a file left behind by one case would also fail those
    // after it.
    const auto before = Snapshot(folder.path());
    // Status 0 means that no file would change, 1 that at least one would, and 2 that the request
    // itself was refused. The texts are parts to be found, or not found, in the error output.
    const struct {
        const char* name;
        std::vector<std::string> arguments;
        int status;
        std::vector<std::string> expected_err;
        std::vector<std::string> unexpected_err;
    } cases[] = {
        {"one would change",
         {"renumber", "--check", "src/a.f", "src/lib/b.f90"},
         1,
         {"would renumber src/a.f\n", "vornel: 1 of 2 files would be renumbered\n"},
         {"would renumber src/lib/b.f90"}},
        {"none would change",
         {"renumber", "--check", "src/lib/b.f90"},
         0,
         {"vornel: 0 of 1 files would be renumbered\n"},
         {"would renumber"}},
        {"whole tree", {"renumber", "--check", "-r", "src"}, 1, {"would renumber src/a.f\n"}, {}},
        {"other numbering",
         {"renumber", "--check", "--start", "10", "src/lib/b.f90"},
         1,
         {"would renumber src/lib/b.f90\n"},
         {}},
        {"invalid start",
         {"renumber", "--check", "--start", "0", "src/a.f"},
         2,
         {"vornel: --start: '0' is not a whole number from 1 to 90000"},
         {"would renumber"}},
        {"missing --dest",
         {"renumber", "--check", "--dest", "nowhere", "src/a.f"},
         2,
         {"does not exist"},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const VornelResult result = RunVornel(c.arguments, folder.path().string());
        EXPECT_EQ(result.exit_code, c.status) << result.err;
        EXPECT_EQ(result.out, "") << "without --diff nothing goes to standard output";
        for (const std::string& part : c.expected_err)
            EXPECT_TRUE(Contains(result.err, part)) << part << " missing in\n" << result.err;
        for (const std::string& part : c.unexpected_err)
            EXPECT_FALSE(Contains(result.err, part)) << part << " found in\n" << result.err;
        EXPECT_EQ(Snapshot(folder.path()), before) << "no file written, moved or removed";
    }
}

// A file the job refuses cannot be checked: status 3, which outweighs the 1
// of a file that would change.
TEST_F(CheckTest, RefusedFileFailsTheCheck) {
    // Written here and not in SetUp, because the runs with -r src would meet it too and end with 3
    // instead of 1.
    WriteFile(folder / "src/c.f", kDuplicate);
    // The three files have three different outcomes: changed, unchanged and refused. The refusal
    // decides the status, but the file that would change must still be named.
    const VornelResult result = RunVornel(
        {"renumber", "--check", "src/a.f", "src/lib/b.f90", "src/c.f"}, folder.path().string());
    EXPECT_EQ(result.exit_code, 3);
    EXPECT_TRUE(Contains(result.err, "would renumber src/a.f\n")) << result.err;
    EXPECT_TRUE(Contains(result.err, "Error: <<c.f>>\nAbort due to Duplicate Definition"))
        << result.err;
    EXPECT_FALSE(fs::exists(folder / "src/c.old"));
}

// With --diff the changes go to standard output as a patch; applied with
// patch -p1 it gives what the renumbering itself writes.
TEST_F(CheckTest, DiffIsThePatchOfTheRenumbering) {
    const VornelResult checked =
        RunVornel({"renumber", "--check", "--diff", "-r", "src"}, folder.path().string());
    EXPECT_EQ(checked.exit_code, 1) << checked.err;
    // patch -p1 strips the leading a/ and b/, which leaves src/a.f, a name relative to the test's
    // folder.
    EXPECT_TRUE(Contains(checked.out, "--- a/src/a.f\n+++ b/src/a.f\n")) << checked.out;
    EXPECT_FALSE(Contains(checked.out, "b.f90"));
    // The patch below is made for this original text, so the preview must have left it alone.
    EXPECT_EQ(ReadFile(folder / "src/a.f"), kOutOfOrder);

    // The folder has to exist first, since a missing --dest ends with status 2. Writing to it
    // keeps src/a.f in its old state for the patch.
    fs::create_directory(folder.path() / "out");
    const VornelResult renumbered =
        RunVornel({"renumber", "--dest", "out", "src/a.f"}, folder.path().string());
    ASSERT_EQ(renumbered.exit_code, 0) << renumbered.err;
    WriteFile(folder / "check.patch", checked.out);
    // The single quotes keep a path with blanks in one piece for the shell. Output is discarded,
    // so only the exit status tells whether the patch applied.
    const std::string command =
        "cd '" + folder.path().string() + "' && patch -s -p1 < check.patch > /dev/null 2>&1";
    // Skipping returns from the test, so only the comparison with the applied patch is lost; the
    // checks above have already run.
    if (std::system("patch --version > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "patch is not installed";
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(ReadFile(folder / "src/a.f"), ReadFile(folder / "out/a.f"));
    EXPECT_EQ(ReadFile(folder / "src/lib/b.f90"), kInOrder);
}

// The preview keeps the renumbered texts and its log in memory: a TMPDIR
// that is missing or not a folder changes nothing, and the log that --log
// receives is the one the renumbering itself writes.
TEST_F(CheckTest, PreviewNeedsNoTemporaryFolder) {
    WriteFile(folder / "src/c.f", kDuplicate);
    fs::create_directory(folder.path() / "out");
    const std::vector<std::string> files = {"src/a.f", "src/lib/b.f90", "src/c.f"};
    std::vector<std::string> run = {"renumber", "--dest", "out"};
    run.insert(run.end(), files.begin(), files.end());
    // This real run supplies the expected log. It ends with 3 because of c.f, and that refusal is
    // what puts an entry in the log; without one the comparison below would prove little.
    ASSERT_EQ(RunVornel(run, folder.path().string()).exit_code, 3);
    const std::string renumbering_log = ReadFile(folder / "out/$_ERROR_$.log");
    ASSERT_TRUE(Contains(renumbering_log, "Duplicate")) << renumbering_log;
    // The first path does not exist and the second is an ordinary file, so neither can hold
    // temporary files. Two paths, two modes and two job counts make eight runs.
    for (const std::string& temporary : {folder / "missing", folder / "src/a.f"}) {
        for (const char* mode : {"--check", "--diff"}) {
            for (const char* jobs : {"1", "3"}) {
                SCOPED_TRACE(std::string(mode) + " --jobs " + jobs + " with TMPDIR=" + temporary);
                // Same files, order and destination as the real run, so that the logs can be
                // compared byte for byte, also when three jobs share the work.
                std::vector<std::string> preview = {"renumber", mode,          "--jobs", jobs,
                                                    "--log",    "preview.log", "--dest", "out"};
                preview.insert(preview.end(), files.begin(), files.end());
                const VornelResult result = RunVornelWithInput(preview, folder.path().string(), "",
                                                               {"TMPDIR=" + temporary});
                EXPECT_EQ(result.exit_code, 3) << result.err;
                EXPECT_TRUE(Contains(result.err, "Error: <<c.f>>\nAbort due to Duplicate"))
                    << result.err;
                // --diff is given without --check here and is a preview all the same; it reports
                // the change as a patch on standard output.
                if (std::string(mode) == "--diff")
                    EXPECT_TRUE(Contains(result.out, "--- a/src/a.f\n+++ b/src/a.f\n"))
                        << result.out;
                else
                    EXPECT_TRUE(Contains(result.err, "would renumber src/a.f\n")) << result.err;
                // All eight runs use the same preview.log, so equality from the second run on also
                // requires that a run replaces the old log and does not append to it.
                EXPECT_EQ(ReadFile(folder / "preview.log"), renumbering_log);
                EXPECT_EQ(ReadFile(folder / "src/a.f"), kOutOfOrder);
            }
        }
    }
}

} // namespace
} // namespace vornel::cli::test
