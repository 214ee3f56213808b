// Runs the built vornel binary on temporary files and checks what it prints,
// its exit status and every file it leaves.
#include "platform/version.h"
#include "tests/cli/temp_folder.h"
#include "tests/cli/vornel_process.h"
#include "verify/verify_renumbering.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <regex>
#include <thread>

namespace vornel::cli::test {
namespace {

namespace fs = std::filesystem;

// Both labels are defined and referenced, so a wrong renumbering shows in two places: 10 through
// GO TO and 20 through the second item of WRITE (6, 20). The 6 there is a unit number and has to
// stay. With start 100 and increment 10 the labels become 100 and 110.
const std::string kFixedProgram = "      PROGRAM DEMO\n"
                                  "      INTEGER I\n"
                                  "      I = 0\n"
                                  "   10 I = I + 1\n"
                                  "      IF (I .LT. 3) GO TO 10\n"
                                  "      WRITE (6, 20) I\n"
                                  "   20 FORMAT (I5)\n"
                                  "      END\n";

// Two units that follow each other without a gap, so that the pieces written by split can be
// joined again and compared with this text byte for byte.
const std::string kTwoUnits = "subroutine greet\n"
                              "  print *, 'hello'\n"
                              "end subroutine greet\n"
                              "program main_prog\n"
                              "  call greet\n"
                              "end program main_prog\n";

// Plain substring search, with no pattern characters. An empty part is found in every text, so an
// empty expectation would check nothing.
bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST(VornelEndToEnd, HelpAndVersionOnStdout) {
    TempFolder folder;
    // Each expected string only has to occur somewhere in the output. The help cases list option
    // names rather than sentences, so the help text can be reworded without breaking them, but
    // dropping an option from it fails.
    const struct {
        std::vector<std::string> arguments;
        std::vector<std::string> expected;
    } cases[] = {
        {{"--version"}, {"Vornel Version " + std::string(kVornelVersion) + "\n"}},
        {{"--help"}, {"renumber", "split", "--version"}},
        {{"renumber", "--help"},
         {"--start", "--increment", "--form", "--debug-lines", "--columns-73-80", "--dest",
          "--max-labels", "--yes", "FILE"}},
        {{"split", "--help"}, {"--form", "--dest", "--yes", "FILE"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.back());
        const VornelResult result = RunVornel(c.arguments, folder.path().string());
        EXPECT_EQ(result.exit_code, 0);
        // Requested help and version text belongs to stdout alone; errors and run summaries are
        // expected on stderr in the tests below.
        EXPECT_EQ(result.err, "");
        for (const std::string& part : c.expected) {
            EXPECT_TRUE(Contains(result.out, part)) << part << " missing in\n" << result.out;
        }
    }
}

// Every status, with the message that explains it; the source stays as it was.
TEST(VornelEndToEnd, ExitStatusAndMessage) {
    // The statuses checked here are 0 for a clean run, 3 when a source failed and 2 when the
    // command line or the destination is refused before work starts. With 3 the good files are
    // still done: prog.f counts as completed although missing.f cannot be opened.
    const struct {
        const char* name;
        std::vector<std::string> arguments; // "prog.f" is the good source in the run's folder
        int status;
        // Every part must occur in stderr, but their order and any text between them are not
        // checked.
        std::vector<std::string> expected_err;
    } cases[] = {
        {"completed",
         {"renumber", "--dest", "out", "prog.f"},
         0,
         {"Vornel: 1 Files Completed ! (Error on 0 files)\n"}},
        {"missing file",
         {"renumber", "--dest", "out", "prog.f", "missing.f"},
         3,
         {"Renumber Error: Error: <<missing.f>>\nSource file cannot be opened.\n-> OK\n",
          "Vornel: 1 Files Completed ! (Error on 1 files)\n"}},
        {"start out of range",
         {"renumber", "--start", "0", "prog.f"},
         2,
         {"vornel: --start: '0' is not a whole number from 1 to 90000\n"}},
        {"increment not a number",
         {"renumber", "--increment", "ten", "prog.f"},
         2,
         {"vornel: --increment: 'ten' is not a whole number from 1 to 9000\n"}},
        {"increment out of range",
         {"renumber", "--increment", "9001", "prog.f"},
         2,
         {"vornel: --increment: '9001' is not a whole number from 1 to 9000\n"}},
        {"missing destination",
         {"renumber", "--dest", "nowhere", "prog.f"},
         2,
         {"Renumber Error: Destination Folder (nowhere/) does not exist !\n"}},
        {"split, missing destination",
         {"split", "--dest", "nowhere", "prog.f"},
         2,
         {"Split Error: Destination Folder (nowhere/) does not exist !\n",
          "Vornel: 0 Files Completed ! (Error on 0 files)\n"}},
        {"unknown option", {"renumber", "--colour", "prog.f"}, 2, {"--colour"}},
        {"no file", {"split"}, 2, {"FILE"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        WriteFile(folder / "prog.f", kFixedProgram);
        // Created for every case, even those that do not name it, because fs::is_empty below
        // throws for a path that does not exist.
        fs::create_directory(folder.path() / "out");
        const VornelResult result = RunVornel(c.arguments, folder.path().string());
        EXPECT_EQ(result.exit_code, c.status) << result.err;
        // Even the summary of a successful run goes to stderr, so stdout has to stay empty for all
        // statuses.
        EXPECT_EQ(result.out, "");
        for (const std::string& part : c.expected_err) {
            EXPECT_TRUE(Contains(result.err, part)) << part << " missing in\n" << result.err;
        }
        EXPECT_EQ(ReadFile(folder / "prog.f"), kFixedProgram);
        // The cases that do renumber prog.f write to out, so no backup may appear beside the
        // source in any of them.
        EXPECT_FALSE(fs::exists(folder / "prog.old"));
        // Only status 2 promises an empty destination. The runs that end with 0 or 3 have
        // renumbered prog.f into out.
        if (c.status == 2) {
            EXPECT_TRUE(fs::is_empty(folder.path() / "out")) << "no file may be touched";
        }
    }
}

// In place: each source moves to base name + ".old", the renumbered text takes
// its name, whatever characters the name holds; the log lies in the current
// directory.  The renumbered program compiles to the same program.
TEST(VornelEndToEnd, RenumbersInPlace) {
    TempFolder folder;
    // A leading dash, a space and non-ASCII UTF-8 bytes. A \x escape takes in every hex digit that
    // follows it, so a letter from a to f placed straight after \xA9 would change the byte; the t
    // and the dot used here end it.
    const std::vector<std::string> names = {"-dash.f", "my prog.f", "\xC3\xA9t\xC3\xA9.f"};
    // The closing "--" ends the options. Without it "-dash.f" would be read as an option instead
    // of a file name.
    std::vector<std::string> arguments = {"renumber", "--start", "100", "--increment", "10", "--"};
    for (const std::string& name : names) {
        WriteFile(folder / name, kFixedProgram);
        arguments.push_back(name);
    }
    const VornelResult result = RunVornel(arguments, folder.path().string());
    // Fatal on purpose: the checks below read files that exist only after a successful run.
    ASSERT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_TRUE(Contains(result.err, "Vornel: 3 Files Completed ! (Error on 0 files)\n"));
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        // Cuts the two characters of ".f", so "my prog.f" gives "my prog" and the backup is "my
        // prog.old". A name with a longer extension would need another length.
        const std::string stem = name.substr(0, name.size() - 2);
        const std::string renumbered = ReadFile(folder / name);
        EXPECT_EQ(ReadFile(folder / (stem + ".old")), kFixedProgram);
        // The first label takes the start number, 10 to 100, and the second adds one increment, 20
        // to 110. Both are checked at the places that refer to them, where a missed reference
        // would still show the old number.
        EXPECT_TRUE(Contains(renumbered, "GO TO 100")) << renumbered;
        EXPECT_TRUE(Contains(renumbered, "(6, 110)")) << renumbered;
        // The ".f$$" name may exist only while a file is being worked on; one that remains means
        // that the swap was not finished.
        EXPECT_FALSE(fs::exists(folder / (stem + ".f$$")));
    }
    const std::string log = ReadFile(folder / "$_ERROR_$.log");
    EXPECT_TRUE(Contains(log, "*** Successfully Completed ***")) << log;

    // The compiler takes the form from the extension: compare with a copy named as the source.
    fs::create_directory(folder.path() / "original");
    // The source under this name now holds the renumbered text, so the original is written anew
    // into a subfolder where it can keep the same file name.
    WriteFile(folder / ("original/" + names[1]), kFixedProgram);
    const verify::VerifyReport report =
        verify::verify_renumbering(folder / ("original/" + names[1]), folder / names[1], FIXED_FORM,
                                   true, verify::VerifyOptions{});
    // Skipping here drops only the comparison by compiler. The text checks above have already run,
    // and a failure they recorded still fails the test.
    if (report.result == verify::VerifyResult::no_compiler) {
        GTEST_SKIP() << "no Fortran compiler: " << report.summary;
    }
    EXPECT_EQ(report.result, verify::VerifyResult::equal) << report.summary;
}

TEST(VornelEndToEnd, RenumbersIntoTheDestination) {
    TempFolder folder;
    WriteFile(folder / "prog.for", kFixedProgram);
    fs::create_directory(folder.path() / "out");
    // Source and destination are given as full paths here, while other tests use names relative to
    // the run's folder.
    const VornelResult result =
        RunVornel({"renumber", "--start", "1000", "--dest", folder / "out", folder / "prog.for"},
                  folder.path().string());
    ASSERT_EQ(result.exit_code, 0) << result.err;
    // With a destination the source is only read: it keeps its text and no ".old" backup is made.
    EXPECT_EQ(ReadFile(folder / "prog.for"), kFixedProgram);
    EXPECT_FALSE(fs::exists(folder / "prog.old"));
    EXPECT_TRUE(Contains(ReadFile(folder / "out/prog.for"), "GO TO 1000"));
    // The log goes with the output into the destination, unlike the in-place run, whose log is in
    // the current directory.
    EXPECT_TRUE(fs::exists(folder / "out/$_ERROR_$.log"));
}

// Two subroutines that both define label 10: refused with a hint at
// --per-unit, renumbered with it, each from the start number.
TEST(VornelEndToEnd, PerUnitRenumbersUnitsThatReuseLabels) {
    const std::string reused = "      SUBROUTINE A\n      GO TO 10\n   10 CONTINUE\n      END\n"
                               "      SUBROUTINE B\n   10 CONTINUE\n      END\n";
    TempFolder folder;
    WriteFile(folder / "reused.f", reused);
    fs::create_directory(folder.path() / "out");
    const VornelResult refused =
        RunVornel({"renumber", "--dest", "out", "reused.f"}, folder.path().string());
    EXPECT_EQ(refused.exit_code, 3);
    EXPECT_TRUE(Contains(refused.err, "Renumber Error: Error: <<reused.f>>\nAbort due to "
                                      "Duplicate Definition of Statement Label in Source "
                                      "Program.\nEach program unit can be renumbered on its "
                                      "own with --per-unit.\n-> OK\n"))
        << refused.err;
    // The refused file may not leave a partial result in the destination, and the next run writes
    // to that same name.
    EXPECT_FALSE(fs::exists(folder / "out/reused.f"));

    const VornelResult renumbered =
        RunVornel({"renumber", "--per-unit", "--start", "1000", "--dest", "out", "reused.f"},
                  folder.path().string());
    ASSERT_EQ(renumbered.exit_code, 0) << renumbered.err;
    // Compared as a whole to prove that B starts again at 1000 instead of going on from A. The
    // label keeps its right edge in column 5: "   10" becomes " 1000", so the statements do not
    // move.
    EXPECT_EQ(ReadFile(folder / "out/reused.f"),
              "      SUBROUTINE A\n      GO TO 1000\n 1000 CONTINUE\n      END\n"
              "      SUBROUTINE B\n 1000 CONTINUE\n      END\n");
    EXPECT_TRUE(Contains(ReadFile(folder / "out/$_ERROR_$.log"),
                         "--- SUBROUTINE B at Source Line (    5) ---\n"));
    EXPECT_EQ(ReadFile(folder / "reused.f"), reused);
}

TEST(VornelEndToEnd, SplitsIntoTheUnitFolder) {
    // The same source is split twice, each time in a new folder, so output of the first pass
    // cannot satisfy the checks of the second.
    for (const bool with_destination : {false, true}) {
        SCOPED_TRACE(with_destination ? "--dest" : "beside the source");
        TempFolder folder;
        WriteFile(folder / "units.f90", kTwoUnits);
        fs::create_directory(folder.path() / "out");
        std::vector<std::string> arguments = {"split", folder / "units.f90"};
        if (with_destination) {
            // Inserted directly after "split", which puts the option before the file: split --dest
            // <folder>/out <folder>/units.f90.
            arguments.insert(arguments.begin() + 1, {"--dest", folder / "out"});
        }
        const VornelResult result = RunVornel(arguments, folder.path().string());
        ASSERT_EQ(result.exit_code, 0) << result.err;
        EXPECT_TRUE(Contains(result.err, "Vornel: 1 Files Completed ! (Error on 0 files)\n"));
        // The unit folder is named after the source without its extension, so units.f90 gives
        // "units", either beside the source or inside the destination.
        const fs::path units = folder.path() / (with_destination ? "out/units" : "units");
        // Each unit's file is named after the unit. Joined in source order they must give the
        // source text again, which shows that no line was lost, doubled or put into the wrong
        // file.
        EXPECT_EQ(ReadFile((units / "greet.f90").string()) +
                      ReadFile((units / "main_prog.f90").string()),
                  "subroutine greet\n  print *, 'hello'\nend subroutine greet\n"
                  "program main_prog\n  call greet\nend program main_prog\n");
        EXPECT_TRUE(fs::exists(units / "units.log"));
        EXPECT_EQ(ReadFile(folder / "units.f90"), kTwoUnits);
    }
}

// Bad input gives its message and status, and loses nothing: the source stays
// as it was, and a file that is renumbered comes back whole.
TEST(VornelEndToEnd, BadInputLosesNothing) {
    std::string binary;
    // Bytes from 0x80 to 0xFF only, so no ASCII digit or keyword can look like a label. As 37 is
    // odd, any 128 steps in a row reach all 128 values: i = 0 gives 0x80, i = 1 gives 0xA5, i = 4
    // gives 0x94. A line break follows every 61 bytes; the last 9 bytes get theirs after the loop.
    for (int i = 0; i < 4096; ++i) {
        binary += static_cast<char>(0x80 + (i * 37) % 128);
        if (i % 61 == 60) {
            binary += '\n';
        }
    }
    binary += '\n';
    std::string many_labels;
    // Six labels against the --max-labels 5 passed below, one more than allowed. Three blanks, the
    // digit and two blanks put CONTINUE in column 7, where fixed-form statements begin.
    for (int label = 1; label <= 6; ++label) {
        many_labels += "   " + std::to_string(label) + "  CONTINUE\n";
    }
    many_labels += "      END\n";
    const struct {
        const char* name;
        const char* file;
        // A std::string rather than a C string because of the NUL case: its text is built with an
        // explicit length of 21, and without that length it would end after "x = 1".
        std::string content; // empty with directory: a folder of that name
        bool directory;
        int status;
        std::string expected_err;
        bool renumbered_whole; // the renumbered file equals the source
    } cases[] = {
        {"missing file", "missing.f90", "", false, 3,
         "Renumber Error: Error: <<missing.f90>>\nSource file cannot be opened.\n", false},
        {"directory as file", "folder.f90", "", true, 3,
         "Renumber Error: Error: <<folder.f90>>\nSource file cannot be opened.\n", false},
        {"empty file", "empty.f90", "", false, 0, "1 Files Completed ! (Error on 0 files)", true},
        {"binary file", "binary.f90", binary, false, 0, "1 Files Completed ! (Error on 0 files)",
         true},
        {"NUL bytes", "nul.f90", std::string("x = 1\0 ! a\0b\ny = 2\n\0\n", 21), false, 0,
         "1 Files Completed ! (Error on 0 files)", true},
        {"a line of a megabyte", "long.f90", "x = 1 ! " + std::string(1 << 20, 'a') + "\nend\n",
         false, 0, "1 Files Completed ! (Error on 0 files)", true},
        {"more labels than --max-labels", "many.f", many_labels, false, 3,
         "Renumber Error: Error: <<many.f>>\nAbort due to excess of Statement Labels over Max. "
         "Allowable Number (5).\n",
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const std::string path = folder / c.file;
        // Cuts at the last dot of the whole path, which is the extension's dot as long as every
        // file in the table has one.
        const std::string stem = path.substr(0, path.rfind('.'));
        // The folder gets a file inside so that the test can see that a folder passed as a source
        // keeps its content.
        if (c.directory) {
            fs::create_directory(path);
            WriteFile(path + "/inside.f", kFixedProgram);
        } else if (std::string(c.name) != "missing file") {
            WriteFile(path, c.content);
        }
        // The limit of 5 applies to all cases, but only many.f has enough labels to exceed it. The
        // full path is passed, while the expected messages show just the file name.
        const VornelResult result =
            RunVornel({"renumber", "--max-labels", "5", path}, folder.path().string());
        EXPECT_EQ(result.exit_code, c.status) << result.err;
        EXPECT_TRUE(Contains(result.err, c.expected_err)) << result.err;
        if (c.renumbered_whole) {
            // A text that renumbering leaves as it was is not touched at all.
            EXPECT_FALSE(fs::exists(stem + ".old"));
            EXPECT_FALSE(fs::exists(stem + ".f$$"));
            // A plain comparison instead of EXPECT_EQ, so that a failure does not print a megabyte
            // line or binary bytes.
            EXPECT_TRUE(ReadFile(path) == c.content) << "renumbered file differs from its source";
        } else {
            EXPECT_FALSE(fs::exists(stem + ".old"));
            EXPECT_FALSE(fs::exists(stem + ".f$$"));
        }
        if (c.directory) {
            EXPECT_EQ(ReadFile(path + "/inside.f"), kFixedProgram);
        } else if (!c.renumbered_whole && std::string(c.name) != "missing file") {
            EXPECT_EQ(ReadFile(path), c.content);
        }
    }
}

TEST(VornelEndToEnd, SplitOfBadInputLosesNothing) {
    const struct {
        const char* name;
        const char* file;
        bool directory;
    } cases[] = {{"missing file", "missing.f90", false}, {"directory as file", "folder.f90", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const std::string path = folder / c.file;
        if (c.directory) {
            fs::create_directory(path);
            WriteFile(path + "/inside.f", kFixedProgram);
        }
        // No destination is given, so any output would go beside the path. The message is expected
        // with the bare file name although the full path is passed.
        const VornelResult result = RunVornel({"split", path}, folder.path().string());
        EXPECT_EQ(result.exit_code, 3) << result.err;
        EXPECT_TRUE(Contains(result.err, std::string("Split Error: Error: ") + c.file +
                                             " :\nSource file cannot be opened.\n-> OK\n"))
            << result.err;
        // The failed source counts as an error and not as completed, and the summary is printed
        // all the same.
        EXPECT_TRUE(Contains(result.err, "Vornel: 0 Files Completed ! (Error on 1 files)\n"));
        if (c.directory) {
            EXPECT_EQ(ReadFile(path + "/inside.f"), kFixedProgram);
        }
    }
}

// On a terminal the file in progress is shown and each question waits for
// its answer; Cancel stops the run and leaves the files after it alone.
TEST(VornelEndToEnd, AsksOnATerminal) {
    TempFolder folder;
    WriteFile(folder / "good.f", kFixedProgram);
    WriteFile(folder / "later.f", kFixedProgram);
    // The last argument runs the program on a terminal, which makes it ask instead of taking the
    // first choice itself. The missing file stands between two good ones to show what happens
    // before and after the question.
    VornelProcess process({"renumber", "good.f", "missing.f", "later.f"}, folder.path().string(),
                          true);
    // "maybe" is not one of the choices, so the question has to be put again before "c" can cancel
    // the run.
    EXPECT_TRUE(process.Answer("[O]K / [C]ancel (Enter: OK)? ", "maybe\n"));
    EXPECT_TRUE(process.Answer("[O]K / [C]ancel (Enter: OK)? ", "c\n"));
    const VornelResult result = process.Wait();
    EXPECT_EQ(result.exit_code, 3);
    EXPECT_TRUE(Contains(result.err, "[1/3] good.f\n[2/3] missing.f\nRenumber Error: Error: "
                                     "<<missing.f>>\nSource file cannot be opened.\n"))
        << result.err;
    // later.f is in neither number: good.f was completed, missing.f failed, and the run was
    // cancelled before the third file.
    EXPECT_TRUE(Contains(result.err, "Vornel: 1 Files Completed ! (Error on 1 files)\n"))
        << result.err;
    EXPECT_FALSE(Contains(result.err, "[3/3]"));
    // Cancel does not undo finished work; good.f stays renumbered with its backup beside it.
    EXPECT_TRUE(fs::exists(folder / "good.old"));
    EXPECT_EQ(ReadFile(folder / "later.f"), kFixedProgram);
    EXPECT_FALSE(fs::exists(folder / "later.old"));

    // --yes takes the first choice even on a terminal.
    VornelProcess yes({"renumber", "--yes", "missing.f", "later.f"}, folder.path().string(), true);
    const VornelResult yes_result = yes.Wait();
    EXPECT_TRUE(Contains(yes_result.err, "Source file cannot be opened.\n-> OK\n"))
        << yes_result.err;
    // The first run was shown above to leave no later.old, so this backup can only come from the
    // --yes run, which went on after the error.
    EXPECT_TRUE(fs::exists(folder / "later.old"));
}

// On a terminal, a run that writes nothing never asks, and --no answers up
// front with Cancel: no question waits for an answer in either.
TEST(VornelEndToEnd, NoQuestionWhereNobodyChooses) {
    const struct {
        const char* name;
        std::vector<std::string> arguments;
        const char* answer;
        // Whether the run gets to the file after the failing one: the answer OK goes on to it,
        // Cancel stops before it.
        bool later_reached;
    } cases[] = {
        {"--check", {"renumber", "--check", "missing.f", "later.f"}, "-> OK\n", true},
        {"--diff", {"renumber", "--diff", "missing.f", "later.f"}, "-> OK\n", true},
        {"--no", {"renumber", "--no", "missing.f", "later.f"}, "-> Cancel\n", false},
        {"split --no", {"split", "--no", "missing.f", "later.f"}, "-> Cancel\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        WriteFile(folder / "later.f", kFixedProgram);
        VornelProcess process(c.arguments, folder.path().string(), true);
        const VornelResult result = process.Wait();
        // The failed source decides the status. A check that merely finds something to renumber
        // ends with 1, as the next test shows, but here the error makes it 3.
        EXPECT_EQ(result.exit_code, 3) << result.err;
        // Only the fixed beginning of the prompt is looked for, so any form of the question fails
        // the case.
        EXPECT_FALSE(Contains(result.err, "[O]K / [C]ancel")) << result.err;
        EXPECT_TRUE(Contains(result.err, std::string("Source file cannot be opened.\n") + c.answer))
            << result.err;
        // Compares two truth values, so the progress line must be there when the run goes on and
        // must be absent when it is cancelled.
        EXPECT_EQ(Contains(result.err, "[2/2] later.f"), c.later_reached) << result.err;
        // Holds for all four cases for different reasons: --check and --diff write nothing, and
        // the cancelled runs never get to the file.
        EXPECT_EQ(ReadFile(folder / "later.f"), kFixedProgram);
    }
}

// -q shows errors only; -v names each file also in a pipe.
TEST(VornelEndToEnd, QuietAndVerbose) {
    TempFolder folder;
    WriteFile(folder / "good.f", kFixedProgram);
    fs::create_directory(folder.path() / "out");
    const VornelResult quiet = RunVornel({"renumber", "-q", "--dest", "out", "good.f", "missing.f"},
                                         folder.path().string());
    EXPECT_EQ(quiet.exit_code, 3);
    // An exact comparison, since quiet is about what is absent: no progress line, nothing about
    // good.f and no summary, just the error in its two forms.
    EXPECT_EQ(quiet.err,
              "Renumber Error: Error: <<missing.f>>\nSource file cannot be opened.\n-> OK\n"
              "vornel: missing.f:1:1: error: cannot open the source: No such file or directory\n");
    const VornelResult quiet_check =
        RunVornel({"renumber", "--check", "--quiet", "good.f"}, folder.path().string());
    // Status 1 reports that good.f would change. It still has its old labels because the run
    // before wrote to out, and with --quiet the status is the only sign.
    EXPECT_EQ(quiet_check.exit_code, 1);
    EXPECT_EQ(quiet_check.err, "");

    const VornelResult verbose =
        RunVornel({"split", "-v", "--dest", "out", "good.f"}, folder.path().string());
    EXPECT_EQ(verbose.exit_code, 0) << verbose.err;
    EXPECT_TRUE(Contains(verbose.err, "[1/1] good.f\n")) << verbose.err;
}

// --log takes a copy of the whole renumbering log, in place, into --dest and
// for a check (whose own log is not kept).
TEST(VornelEndToEnd, LogFileForEveryRenumbering) {
    // The check ends with 1 because good.f would be renumbered, yet its log must still be written
    // in full.
    const struct {
        const char* name;
        std::vector<std::string> options;
        int status;
    } cases[] = {
        {"in place", {}, 0},
        {"into --dest", {"--dest", "out"}, 0},
        {"--check", {"--check"}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        WriteFile(folder / "good.f", kFixedProgram);
        // An existing file under the log's name, to show that it is replaced and not appended to.
        WriteFile(folder / "run.log", "an older log\n");
        fs::create_directory(folder.path() / "out");
        std::vector<std::string> arguments = {"renumber", "--log", "run.log"};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        arguments.push_back("good.f");
        const VornelResult result = RunVornel(arguments, folder.path().string());
        EXPECT_EQ(result.exit_code, c.status) << result.err;
        const std::string log = ReadFile(folder / "run.log");
        // With position 0, rfind can match only at the very start, so the result is 0 exactly when
        // the log begins with this heading; any other log gives npos.
        EXPECT_EQ(log.rfind("\n============ Renumbering ", 0), 0u) << log;
        EXPECT_TRUE(Contains(log, "*** Successfully Completed ***")) << log;
        EXPECT_FALSE(Contains(log, "an older log"));
    }

    // The copy never replaces a source.
    TempFolder folder;
    WriteFile(folder / "good.f", kFixedProgram);
    const VornelResult refused =
        RunVornel({"renumber", "--log", "good.f", "good.f"}, folder.path().string());
    // Refused as a command-line error. Writing the log would otherwise overwrite the program that
    // is to be renumbered.
    EXPECT_EQ(refused.exit_code, 2);
    EXPECT_TRUE(Contains(refused.err, "vornel: --log good.f names a source file\n")) << refused.err;
    EXPECT_EQ(ReadFile(folder / "good.f"), kFixedProgram);
}

// Large free-form sources, so that a run over them takes a while.
class InterruptTest : public ::testing::Test {
protected:
    // The summary text expected in OnATerminal contains this number as a literal 6, so the two
    // must change together.
    static constexpr int kFiles = 6;

    // The 60000 filler lines of 16 bytes make each file about 960,000 bytes, long enough for a
    // signal to arrive in mid-run. The one label is both defined and used by goto; as the runs
    // pass no --start, it becomes 100, which Swapped looks for.
    void SetUp() override {
        source_ = "      program big\n      integer i\n      i = 0\n";
        for (int line = 0; line < 60000; ++line) {
            source_ += "      i = i + 1\n";
        }
        source_ += "10    continue\n      if (i < 0) goto 10\n      end program big\n";
        for (int i = 0; i < kFiles; ++i) {
            names_.push_back(folder_ / ("big" + std::to_string(i) + ".f90"));
        }
        WriteSources();
    }

    // Puts every source back as it was before any run.
    void WriteSources() {
        // StartRun takes the appearance of this log as the sign that work has begun. One left from
        // an earlier run would make it return at once, and the interrupt could come too early.
        fs::remove(folder_.path() / "$_ERROR_$.log");
        for (const std::string& name : names_) {
            WriteFile(name, source_);
            // Takes off the four characters of ".f90". Leftover backups must go because Untouched
            // treats any ".old" file as proof of a swap; fs::remove simply returns false if there
            // is none.
            fs::remove(name.substr(0, name.size() - 4) + ".old");
            fs::remove(name.substr(0, name.size() - 4) + ".f$$");
        }
    }

    // The files renumbered before the run stopped, checked to be a run of
    // swapped files followed by untouched ones.
    int SwappedThenUntouched() const {
        // Counts from the front and stops at the first file that is not fully swapped. A
        // half-finished file is then tested as untouched and fails, as does a swapped file after a
        // gap.
        int swapped = 0;
        while (swapped < kFiles && Swapped(names_[swapped])) {
            ++swapped;
        }
        for (int i = swapped; i < kFiles; ++i) {
            EXPECT_TRUE(Untouched(names_[i])) << names_[i];
        }
        return swapped;
    }

    // Starts renumbering all files in place and waits until the first job has begun.
    std::unique_ptr<VornelProcess> StartRun(bool on_terminal = false) {
        // One job: the interrupt is timed against files renumbered one after
        // the other (with several jobs the later files are done ahead, and a
        // cancelled run's own test is in parallel_runs_test.cpp).
        std::vector<std::string> arguments = {"renumber", "--jobs", "1"};
        arguments.insert(arguments.end(), names_.begin(), names_.end());
        auto process =
            std::make_unique<VornelProcess>(arguments, folder_.path().string(), on_terminal);
        // The limit keeps a run that never creates its log from hanging the test. When it passes,
        // the process is returned all the same and the caller's own checks decide.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!fs::exists(folder_.path() / "$_ERROR_$.log") &&
               std::chrono::steady_clock::now() < deadline) {
            // A short pause, so that the caller can interrupt early in the first file.
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return process;
    }

    // Says nothing about a leftover ".f$$" file; a test that forbids one has to check that itself.
    bool Untouched(const std::string& name) const {
        const std::string stem = name.substr(0, name.size() - 4);
        return ReadFile(name) == source_ && !fs::exists(stem + ".old");
    }
    // All four conditions are needed: the backup holds the full original, the text under the
    // source's name is new, its goto has the new label, and the working file is gone. Together
    // they rule out a swap that stopped halfway.
    bool Swapped(const std::string& name) const {
        const std::string stem = name.substr(0, name.size() - 4);
        const std::string renumbered = ReadFile(name);
        return ReadFile(stem + ".old") == source_ && renumbered != source_ &&
               renumbered.find("goto 100") != std::string::npos && !fs::exists(stem + ".f$$");
    }

    TempFolder folder_;
    std::string source_;
    // Full paths in the order in which they are passed to the program. With one job this is also
    // the order of work, so an index can be compared with the number of completed files.
    std::vector<std::string> names_;
};

// Without a terminal the interrupt question is answered Yes: the run stops
// after the file in progress, and the files after it are untouched.
TEST_F(InterruptTest, CtrlCStopsAfterTheCurrentFile) {
    auto process = StartRun();
    process->Interrupt();
    const VornelResult result = process->Wait();
    EXPECT_EQ(result.exit_code, 3) << result.err;
    EXPECT_TRUE(
        Contains(result.err, "BREAK: Interrupted by User.\nAre you sure to abort ?\n-> Yes\n"))
        << result.err;
    std::smatch summary;
    // The fixed "Error on 0 files" matters: an interrupt gives status 3 but does not count as a
    // failed file. The group captures the number of completed files.
    const std::regex summary_line("Vornel: (\\d+) Files Completed ! \\(Error on 0 files\\)\n");
    ASSERT_TRUE(std::regex_search(result.err, summary, summary_line)) << result.err;
    const int completed = std::stoi(summary[1]);
    // The file in progress is finished before the run stops, so at least one must be done.
    EXPECT_GE(completed, 1);
    EXPECT_LT(completed, kFiles) << "the interrupt came too late to test anything";
    for (int i = 0; i < kFiles; ++i) {
        SCOPED_TRACE(names_[i]);
        // The summary must agree with the disk. If it says 2, big0 and big1 are swapped and big2
        // to big5 are untouched.
        EXPECT_TRUE(i < completed ? Swapped(names_[i]) : Untouched(names_[i]));
        if (i >= completed) {
            EXPECT_FALSE(fs::exists(names_[i].substr(0, names_[i].size() - 4) + ".f$$"));
        }
    }
}

// A second Ctrl-C ends the process at once; every source is either untouched
// or completely swapped with its renumbered text, never missing.
TEST_F(InterruptTest, SecondCtrlCEndsAtOnceLosingNothing) {
    auto process = StartRun();
    process->Interrupt();
    // The second press follows as soon as the first has been noted, while the
    // first file is most likely still being renumbered.
    EXPECT_TRUE(process->WaitForError("Interrupt:"));
    process->Interrupt();
    const VornelResult result = process->Wait();
    // The process may be ended by the signal itself or leave with status 1; both count as ending
    // at once.
    EXPECT_TRUE(result.signal == SIGINT || result.exit_code == 1) << result.err;
    for (const std::string& name : names_) {
        SCOPED_TRACE(name);
        // Each file is judged alone, with no demand on how many were finished, because the moment
        // of the second press is not fixed.
        EXPECT_TRUE(Untouched(name) || Swapped(name));
    }
}

// On a terminal the question waits: No goes on with every file; a second
// Ctrl-C while it waits ends the process with the files after it untouched.
TEST_F(InterruptTest, OnATerminal) {
    {
        SCOPED_TRACE("answered No");
        auto process = StartRun(true);
        process->Interrupt();
        EXPECT_TRUE(process->Answer("[Y]es / [N]o (Enter: Yes)? ", "n\n"));
        const VornelResult result = process->Wait();
        EXPECT_EQ(result.exit_code, 0) << result.err;
        EXPECT_TRUE(Contains(result.err, "Vornel: 6 Files Completed ! (Error on 0 files)\n"))
            << result.err;
        for (const std::string& name : names_) {
            EXPECT_TRUE(Swapped(name)) << name;
        }
    }
    // The first part left every source renumbered, with backups and a log. Without this reset
    // StartRun would see the old log, and the count of swapped files would mean nothing.
    WriteSources();
    {
        SCOPED_TRACE("second Ctrl-C at the question");
        auto process = StartRun(true);
        process->Interrupt();
        // Nothing is typed: the call serves to wait for the question, so that the second Ctrl-C
        // arrives while it is open.
        EXPECT_TRUE(process->Answer("[Y]es / [N]o (Enter: Yes)? ", ""));
        process->Interrupt();
        const VornelResult result = process->Wait();
        EXPECT_EQ(result.signal, SIGINT) << result.err;
        const int swapped = SwappedThenUntouched();
        // The question comes after the file in progress, so one file or more is swapped, and fewer
        // than all shows that the run really was cut short.
        EXPECT_GE(swapped, 1);
        EXPECT_LT(swapped, kFiles);
    }
}

} // namespace
} // namespace vornel::cli::test
