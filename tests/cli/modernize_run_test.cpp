// `vornel modernize` as a user runs it: in place with the old text kept and
// the result proven by the compiler, into --dest, as a preview, as a check,
// as a filter and with the JSON report.
#include "support/fortran_compiler.h"
#include "tests/cli/piped_run.h"
#include "tests/cli/temp_folder.h"
#include "tests/cli/vornel_process.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace vornel::cli::test {
namespace {

namespace fs = std::filesystem;

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Two nested loops end on the one label 10. Converting them gives the counts the tests look for: 2
// loops converted, 1 shared termination undone, 1 label removed.
const std::string kShared = "      PROGRAM A\n"
                            "      INTEGER I, J, K\n"
                            "      K = 0\n"
                            "      DO 10 I = 1, 3\n"
                            "      DO 10 J = 1, 2\n"
                            "      K = K + I*J\n"
                            "   10 CONTINUE\n"
                            "      PRINT *, K\n"
                            "      END\n";
// The single CONTINUE becomes two END DO lines, one for each loop. The indentation and the other
// lines stay byte for byte, as the tests compare the whole text.
const std::string kSharedModernized = "      PROGRAM A\n"
                                      "      INTEGER I, J, K\n"
                                      "      K = 0\n"
                                      "      DO I = 1, 3\n"
                                      "      DO J = 1, 2\n"
                                      "      K = K + I*J\n"
                                      "      END DO\n"
                                      "      END DO\n"
                                      "      PRINT *, K\n"
                                      "      END\n";
// The terminal is jumped to from the outer loop's body: both loops stay.
const std::string kOuterJump = "      PROGRAM C\n"
                               "      INTEGER I, J, K\n"
                               "      K = 0\n"
                               "      DO 10 I = 1, 3\n"
                               "      IF (I .EQ. 2) GO TO 10\n"
                               "      DO 10 J = 1, 2\n"
                               "      K = K + J\n"
                               "   10 CONTINUE\n"
                               "      END\n";
// Its loop already ends with END DO and no label, so modernizing must give back the same text.
const std::string kModern = "program b\n  integer :: i\n  do i = 1, 2\n  end do\nend program b\n";

// GoogleTest builds a new fixture for each test, so a test may rewrite the sources in place
// without affecting the next. Within one test the runs share the folder, and their order matters.
class ModernizeRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(folder.path() / "src");
        WriteFile(folder / "src/a.f", kShared);
        WriteFile(folder / "src/b.f90", kModern);
        WriteFile(folder / "src/c.f", kOuterJump);
    }
    TempFolder folder;
};

TEST_F(ModernizeRunTest, InPlaceKeepsTheOldTextProvesTheResultAndLogsEachFile) {
    // This run has no --no-verify and expects the log to report a comparison by the compiler, so
    // it cannot pass without one.
    if (test_support::gfortran_path().empty()) {
        GTEST_SKIP() << "gfortran is not installed";
    }
    const VornelResult run = RunVornel({"modernize", "src/a.f", "src/c.f"}, folder.path());
    // Loops left as they are do not count as a failure: c.f keeps both of its loops and the status
    // is still 0.
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(ReadFile(folder / "src/a.f"), kSharedModernized);
    EXPECT_EQ(ReadFile(folder / "src/a.old"), kShared);
    EXPECT_EQ(ReadFile(folder / "src/c.f"), kOuterJump);
    // A file whose text does not change gets no .old copy; a.f, which did change, has one.
    EXPECT_FALSE(fs::exists(folder / "src/c.old"));
    EXPECT_TRUE(Contains(run.err, "src/c.f:4:7: DO 10 left as it is: a jump from an outer "
                                  "loop's body to the shared terminal statement (line 5)"))
        << run.err;
    const std::string log = ReadFile(folder / "$_ERROR_$.log");
    EXPECT_TRUE(Contains(log, " Modernize: src/a.f\n   Loops converted: 2, shared terminations "
                              "undone: 1, labels removed: 1, loops left: 0\n"))
        << log;
    EXPECT_TRUE(Contains(log, "The modernized file compiles to the same program")) << log;
    // Both loops of c.f share the label, so the jump that holds back the outer one leaves the
    // inner one too, and the count is 2.
    EXPECT_TRUE(Contains(log, "loops left: 2\n   Line 4: DO 10 left as it is")) << log;

    // Modernizing the result again changes nothing.
    const VornelResult again = RunVornel({"modernize", "--check", "src/a.f"}, folder.path());
    // With --check, status 0 means that there is nothing to modernize; the unconverted a.f gives 1
    // in the tests below.
    EXPECT_EQ(again.exit_code, 0) << again.err;
}

TEST_F(ModernizeRunTest, AResultTheCompilerDoesNotProveIsNotWritten) {
    // A compiler whose tree dump is the text it compiles: every change differs.
    const std::string compiler = folder / "fake-fc";
    // The first loop leaves the last argument, the source, in "last"; the second takes the folder
    // that follows -J. The source is then copied there under the name of a tree dump. Old and new
    // text differ, so their dumps differ too.
    WriteFile(compiler, "#!/bin/sh\nfor a; do last=$a; done\n"
                        "while [ $# -gt 0 ]; do [ \"$1\" = -J ] && out=$2; shift; done\n"
                        "cat \"$last\" > \"$out/unit.f.005t.original\"\n");
    // The script must be executable, or the run would fail to start it instead of comparing its
    // dumps.
    fs::permissions(compiler, fs::perms::owner_all);
    const VornelResult run =
        RunVornel({"modernize", "--yes", "--compiler", compiler, "src/a.f"}, folder.path());
    EXPECT_EQ(run.exit_code, 3); // a file not processed
    EXPECT_TRUE(Contains(run.err, "Verification failed")) << run.err;
    // A failed proof must leave the folder as it was: the source keeps its text and no .old copy
    // appears.
    EXPECT_EQ(ReadFile(folder / "src/a.f"), kShared);
    EXPECT_FALSE(fs::exists(folder / "src/a.old"));
}

TEST_F(ModernizeRunTest, PreviewCheckFilterDestinationAndReport) {
    const VornelResult diff = RunVornel({"modernize", "--diff", "src/a.f"}, folder.path());
    // A preview that shows changes still ends with 0, whereas --check reports the same changes
    // with 1.
    EXPECT_EQ(diff.exit_code, 0) << diff.err;
    EXPECT_TRUE(Contains(diff.out, "--- a/src/a.f\n+++ b/src/a.f\n")) << diff.out;
    EXPECT_TRUE(Contains(diff.out, "-   10 CONTINUE\n+      END DO\n+      END DO\n")) << diff.out;

    const VornelResult check = RunVornel({"modernize", "--check", "-r", "src"}, folder.path());
    EXPECT_EQ(check.exit_code, 1);
    EXPECT_TRUE(Contains(check.err, "would modernize src/a.f\n")) << check.err;
    EXPECT_FALSE(Contains(check.err, "would modernize src/b.f90")) << check.err;
    EXPECT_EQ(ReadFile(folder / "src/a.f"), kShared);
    // Only the preview and the check have run so far in this folder, so this shows that neither
    // leaves a log. It must stay ahead of the runs that write.
    EXPECT_FALSE(fs::exists(folder / "$_ERROR_$.log"));

    const VornelResult off =
        RunVornel({"modernize", "--check", "--no-do-loops", "src/a.f"}, folder.path());
    // The same file gave status 1 under --check above; with the loop conversion switched off
    // nothing remains to change.
    EXPECT_EQ(off.exit_code, 0) << off.err;

    const VornelResult filter = RunVornelWithInput(
        {"modernize", "--no-verify", "--stdin-name", "a.f", "-"}, folder.path(), kShared);
    EXPECT_EQ(filter.exit_code, 0) << filter.err;
    // The exact comparison also shows that no message is mixed into the text on standard output.
    EXPECT_EQ(filter.out, kSharedModernized);

    // --renumber numbers what is left of the labels, in the same run.
    const VornelResult renumbered = RunVornelWithInput(
        {"modernize", "--no-verify", "--renumber", "--start", "500", "--stdin-name", "c.f", "-"},
        folder.path(), kOuterJump);
    EXPECT_EQ(renumbered.exit_code, 0) << renumbered.err;
    // Both loops of this text are left, so label 10 survives the modernizing and becomes 500 in
    // the DO statements and in the jump alike.
    EXPECT_TRUE(Contains(renumbered.out, "      DO 500 I = 1, 3\n      IF (I .EQ. 2) GO TO 500\n"))
        << renumbered.out;
    // A --start without --renumber has nothing to act on and is refused as a usage error, status
    // 2.
    EXPECT_EQ(RunVornel({"modernize", "--start", "500", "src/a.f"}, folder.path()).exit_code, 2);
    // Two units of one label: renumbered each on its own.
    const VornelResult per_unit = RunVornelWithInput(
        {"modernize", "--no-verify", "--renumber", "--per-unit", "--stdin-name", "two.f", "-"},
        folder.path(),
        "      SUBROUTINE A\n   10 GO TO 10\n      END\n      SUBROUTINE B\n   10 GO TO 10\n"
        "      END\n");
    EXPECT_EQ(per_unit.exit_code, 0) << per_unit.err;
    // Each unit begins again at 100, the first label when no --start is given. The longer number
    // grows to the left, so the statement stays in column 7.
    EXPECT_EQ(per_unit.out, "      SUBROUTINE A\n  100 GO TO 100\n      END\n      SUBROUTINE B\n"
                            "  100 GO TO 100\n      END\n");
    fs::create_directory(folder.path() / "numbered");
    EXPECT_EQ(RunVornel({"modernize", "--no-verify", "--renumber", "--dest", "numbered", "src/c.f"},
                        folder.path())
                  .exit_code,
              0);
    const std::string numbered_log = ReadFile(folder / "numbered/$_ERROR_$.log");
    EXPECT_TRUE(Contains(numbered_log, "Renumbering src/c.f ===")) << numbered_log;
    // The log in the destination lists the old label beside the new one: 10 became 100.
    EXPECT_TRUE(Contains(numbered_log, "           10       100\n")) << numbered_log;

    fs::create_directory(folder.path() / "out");
    const VornelResult dest = RunVornel(
        {"modernize", "--no-verify", "--dest", "out", "--report-json", "report.json", "-r", "src"},
        folder.path());
    EXPECT_EQ(dest.exit_code, 0) << dest.err;
    // The files found below src land directly in out, without the src folder. The unchanged b.f90
    // is written there as well, so the destination is complete.
    EXPECT_EQ(ReadFile(folder / "out/a.f"), kSharedModernized);
    EXPECT_EQ(ReadFile(folder / "out/b.f90"), kModern);
    EXPECT_EQ(ReadFile(folder / "src/a.f"), kShared);
    // The first src/a.f is the value of --report-json and the second is the source. A report that
    // would replace a source is refused with status 2.
    EXPECT_EQ(
        RunVornel({"modernize", "--report-json", "src/a.f", "src/a.f"}, folder.path()).exit_code,
        2);
    const std::string report = ReadFile(folder / "report.json");
    EXPECT_TRUE(Contains(report, "\"command\": \"modernize\"")) << report;
    EXPECT_TRUE(Contains(report, "\"loops_converted\": 2,\n      \"shared_terminations_undone\": "
                                 "1,\n      \"labels_removed\": 1"))
        << report;
    // In the report "line" is the DO that was left and "other_line" the jump that prevents its
    // conversion.
    EXPECT_TRUE(Contains(report, "{\"line\": 4, \"label\": 10, \"reason\": \"a jump from an "
                                 "outer loop's body to the shared terminal statement\", "
                                 "\"other_line\": 5}"))
        << report;
}

// The console's conventions hold for modernize: -q keeps only errors and
// warnings, --log copies the run's log (for a preview too), --check exits 1
// and 3 outweighs it.
TEST_F(ModernizeRunTest, QuietLogAndExitStatuses) {
    const VornelResult quiet =
        RunVornel({"modernize", "--check", "-q", "--log", "check.log", "src/a.f", "src/b.f90"},
                  folder.path());
    EXPECT_EQ(quiet.exit_code, 1);
    // Even the "would modernize" line is silenced by -q, so the status 1 is what tells a script
    // that a.f needs work.
    EXPECT_EQ(quiet.err, "");
    const std::string check_log = ReadFile(folder / "check.log");
    EXPECT_TRUE(Contains(check_log, " Modernize: src/a.f\n   Loops converted: 2, shared "
                                    "terminations undone: 1, labels removed: 1, loops left: 0\n"))
        << check_log;
    EXPECT_TRUE(Contains(check_log, " Modernize: src/b.f90\n")) << check_log;

    const VornelResult missing =
        RunVornel({"modernize", "--check", "src/a.f", "src/missing.f"}, folder.path());
    // Here a.f alone would give 1 and the missing file gives 3; the higher status is the one
    // reported.
    EXPECT_EQ(missing.exit_code, 3) << missing.err;

    const VornelResult written = RunVornel(
        {"modernize", "--no-verify", "--yes", "--log", "run.log", "src/a.f"}, folder.path());
    EXPECT_EQ(written.exit_code, 0) << written.err;
    EXPECT_EQ(ReadFile(folder / "src/a.f"), kSharedModernized);
    EXPECT_TRUE(Contains(ReadFile(folder / "run.log"), " Modernize: src/a.f\n"));
    // The log may not take the name of a source either: src/c.f is both here, and the run ends
    // with status 2.
    EXPECT_EQ(RunVornel({"modernize", "--log", "src/c.f", "src/c.f"}, folder.path()).exit_code, 2);
}

// --renumber reads the files the source includes where renumber reads them,
// beside the source: a label an included file names refuses the
// renumbering, and the source is kept.
TEST_F(ModernizeRunTest, RenumberingLooksForIncludedFilesBesideTheSource) {
    // The jump to label 10 is in this file and the label is in i.f. Renumbering i.f alone would
    // leave the jump without its target.
    WriteFile(folder / "src/jump.inc", "      GO TO 10\n");
    const std::string including = "      PROGRAM I\n      INCLUDE 'jump.inc'\n   10 CONTINUE\n"
                                  "      END\n";
    WriteFile(folder / "src/i.f", including);
    fs::create_directory(folder.path() / "out");
    const VornelResult result = RunVornel(
        {"modernize", "--no-verify", "--renumber", "--dest", "out", "src/i.f"}, folder.path());
    EXPECT_EQ(result.exit_code, 3) << result.err;
    EXPECT_TRUE(Contains(result.err, "could not be renumbered")) << result.err;
    const std::string log = ReadFile(folder / "out/$_ERROR_$.log");
    EXPECT_TRUE(Contains(log, "Renumbering src/i.f ===")) << log;
    EXPECT_TRUE(Contains(log, "jump.inc")) << log;
    // The include was opened and not merely missed: jump.inc is in src, while the run starts in
    // the folder above and writes to out.
    EXPECT_FALSE(Contains(log, "not found")) << log;
    EXPECT_FALSE(fs::exists(folder / "out/i.f"));
    EXPECT_EQ(ReadFile(folder / "src/i.f"), including);
}

// Without --verify the filter needs no folder for temporary files: it works
// with TMPDIR missing or no folder alike.  The text goes by the name --stdin-name
// gives it, in the log too, and a renumbering after it finds the files it
// includes beside that name, as for the file itself.
TEST_F(ModernizeRunTest, FilterWithoutVerifyNeedsNoTemporaryFolder) {
    const struct {
        const char* name;
        std::string tmpdir;
    } cases[] = {
        {"TMPDIR missing", "TMPDIR=" + (folder.path() / "missing").string()},
        {"TMPDIR a file, not a folder", "TMPDIR=" + (folder.path() / "src/a.f").string()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // With "--log -" the log goes to standard error, which leaves standard output to the
        // modernized text.
        const VornelResult filter = RunVornelWithInput(
            {"modernize", "--no-verify", "--log", "-", "--stdin-name", "a.f", "-"}, folder.path(),
            kShared, {c.tmpdir});
        EXPECT_EQ(filter.exit_code, 0) << filter.err;
        EXPECT_EQ(filter.out, kSharedModernized);
        EXPECT_TRUE(Contains(filter.err, " Modernize: a.f\n   Loops converted: 2,")) << filter.err;

        const VornelResult unnamed = RunVornelWithInput(
            {"modernize", "--no-verify", "--log", "-", "-"}, folder.path(), kShared, {c.tmpdir});
        EXPECT_EQ(unnamed.exit_code, 0) << unnamed.err;
        EXPECT_EQ(unnamed.out, kSharedModernized);
        // Without --stdin-name the log calls the text "stdin"; the modernized text is the same.
        EXPECT_TRUE(Contains(unnamed.err, " Modernize: stdin\n")) << unnamed.err;
    }

    WriteFile(folder / "src/jump.inc", "      GO TO 10\n");
    const std::string including = "      PROGRAM I\n      INCLUDE 'jump.inc'\n   10 CONTINUE\n"
                                  "      END\n";
    // No src/i.f exists in this test. The name alone leads to the src folder, where jump.inc and
    // its jump to label 10 are found.
    const VornelResult refused = RunVornelWithInput(
        {"modernize", "--no-verify", "--renumber", "--log", "-", "--stdin-name", "src/i.f", "-"},
        folder.path(), including);
    EXPECT_EQ(refused.exit_code, 3) << refused.err;
    // A refused renumbering gives no text at all, so a caller does not receive one that is
    // modernized but not renumbered.
    EXPECT_EQ(refused.out, "");
    EXPECT_TRUE(Contains(refused.err, "could not be renumbered")) << refused.err;
}

} // namespace
} // namespace vornel::cli::test
