// `vornel renumber --diff` and `--verify`, run as a user runs them.
#include "support/fortran_compiler.h"
#include "support/process.h"
#include "support/temp_folder.h"
#include "tests/verify/verify_test_files.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

using namespace verify_test;

namespace {

// Every file below the folders a run might touch, with its content.
std::map<std::string, std::string> Snapshot(const std::vector<fs::path>& folders) {
    // Folders are entered with a marker text, so even an empty folder made by a run changes the
    // map. The folders given must exist, since the iterator throws on a missing one.
    std::map<std::string, std::string> files;
    for (const fs::path& folder : folders)
        for (const auto& entry : fs::recursive_directory_iterator(folder))
            files[entry.path().string()] =
                entry.is_regular_file() ? ReadFile(entry.path()) : "<folder>";
    return files;
}

struct VornelRun {
    int status = -1;
    std::string out;
    std::string err;
};

// Labels 10, 20, 30, 100: every one changes; with five-digit labels the
// 69-column WRITE line grows past column 72 and is continued.
const char* const kProgram = R"(      PROGRAM T
      INTEGER I
      DO 10 I = 1, 3
      IF (I .EQ. 2) GO TO 20
      IF (I .EQ. 2) WRITE (6, 100) I, I, I, I, I, I, I, I, I, I, I, I, I
   10 CONTINUE
   20 WRITE (6, 100) I
      GO TO 30
   30 CONTINUE
  100 FORMAT (I5)
      END
)";

// Gives a test its own folder with three parts: `work`, the current directory of the runs; `tmp`,
// their TMPDIR; and `out`, the destination for tests that ask for one. Keeping them apart lets a
// test check one alone, for example that `tmp` is empty after a verification.
class SafeInPlaceTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(root_ / "work" / "src");
        fs::create_directories(root_ / "tmp");
        fs::create_directories(root_ / "out");
    }

    fs::path work() const { return root_ / "work"; }

    // Runs vornel in the work folder with a private TMPDIR; `arguments` and
    // `environment` ("VAR=value ...") are written as for the shell, with Quoted.
    VornelRun Vornel(const std::string& arguments, const std::string& environment = "") {
        vornel::test_support::ProcessOptions options;
        options.working_folder = work();
        options.environment = ShellWords(environment);
        // Added after the split and as one word, so the path needs no quoting here, while the
        // caller's own variables do.
        options.environment.insert(options.environment.begin(),
                                   "TMPDIR=" + (root_ / "tmp").string());
        const vornel::test_support::ProcessResult result =
            vornel::test_support::run_vornel(ShellWords(arguments), options);
        VornelRun run;
        run.status = result.exit_status;
        run.out = result.out;
        run.err = result.error.empty() ? result.err : result.error;
        return run;
    }

    // Declared before `root_`, which is initialised from it; members are initialised in the order
    // of their declaration.
    vornel::test_support::TempFolder temp_{"vornel-safe-test-"};
    const fs::path root_ = temp_.path();
};

// Ties the preview to the real run: the diff is applied to the source with patch, and the result
// must equal the file that the same options write into a destination folder. The order matters,
// because patch changes the source in place: the preview and the real run both have to read it
// first.
TEST_F(SafeInPlaceTest, PreviewShowsWhatARealRunWritesAndChangesNothing) {
    struct Case {
        const char* name;
        std::string source;
        const char* options;
        int status;
    };
    const Case cases[] = {
        {"completed", kProgram, "--start 100 --increment 10", 0},
        {"five-digit labels, lines continued", kProgram, "--start 90000 --increment 9", 0},
        // A reference to an undefined label: the file counts as an error.
        {"free form",
         "program t\n  integer :: i\n  do 10 i = 1, 3\n     if (i == 2) goto 20\n10 continue\n"
         "20 write (6, 100) i\n100 format (i5)\nend program t\n",
         "--form free", 0},
        // Two subroutines that both define label 10, each numbered on its own.
        {"per unit",
         "      SUBROUTINE A\n      GO TO 10\n   10 CONTINUE\n      END\n"
         "      SUBROUTINE B\n      GO TO 10\n   10 CONTINUE\n      END\n",
         "--per-unit", 0},
        {"undefined label", std::string(kProgram) + "      GO TO 77\n      END\n", "", 3},
        {"CR LF lines",
         [] {
             std::string text;
             for (char c : std::string(kProgram))
                 text += c == '\n' ? std::string("\r\n") : std::string(1, c);
             return text;
         }(),
         "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(work() / "src" / "prog.f", c.source);
        const std::vector<fs::path> touchable{work(), root_ / "out", root_ / "tmp"};
        // Taken after the source is written and with `tmp` included, so a temporary file that the
        // preview leaves behind counts as a change too. One made and removed during the run goes
        // unnoticed.
        const auto before = Snapshot(touchable);

        VornelRun preview =
            Vornel(std::string("renumber --diff --yes ") + c.options + " src/prog.f");
        EXPECT_EQ(preview.status, c.status) << preview.err;
        EXPECT_EQ(Snapshot(touchable), before) << "the preview wrote something";
        // rfind with position 0 can match only at the start, so nothing may come before the
        // headers. It is an ASSERT because the output is applied as a patch further down.
        ASSERT_EQ(preview.out.rfind("--- a/src/prog.f\n+++ b/src/prog.f\n@@ ", 0), 0u)
            << preview.out;
        EXPECT_NE(preview.err.find("Files Completed !"), std::string::npos) << preview.err;
        EXPECT_EQ(preview.out.find('\033'), std::string::npos) << "colour on a pipe";
        // An absolute path below the current directory is shown relative to it.
        EXPECT_EQ(Vornel(std::string("renumber --diff --yes ") + c.options + " " +
                         Quoted((work() / "src" / "prog.f").string()))
                      .out,
                  preview.out);

        // What the real run writes into a destination folder ...
        VornelRun real = Vornel(std::string("renumber --yes --dest ") +
                                Quoted((root_ / "out").string()) + " " + c.options + " src/prog.f");
        EXPECT_EQ(real.status, c.status) << real.err;
        // ... is what the preview's diff makes of the source.
        WriteFile(root_ / "preview.diff", preview.out);
        const std::string patch = "patch -s -p1 -d " + Quoted(work().string()) + " -i " +
                                  Quoted((root_ / "preview.diff").string());
        // -p1 strips the `a/` and `b/` of the headers, leaving `src/prog.f` below the work folder.
        // From here on the source holds what the preview promised.
        ASSERT_EQ(std::system(patch.c_str()), 0);
        // A text the run refuses is left under the scratch name.
        const char* const written = c.status == 0 ? "prog.f" : "prog.f$$";
        EXPECT_EQ(ReadFile(work() / "src" / "prog.f"), ReadFile(root_ / "out" / written));
        fs::remove(root_ / "preview.diff");
        // Emptied so that a `prog.f` or `prog.f$$` of this case cannot pass for a result of the
        // next, and made again because Snapshot throws on a missing folder.
        fs::remove_all(root_ / "out");
        fs::create_directories(root_ / "out");
    }
}

// The output is captured, not shown on a terminal, so colour has to come from the option alone.
// The last two runs give values that are not accepted and must end with 2, apart from the 3 of a
// file that failed.
TEST_F(SafeInPlaceTest, PreviewColour) {
    WriteFile(work() / "prog.f", kProgram);
    VornelRun always = Vornel("renumber --diff --yes --color=always prog.f");
    EXPECT_EQ(always.status, 0) << always.err;
    EXPECT_NE(always.out.find("\033[31m-"), std::string::npos) << always.out;
    VornelRun never = Vornel("renumber --diff --yes --color=never prog.f");
    EXPECT_EQ(never.out.find('\033'), std::string::npos);
    EXPECT_EQ(Vornel("renumber --diff --color=sometimes prog.f").status, 2);
    EXPECT_EQ(Vornel("renumber --verify --verify-timeout 0 prog.f").status, 2);
}

// Needs a Fortran compiler to be found: without one the run replaces nothing and ends with 3, as
// VerifyWithoutACompilerReplacesNothing shows.
TEST_F(SafeInPlaceTest, VerifyReplacesAnEquivalentRenumbering) {
    WriteFile(work() / "prog.f", kProgram);
    VornelRun run = Vornel("renumber --verify --yes prog.f");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ReadFile(work() / "prog.old"), kProgram);
    // In the source label 100 belongs to a FORMAT and the CONTINUE lines carry 10 and 30, so this
    // text can only come from the renumbering.
    EXPECT_NE(ReadFile(work() / "prog.f").find("  100 CONTINUE"), std::string::npos);
    EXPECT_NE(ReadFile(work() / "$_ERROR_$.log").find("*** Verified with "), std::string::npos);
    EXPECT_TRUE(fs::is_empty(root_ / "tmp")) << "temporary folder left behind";
}

TEST_F(SafeInPlaceTest, VerifyAcceptsTheEngineEquivalenceFixtures) {
    const char* const fixtures[] = {"references.f", "debug_lines.f", "tabs.f", "free_form.f90"};
    const char* const numberings[] = {"--start 100 --increment 10", "--start 90000 --increment 9",
                                      "--start 1 --increment 1"};
    for (const char* numbering : numberings) {
        SCOPED_TRACE(numbering);
        std::string files;
        for (const char* fixture : fixtures) {
            fs::copy_file(fs::path(RENUMBER_FIXTURES) / fixture, work() / fixture,
                          fs::copy_options::overwrite_existing);
            // The numbering before this one replaced the files in `work` and left backups. The
            // fixture is copied afresh, and the `.old` file goes because it could otherwise
            // satisfy the check below. The extension is replaced, not added to: `free_form.f90`
            // has the backup `free_form.old`.
            fs::remove(work() / (fs::path(fixture).stem().string() + ".old"));
            files += std::string(" ") + fixture;
        }
        VornelRun run = Vornel(std::string("renumber --verify --yes ") + numbering + files);
        EXPECT_EQ(run.status, 0) << run.err;
        for (const char* fixture : fixtures) {
            SCOPED_TRACE(fixture);
            const fs::path old_copy = work() / (fs::path(fixture).stem().string() + ".old");
            EXPECT_EQ(ReadFile(old_copy), ReadFile(fs::path(RENUMBER_FIXTURES) / fixture));
        }
    }
}

TEST_F(SafeInPlaceTest, VerifyRefusesARenumberingThatChangedTheProgram) {
    // Compiled as the user builds it, with debug lines as code, which the
    // renumbering read as comments.
    const std::string options =
        "renumber --verify --yes --start 10 --increment 10 --compiler-flags -fd-lines-as-code ";
    WriteFile(work() / "split.f", kDebugJumpSource);
    VornelRun run = Vornel(options + "split.f");
    EXPECT_EQ(run.status, 3) << run.err;
    EXPECT_NE(run.err.find("Error: <<split.f>>\nVerification failed: the renumbered program "
                           "differs from the source."),
              std::string::npos)
        << run.err;
    // After a failed verification the source is as it was and has no `.old` beside it; the refused
    // text stays under the `$$` name, where it can be looked at.
    EXPECT_EQ(ReadFile(work() / "split.f"), kDebugJumpSource);
    EXPECT_FALSE(fs::exists(work() / "split.old"));
    EXPECT_NE(ReadFile(work() / "split.f$$").find("   10 PRINT *, 1\n"), std::string::npos);
    EXPECT_NE(ReadFile(work() / "$_ERROR_$.log").find("*** Verification failed: "),
              std::string::npos);
    EXPECT_TRUE(fs::is_empty(root_ / "tmp")) << "temporary folder left behind";

    // With a destination folder the file is written there and only reported.
    VornelRun dest = Vornel(options + "--dest " + Quoted((root_ / "out").string()) + " split.f");
    // The status is still 3, but the source is not being replaced here, so the text gets its final
    // name `split.f`. A text with an undefined label, in contrast, is left in a destination folder
    // under the `$$` name.
    EXPECT_EQ(dest.status, 3) << dest.err;
    EXPECT_NE(dest.err.find("Verification failed"), std::string::npos) << dest.err;
    EXPECT_NE(ReadFile(root_ / "out" / "split.f").find("   10 PRINT *, 1\n"), std::string::npos);
    EXPECT_EQ(ReadFile(work() / "split.f"), kDebugJumpSource);
}

TEST_F(SafeInPlaceTest, VerifyLeavesASourceThatDoesNotCompile) {
    const std::string source = "      PROGRAM P\n      GO TO 10\n   10 X = = 1\n      END\n";
    WriteFile(work() / "bad.f", source);
    VornelRun run = Vornel("renumber --verify --yes bad.f");
    EXPECT_EQ(run.status, 3) << run.err;
    EXPECT_NE(
        run.err.find("Error: <<bad.f>>\nNot verified: the source does not compile (see log)."),
        std::string::npos)
        << run.err;
    EXPECT_EQ(ReadFile(work() / "bad.f"), source);
    const std::string log = ReadFile(work() / "$_ERROR_$.log");
    EXPECT_NE(log.find(":3:"), std::string::npos) << log;
    EXPECT_NE(log.find("Error:"), std::string::npos) << log;
}

TEST_F(SafeInPlaceTest, VerifyStopsACompilerThatHangs) {
    WriteFile(work() / "prog.f", kProgram);
    const fs::path compiler = root_ / "hanging-fc";
    WriteFile(compiler, "#!/bin/sh\nsleep 60\n");
    fs::permissions(compiler, fs::perms::owner_all);
    const auto started = std::chrono::steady_clock::now();
    VornelRun run = Vornel("renumber --verify --yes --verify-timeout 1 --compiler " +
                           Quoted(compiler.string()) + " prog.f");
    // The limit lies between the 1 second given to --verify-timeout and the 60 seconds the script
    // sleeps: far enough above the first for a slow machine, and low enough to show that the run
    // did not wait for the script to end.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
    EXPECT_EQ(run.status, 3) << run.err;
    EXPECT_NE(run.err.find("Not verified: the source does not compile (see log)."),
              std::string::npos)
        << run.err;
    EXPECT_NE(ReadFile(work() / "$_ERROR_$.log").find("The compiler was stopped after 1 second."),
              std::string::npos);
    EXPECT_EQ(ReadFile(work() / "prog.f"), kProgram);
    EXPECT_TRUE(fs::is_empty(root_ / "tmp")) << "temporary folder left behind";
}

// Blanks fill the text up to `width`, but a longer text is cut: Padded("abcdef", 4) gives "abcd".
// With 72, the next character appended stands in column 73.
std::string Padded(std::string text, std::size_t width) {
    text.resize(width, ' ');
    return text;
}

// Written for a compiler's fixed line length of 132: "+5" stands in columns
// 73 and 74, so that the program prints 210; read at 72 columns it prints 200.
const std::string kProgram132 = "      PROGRAM P\n"
                                "      INTEGER K\n"
                                "      K = 0\n" +
                                Padded("   10 K = K + 100", 72) +
                                "+5\n"
                                "      IF (K .LT. 200) GO TO 10\n"
                                "      PRINT *, K\n"
                                "      END\n";

// What the program `source` prints, built by gfortran with `flags`.
std::string Output(const fs::path& source, const std::vector<std::string>& flags) {
    // When a step fails, a sentence is returned in place of the program's output. It cannot equal
    // the number line a caller expects, so the caller's check fails and shows the reason.
    std::vector<std::string> build{vornel::test_support::gfortran_path()};
    build.insert(build.end(), flags.begin(), flags.end());
    const fs::path program = source.parent_path() / "a.out";
    const fs::path messages = source.parent_path() / "messages.txt";
    build.insert(build.end(), {source.string(), "-o", program.string()});
    std::string error;
    if (!vornel::test_support::run_tool(build, messages, error))
        return "does not compile: " + error + ReadFile(messages);
    if (!vornel::test_support::run_tool({program.string()}, messages, error))
        return "does not run: " + error;
    return ReadFile(messages);
}

TEST_F(SafeInPlaceTest, CodeWrittenForLongerLinesKeepsItsMeaningAtItsLineLength) {
    if (vornel::test_support::gfortran_path().empty())
        GTEST_SKIP() << "gfortran is not installed";
    const std::vector<std::string> at_132{"-ffixed-line-length-132"};
    WriteFile(work() / "p.f", kProgram132);
    // With `+5` read, K goes 0, 105, 210: 105 is below 200 and jumps back, 210 is not. Without it
    // K goes 0, 100, 200, so the printed number alone tells how the line was read.
    ASSERT_EQ(Output(work() / "p.f", at_132), "         210\n");

    // At the default 72 columns the "+5" is not code: cut, and said so.
    VornelRun cut = Vornel("renumber --yes --dest " + Quoted((root_ / "out").string()) + " p.f");
    EXPECT_EQ(cut.status, 0) << cut.err;
    EXPECT_NE(cut.err.find("Vornel: 1 Files Completed ! (Error on 0 files)\n"
                           "1 line lost columns 73-80\n"),
              std::string::npos)
        << cut.err;
    // Compiled at 132 columns all the same, so the 200 comes from the text that is gone and not
    // from the compiler's line length.
    EXPECT_EQ(Output(root_ / "out" / "p.f", at_132), "         200\n");

    // Built at 132 columns, as the user's flags say, the renumbering at 72
    // columns is another program: --verify says so and keeps the source.
    VornelRun flags_only =
        Vornel("renumber --yes --verify --compiler-flags -ffixed-line-length-132 p.f");
    EXPECT_EQ(flags_only.status, 3) << flags_only.err;
    EXPECT_NE(flags_only.err.find("Verification failed"), std::string::npos) << flags_only.err;
    EXPECT_EQ(ReadFile(work() / "p.f"), kProgram132);
    EXPECT_FALSE(fs::exists(work() / "p.old"));

    // At 132 columns it is code, kept, and both compilations of --verify read it.
    VornelRun kept = Vornel("renumber --yes --verify --fixed-line-length 132 p.f");
    EXPECT_EQ(kept.status, 0) << kept.err;
    EXPECT_EQ(kept.err.find("lost column"), std::string::npos) << kept.err;
    // The new label takes one more of the five label columns, `   10` becoming `  100`, so the
    // statement does not move and `+5` still begins in column 73.
    EXPECT_NE(ReadFile(work() / "p.f").find(Padded("  100 K = K + 100", 72) + "+5\n"),
              std::string::npos)
        << ReadFile(work() / "p.f");
    EXPECT_NE(ReadFile(work() / "$_ERROR_$.log").find("*** Verified with "), std::string::npos);
    EXPECT_EQ(Output(work() / "p.f", at_132), "         210\n");
}

// A compiler that writes its arguments, one a line, into args.txt beside it,
// then compiles with gfortran.
fs::path RecordingCompiler(const fs::path& folder) {
    // The script appends with >>, so the arguments of several compilations gather in one file; a
    // caller that counts them has to remove args.txt between runs. "$@" keeps an argument with a
    // blank whole, and exec makes gfortran's exit status that of the script.
    const fs::path compiler = folder / "recording-fc";
    WriteFile(compiler, "#!/bin/sh\nprintf '%s\\n' \"$@\" >> " +
                            Quoted((folder / "args.txt").string()) + "\nexec " +
                            Quoted(vornel::test_support::gfortran_path()) + " \"$@\"\n");
    fs::permissions(compiler, fs::perms::owner_all);
    return compiler;
}

// Counts whole lines only: with a line end required on both sides, `-O1` is not found in `-O1x`.
// The text must therefore begin with a line end, or its first line is missed.
int Count(const std::string& text, const std::string& line) {
    int found = 0;
    // The search goes on one character after the start of a match, not after its end, because
    // neighbouring lines share a line end. In "\n-g\n-g\n" the first match runs from 0 to 3 and
    // the second begins at 3, so both are counted.
    for (std::size_t at = text.find("\n" + line + "\n"); at != std::string::npos;
         at = text.find("\n" + line + "\n", at + 1))
        ++found;
    return found;
}

// An argument in `twice` has to be seen once for the source and once for the rewritten text, so a
// flag given to just one of the compilations fails the count.
TEST_F(SafeInPlaceTest, VerifyCompilesBothFilesWithTheUsersFlagsAndLineLength) {
    if (vornel::test_support::gfortran_path().empty())
        GTEST_SKIP() << "gfortran is not installed";
    const fs::path compiler = RecordingCompiler(root_);
    // The --compiler-flags value is split twice: Vornel() takes off the outer quoting, and the
    // program then splits what is left, so -I'a b' ends as the single argument -Ia b. The other
    // rows show a line length of 72 passed on when none is chosen, and --compiler-flags taking the
    // place of VORNEL_FFLAGS, not adding to it.
    const struct {
        const char* name;
        std::string arguments;
        std::string environment;
        std::vector<std::string> twice;  // arguments each compilation gets
        std::vector<std::string> absent; // arguments neither gets
    } cases[] = {
        {"--compiler-flags, split as a shell splits them",
         "--fixed-line-length 132 --compiler-flags " + Quoted("-O1 -I'a b'"),
         "",
         {"-O1", "-Ia b", "-ffixed-line-length-132"},
         {"-ffixed-line-length-72"}},
        {"VORNEL_FFLAGS",
         "",
         "VORNEL_FFLAGS=" + Quoted("-O1 -g"),
         {"-O1", "-g", "-ffixed-line-length-72"},
         {}},
        {"--compiler-flags before VORNEL_FFLAGS",
         "--fixed-line-length none --compiler-flags -O1",
         "VORNEL_FFLAGS=-g",
         {"-O1", "-ffixed-line-length-none"},
         {"-g"}},
    };
    // Modernizing verifies as renumbering does.
    for (const std::string command : {"renumber", "modernize"}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(command + ": " + c.name);
            WriteFile(work() / "prog.f", kProgram);
            // A successful run replaces prog.f and leaves prog.old, and the recording compiler
            // appends to args.txt, so all three are reset before the next run. fs::remove does no
            // harm when the file is absent, as in the first round.
            fs::remove(work() / "prog.old");
            fs::remove(root_ / "args.txt");
            VornelRun run = Vornel(command + " --verify --yes --compiler " +
                                       Quoted(compiler.string()) + " " + c.arguments + " prog.f",
                                   c.environment);
            EXPECT_EQ(run.status, 0) << run.err;
            EXPECT_EQ(ReadFile(work() / "prog.old"), kProgram);
            // The line end put in front lets Count find the first argument too.
            const std::string arguments = "\n" + ReadFile(root_ / "args.txt");
            for (const std::string& argument : c.twice)
                EXPECT_EQ(Count(arguments, argument), 2) << argument << " in" << arguments;
            for (const std::string& argument : c.absent)
                EXPECT_EQ(Count(arguments, argument), 0) << argument << " in" << arguments;
        }
        // Flags that cannot be split: not verified, not replaced.
        WriteFile(work() / "prog.f", kProgram);
        fs::remove(work() / "prog.old");
        // Removed so that the variable's name, looked for in the log below, can only have been
        // written by this run.
        fs::remove(work() / "$_ERROR_$.log");
        // Quoted protects the lone quote on its way into the environment: the variable holds '-O1
        // with no closing quote, which cannot be split into arguments.
        VornelRun run =
            Vornel(command + " --verify --yes prog.f", "VORNEL_FFLAGS=" + Quoted("'-O1"));
        EXPECT_EQ(run.status, 3) << run.err;
        EXPECT_EQ(ReadFile(work() / "prog.f"), kProgram);
        EXPECT_NE(ReadFile(work() / "$_ERROR_$.log").find("VORNEL_FFLAGS"), std::string::npos);
    }
}

TEST_F(SafeInPlaceTest, TruncationKeepsCommentsAndRefusesToCutStatements) {
    const std::string comment =
        "C     Univ. of Tennessee, see http://www.netlib.org/lapack/ for the "
        "reference implementation";
    // SEQ00010 fills columns 73 to 80, the sequence field of a fixed-form card, so cutting there
    // loses no code and the run only counts the line. One character further, in column 81, the
    // file is refused. The comment line above is 92 columns long and still has to come through
    // whole.
    const std::string card = Padded("      I = 1", 72) + "SEQ00010\n";
    const struct {
        const char* name;
        std::string source;
        std::string options;
        int status;
        std::string err;        // the end of standard error
        std::string renumbered; // empty: the source stays as it was
    } cases[] = {
        {"comment lines kept whole, sequence fields counted",
         comment + "\n   10 CONTINUE\n" + card + card, "", 0,
         "Vornel: 1 Files Completed ! (Error on 0 files)\n2 lines lost columns 73-80\n",
         comment + "\n  100 CONTINUE\n      I = 1\n      I = 1\n"},
        {"no line cut, no second line", comment + "\n   10 CONTINUE\n", "", 0,
         "1 Files Completed ! (Error on 0 files)\n", comment + "\n  100 CONTINUE\n"},
        {"text past column 80", "   10 CONTINUE\n" + card + Padded("      I = 2", 80) + "X\n", "",
         3,
         "Renumber Error: Error: <<p.f>>\ntext past column 80 on line 3: use --fixed-line-length "
         "132 or --columns-73-80 keep\n-> OK\nvornel: p.f:3:81: error: text past column 80: use "
         "--fixed-line-length 132 or --columns-73-80 keep\nVornel: 0 Files Completed ! (Error on "
         "1 files)\n",
         ""},
        {"text past column 132 at 132", Padded("      I = 2", 132) + "X\n",
         "--fixed-line-length 132", 3,
         "text past column 132 on line 1: use --fixed-line-length none or --columns-73-80 "
         "keep\n-> OK\nvornel: p.f:1:133: error: text past column 132: use --fixed-line-length "
         "none or --columns-73-80 keep\nVornel: 0 Files Completed ! (Error on 1 files)\n",
         ""},
        {"text past column 80 kept", Padded("      I = 2", 80) + "X\n", "--columns-73-80 keep", 0,
         "(Error on 0 files)\n", Padded("      I = 2", 80) + "X\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(work() / "p.f", c.source);
        fs::remove(work() / "p.old");
        VornelRun run = Vornel("renumber --yes " + c.options + " p.f");
        EXPECT_EQ(run.status, c.status) << run.err;
        // With a shorter standard error the subtraction below would wrap round and substr would
        // throw. Only the end is compared, so a row without a lost-columns line also requires that
        // none follows the summary.
        ASSERT_GE(run.err.size(), c.err.size()) << run.err;
        EXPECT_EQ(run.err.substr(run.err.size() - c.err.size()), c.err);
        // An empty `renumbered` stands for a refused file. The last row is different: it succeeds,
        // but has no label to renumber, so its text equals the source and no backup is expected.
        EXPECT_EQ(ReadFile(work() / "p.f"), c.renumbered.empty() ? c.source : c.renumbered);
        // A backup only of a file that changed.
        EXPECT_EQ(fs::exists(work() / "p.old"), !c.renumbered.empty() && c.renumbered != c.source);
        // Holds for refused files too, unlike a failed verification in place, which leaves the
        // `$$` file.
        EXPECT_FALSE(fs::exists(work() / "p.f$$"));
    }
    // Files renumbered ahead by parallel jobs count as well; the summary line
    // itself stays as it was.
    WriteFile(work() / "a.f", "   10 CONTINUE\n" + card);
    // One line is cut in a.f, two in b.f and none in c.f, so the total of 3 comes out only if the
    // counts of the files are added up.
    WriteFile(work() / "b.f", "   10 CONTINUE\n" + card + card);
    WriteFile(work() / "c.f", "   10 CONTINUE\n");
    VornelRun run = Vornel("renumber --yes --jobs 3 --dest " + Quoted((root_ / "out").string()) +
                           " a.f b.f c.f");
    EXPECT_EQ(run.status, 0) << run.err;
    const std::string summary =
        "Vornel: 3 Files Completed ! (Error on 0 files)\n3 lines lost columns 73-80\n";
    ASSERT_GE(run.err.size(), summary.size()) << run.err;
    EXPECT_EQ(run.err.substr(run.err.size() - summary.size()), summary);
}

// The file is written once, before the loop, since no case may change it.
TEST_F(SafeInPlaceTest, VerifyWithoutACompilerReplacesNothing) {
    WriteFile(work() / "prog.f", kProgram);
    // The first two rows name a compiler that does not exist, and the run must not fall back to
    // one found elsewhere; the empty PATH covers the search when none is named.
    const struct {
        const char* name;
        std::string arguments;
        std::string environment;
    } cases[] = {
        {"VORNEL_FC pointing nowhere", "", "VORNEL_FC=" + Quoted((root_ / "no" / "fc").string())},
        {"--compiler pointing nowhere", "--compiler " + Quoted((root_ / "no" / "fc").string()), ""},
        {"nothing on PATH", "", "PATH="},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        VornelRun run = Vornel("renumber --verify --yes " + c.arguments + " prog.f", c.environment);
        EXPECT_EQ(run.status, 3) << run.err;
        EXPECT_NE(run.err.find("Not verified: no Fortran compiler found"), std::string::npos)
            << run.err;
        EXPECT_EQ(ReadFile(work() / "prog.f"), kProgram);
        EXPECT_FALSE(fs::exists(work() / "prog.old"));
        fs::remove(work() / "prog.f$$");
    }
}

} // namespace
