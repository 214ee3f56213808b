/*
 * Runs verify_renumbering on pairs of small Fortran programs and checks the verdict, the wording
 * of the report and that the temporary folder is empty afterwards. The fixture gives a test its
 * own folder, points TMPDIR into it and clears VORNEL_FC before the body runs, then puts the
 * environment back. Tests thus share no files, but they do share the process environment, so a
 * body that changes another variable must restore it itself. Equal and different verdicts come
 * from the real compiler that default options find; the time limit and escaping tests pass in a
 * shell script as the compiler.
 */
#include "support/temp_folder.h"
#include "tests/verify/verify_test_files.h"
#include "verify/verify_renumbering.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <thread>

namespace fs = std::filesystem;

namespace vornel::verify {
using namespace verify_test;

namespace {

// A private folder for one test; also the temporary directory that the
// verifier uses, so that the test can see that nothing is left behind.
class VerifyTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(root_ / "src");
        fs::create_directories(root_ / "tmp");
        const char* old_tmpdir = std::getenv("TMPDIR");
        // getenv returns null for an unset variable, and a string cannot be built from null. The
        // text is copied because the setenv below may invalidate the pointer.
        if (old_tmpdir != nullptr)
            saved_tmpdir_ = old_tmpdir;
        setenv("TMPDIR", (root_ / "tmp").c_str(), 1);
        const char* old_fc = std::getenv("VORNEL_FC");
        if (old_fc != nullptr)
            saved_fc_ = old_fc;
        // A VORNEL_FC from the developer's shell would otherwise choose the compiler for tests
        // that pass default options.
        unsetenv("VORNEL_FC");
    }
    void TearDown() override {
        if (saved_tmpdir_)
            setenv("TMPDIR", saved_tmpdir_->c_str(), 1);
        else
            unsetenv("TMPDIR");
        // Restores only a value that existed before SetUp. A test that sets VORNEL_FC itself must
        // unset it, or it leaks into later tests when there was none.
        if (saved_fc_)
            setenv("VORNEL_FC", saved_fc_->c_str(), 1);
    }

    std::string write(const std::string& name, const std::string& text) {
        fs::path path = root_ / "src" / name;
        WriteFile(path, text);
        return path.string();
    }

    // The script lies directly in root_, not in tmp, so it does not count as a leftover in
    // temp_folders_left. It needs the execute permission because it is started as a program.
    std::string fake_compiler(const std::string& script) {
        fs::path path = root_ / "fake-fc";
        WriteFile(path, "#!/bin/sh\n" + script);
        fs::permissions(path, fs::perms::owner_all);
        return path.string();
    }

    bool temp_folders_left() const { return !fs::is_empty(root_ / "tmp"); }

    // Must stay declared before root_, whose initializer calls temp_.path(); members are
    // initialized in order of declaration.
    test_support::TempFolder temp_{"vornel-verify-test-"};
    const fs::path root_ = temp_.path();
    std::optional<std::string> saved_tmpdir_;
    std::optional<std::string> saved_fc_;
};

// A fixed-form program with the common reference forms, and the same program
// renumbered by hand (20, 30, 40, 50, 60, 100 to 1000 by 10).
const char* const kFixedSource = R"(      PROGRAM P
      INTEGER I, K
      REAL X
      X = 0.0
      I = 2
      ASSIGN 20 TO K
      GO TO K, (20, 40)
   20 DO 30 I = 1, 3
         IF (I - 2) 30, 30, 30
   30 CONTINUE
   40 GO TO (50, 60) I
   50 READ (5, 100, ERR=60, END=60) X
   60 WRITE (6, FMT=100) I
  100 FORMAT (I5, F10.2)
      CALL S (X, *40)
      END
      SUBROUTINE S (A, *)
      REAL A
      IF (A .GT. 0) RETURN 1
      END
)";
// The labels map 20 to 1000, 30 to 1010, 40 to 1020, 50 to 1030, 60 to 1040 and 100 to 1050. The
// units 5 and 6, the widths in the FORMAT and the 1 of RETURN 1 are no labels and stay as they
// are.
const char* const kFixedRenumbered = R"(      PROGRAM P
      INTEGER I, K
      REAL X
      X = 0.0
      I = 2
      ASSIGN 1000 TO K
      GO TO K, (1000, 1020)
 1000 DO 1010 I = 1, 3
         IF (I - 2) 1010, 1010, 1010
 1010 CONTINUE
 1020 GO TO (1030, 1040) I
 1030 READ (5, 1050, ERR=1040, END=1040) X
 1040 WRITE (6, FMT=1050) I
 1050 FORMAT (I5, F10.2)
      CALL S (X, *1020)
      END
      SUBROUTINE S (A, *)
      REAL A
      IF (A .GT. 0) RETURN 1
      END
)";

// The label 10 became 100 inside the variable name too, so the value goes to DO100I while PRINT
// still reads DO10I. Implicit typing makes both names valid, so the program compiles and only a
// comparison can reveal the change.
const char* const kDo10iMisread = R"(      PROGRAM P
      DO100I = 1.5
      GO TO 100
  100 PRINT *, DO10I
      END
)";

TEST_F(VerifyTest, AcceptsEquivalentRenumberings) {
    struct Case {
        const char* name;
        const char* file_name;
        const char* source;
        const char* renumbered;
        int form;
    };
    const Case cases[] = {
        {"fixed form", "prog.f", kFixedSource, kFixedRenumbered, FIXED_FORM},
        {"free form", "prog.f90",
         "program p\n  integer :: i\n  do 10 i = 1, 2\n     write (6, 20) i\n10 continue\n20 "
         "format (i3)\n  goto 30\n30 end program p\n",
         "program p\n  integer :: i\n  do 100 i = 1, 2\n     write (6, 110) i\n100 continue\n110 "
         "format (i3)\n  goto 120\n120 end program p\n",
         FREE_FORM},
        // A continuation line more, so every line number after it moves.
        {"lines moved", "grow.f",
         "      PROGRAM P\n      GO TO 10\n   10 WRITE (6, 20)\n   20 FORMAT (' A')\n      "
         "READ (5, *, ERR=10)\n      END\n",
         "      PROGRAM P\n      GO TO 10000\n10000 WRITE (6,\n     & 10010)\n10010 FORMAT (' "
         "A')\n      READ (5, *, ERR=10000)\n      END\n",
         FIXED_FORM},
        // A file name that looks like an option reaches the compiler as a path.
        {"option-like file name", "-c.f", kDo10iSource, kDo10iSource, FIXED_FORM},
        // The compiler's options, work folder included, kept in the program.
        {"compiler options in the program", "opts.f90",
         "program p\n  use iso_fortran_env\n  goto 10\n10 print *, compiler_options()\nend\n",
         "program p\n  use iso_fortran_env\n  goto 100\n100 print *, compiler_options()\nend\n",
         FREE_FORM},
    };
    for (const Case& c : cases) {
        // The cases share the assertions below, so a failure needs the case name to be traced to
        // its row.
        SCOPED_TRACE(c.name);
        std::string source = write(c.file_name, c.source);
        std::string renumbered = write(std::string(c.file_name) + ".new", c.renumbered);
        VerifyReport report = verify_renumbering(source, renumbered, c.form, true, {});
        EXPECT_EQ(report.result, VerifyResult::equal) << report.summary << "\n"
                                                      << report.compiler_output;
        // Checked inside the loop because the cases share one tmp folder; the first failure then
        // points at the case that left something behind.
        EXPECT_FALSE(temp_folders_left());
    }
}

TEST_F(VerifyTest, RefusesARenumberingThatChangedTheProgram) {
    std::string source = write("do10i.f", kDo10iSource);
    std::string renumbered = write("do10i.f$$", kDo10iMisread);
    VerifyReport report = verify_renumbering(source, renumbered, FIXED_FORM, true, {});
    EXPECT_EQ(report.result, VerifyResult::different);
    // The search is case-sensitive: the report gives the variable in lower case though the source
    // writes DO100I.
    EXPECT_NE(report.summary.find("do100i"), std::string::npos) << report.summary;
    EXPECT_FALSE(temp_folders_left());

    // A changed format is a changed program too, though it holds no label.
    std::string changed = kFixedRenumbered;
    // F10.2 occurs once in the text and is replaced by five characters again. The labels stay
    // correct, so the format is the only difference that can be found.
    changed.replace(changed.find("F10.2"), 5, "F10.3");
    std::string source2 = write("prog.f", kFixedSource);
    std::string renumbered2 = write("prog.f$$", changed);
    EXPECT_EQ(verify_renumbering(source2, renumbered2, FIXED_FORM, true, {}).result,
              VerifyResult::different);

    // A conditional line is code to an OpenMP build only: the file that
    // holds one is compiled with -fopenmp as well.
    const char* const conditional = "program p\n  integer :: k\n  k = 1\n"
                                    "!$ if (k == 1) goto 20\n  k = 2\n10 continue\n"
                                    "20 print *, k\nend program\n";
    // Old 10 became 100 and old 20 became 110, but the conditional jump goes to 100 instead of
    // 110. A plain build sees a comment there and finds no difference. Even with OpenMP both
    // programs skip k = 2 and print 1, so running them would not tell them apart either.
    const char* const wrong_target = "program p\n  integer :: k\n  k = 1\n"
                                     "!$ if (k == 1) goto 100\n  k = 2\n100 continue\n"
                                     "110 print *, k\nend program\n";
    std::string source3 = write("omp.f90", conditional);
    std::string renumbered3 = write("omp.f90$$", wrong_target);
    VerifyReport report3 = verify_renumbering(source3, renumbered3, FREE_FORM, true, {});
    EXPECT_EQ(report3.result, VerifyResult::different);
    EXPECT_NE(report3.summary.find("with -fopenmp"), std::string::npos) << report3.summary;
    EXPECT_FALSE(temp_folders_left());
    // Renumbered right, it is equal both ways; a source that no OpenMP build
    // compiles is compared as it compiles.
    const std::string right_target =
        std::string(wrong_target)
            .replace(std::string(wrong_target).find("goto 100"), 8, "goto 110");
    // The eight characters "goto 100" were replaced by "goto 110", so the jump now follows old
    // label 20 to its new number.
    std::string renumbered4 = write("omp.f90.new", right_target);
    const VerifyReport report4 = verify_renumbering(source3, renumbered4, FREE_FORM, true, {});
    EXPECT_EQ(report4.result, VerifyResult::equal) << report4.summary;
    EXPECT_NE(report4.summary.find("with -fopenmp too"), std::string::npos) << report4.summary;
    // The doubled equals sign is a syntax error only where the !$ line is read as code; a plain
    // build takes it for a comment and compiles the program.
    const char* const not_openmp = "program p\n!$ x = = 1\n  goto 10\n10 continue\nend program\n";
    std::string source5 = write("serial.f90", not_openmp);
    std::string renumbered5 = write("serial.f90.new", not_openmp);
    const VerifyReport report5 = verify_renumbering(source5, renumbered5, FREE_FORM, true, {});
    EXPECT_EQ(report5.result, VerifyResult::equal) << report5.summary;
    // The report must not claim an OpenMP comparison that could not be made.
    EXPECT_EQ(report5.summary.find("-fopenmp"), std::string::npos) << report5.summary;
}

TEST_F(VerifyTest, RenumberedFileThatDoesNotCompileIsDifferent) {
    std::string source = write("a.f", kDo10iSource);
    // GO TO 100 has no statement labelled 100, so this file fails to compile while its source does
    // compile. That counts against the renumbering, not against the source.
    std::string renumbered = write("a.f$$", "      PROGRAM P\n      GO TO 100\n      END\n");
    VerifyReport report = verify_renumbering(source, renumbered, FIXED_FORM, true, {});
    EXPECT_EQ(report.result, VerifyResult::different);
    EXPECT_NE(report.error_line.find("Error:"), std::string::npos) << report.error_line;
}

TEST_F(VerifyTest, SourceThatDoesNotCompile) {
    std::string source = write("bad.f", "      PROGRAM P\n      X = = 1\n      END\n");
    std::string renumbered = write("bad.f$$", "      PROGRAM P\n      X = = 1\n      END\n");
    VerifyReport report = verify_renumbering(source, renumbered, FIXED_FORM, true, {});
    // Both files hold the same error; the failure of the source decides the verdict.
    EXPECT_EQ(report.result, VerifyResult::source_not_compilable);
    // The error names the user's file, never the temporary copy.
    EXPECT_EQ(report.error_line.rfind(source + ":2:", 0), 0u) << report.error_line;
    EXPECT_NE(report.error_line.find("Error:"), std::string::npos) << report.error_line;
    EXPECT_NE(report.compiler_output.find(source), std::string::npos);
    EXPECT_FALSE(temp_folders_left());
}

TEST_F(VerifyTest, NoCompiler) {
    std::string source = write("a.f", kDo10iSource);
    VerifyOptions missing;
    // The folder "nowhere" is not created, so this path cannot exist.
    missing.compiler = (root_ / "nowhere" / "gfortran").string();
    VerifyReport report = verify_renumbering(source, source, FIXED_FORM, true, missing);
    EXPECT_EQ(report.result, VerifyResult::no_compiler);
    EXPECT_NE(report.summary.find("No Fortran compiler found"), std::string::npos);

    // VORNEL_FC names a compiler that is not there: no silent fall-back to gfortran.
    setenv("VORNEL_FC", "no-such-fortran-compiler", 1);
    EXPECT_EQ(verify_renumbering(source, source, FIXED_FORM, true, {}).result,
              VerifyResult::no_compiler);
    // Without this the next check would look for the missing named compiler again instead of
    // searching an empty PATH.
    unsetenv("VORNEL_FC");

    // Nothing on PATH.
    std::string saved_path = std::getenv("PATH");
    setenv("PATH", "", 1);
    EXPECT_EQ(verify_renumbering(source, source, FIXED_FORM, true, {}).result,
              VerifyResult::no_compiler);
    // TearDown does not restore PATH. The check above is an EXPECT, which does not leave the test
    // on failure, so this line is still reached.
    setenv("PATH", saved_path.c_str(), 1);
}

TEST_F(VerifyTest, CompilerThatHangsIsStopped) {
    fs::path child_pid = root_ / "child.pid";
    VerifyOptions options;
    // The script starts a sleep in the background, writes its process number ($!) to the file and
    // then blocks in wait. This gives a hanging compiler with a child whose fate can be checked
    // later.
    options.compiler = fake_compiler("sleep 30 &\necho $! > '" + child_pid.string() + "'\nwait\n");
    options.time_limit = std::chrono::milliseconds(300);
    std::string source = write("a.f", kDo10iSource);
    auto started = std::chrono::steady_clock::now();
    VerifyReport report = verify_renumbering(source, source, FIXED_FORM, true, options);
    auto took = std::chrono::steady_clock::now() - started;
    EXPECT_EQ(report.result, VerifyResult::source_not_compilable);
    EXPECT_NE(report.error_line.find("stopped after 300 milliseconds"), std::string::npos)
        << report.error_line;
    // The bound lies far above the 300 millisecond limit, to allow for slow machines, but below
    // the 30 seconds of the sleep, so waiting for the child to finish would fail.
    EXPECT_LT(took, std::chrono::seconds(10));
    EXPECT_FALSE(temp_folders_left());

    // The compiler's own children are stopped with it.
    std::string pid;
    std::ifstream(child_pid) >> pid;
    // An empty number would turn the path below into /proc//stat, which is the system-wide
    // statistics file and not a process.
    ASSERT_FALSE(pid.empty());
    std::string state = "gone";
    // A killed process does not vanish at once, so its state is polled up to 100 times, 20
    // milliseconds apart, about two seconds in all.
    for (int i = 0; i < 100; ++i) {
        std::ifstream stat("/proc/" + pid + "/stat");
        std::string line;
        if (!std::getline(stat, line))
            break;
        // The state letter follows the command name in parentheses: "4711 (sleep) S 1" gives "S".
        // The last parenthesis is searched because the name itself may contain one; adding 2 skips
        // it and the blank.
        state = line.substr(line.rfind(')') + 2, 1);
        // Z is a zombie: the process has ended and only waits for its parent to collect it, so it
        // counts as stopped.
        if (state == "Z")
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(state == "gone" || state == "Z") << state;
}

TEST_F(VerifyTest, CompilerOutputIsEscaped) {
    VerifyOptions options;
    // The shell's printf turns the octal codes into real control characters: one sequence that
    // clears the screen and one that sets the window title, followed by an error line. Exit status
    // 1 makes the compilation fail.
    options.compiler = fake_compiler("printf '\\033[2J\\033]0;x\\007Error: bad\\n'\nexit 1\n");
    std::string source = write("a.f", kDo10iSource);
    VerifyReport report = verify_renumbering(source, source, FIXED_FORM, true, options);
    EXPECT_EQ(report.result, VerifyResult::source_not_compilable);
    EXPECT_EQ(report.compiler_output.find('\033'), std::string::npos);
    EXPECT_EQ(report.error_line.find('\033'), std::string::npos);
    EXPECT_NE(report.compiler_output.find("\\x1b[2J"), std::string::npos) << report.compiler_output;
    // Tab and newline stay as they are. The carriage return becomes the text \x0d, followed by the
    // letter d of the input, and the delete character becomes \x7f.
    EXPECT_EQ(escape_control_characters("a\tb\nc\rd\x7f"), "a\tb\nc\\x0dd\\x7f");
}

} // namespace
} // namespace vornel::verify
