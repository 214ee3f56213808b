// Statements broken over continuation lines at awkward points: each program
// is built and run by gfortran before and after renumbering, which must print
// the same, at numberings that shrink, keep and grow
// the labels, with the whole file one numbering space and each unit alone.
#include "support/fortran_compiler.h"
#include "tests/renumber/renumber_test_support.h"

#include <cctype>
#include <gtest/gtest.h>

namespace vornel::renumber_test {
namespace {

// One program to renumber. The name becomes part of the GoogleTest name, so it must be unique and
// hold only letters, digits and underscores. The form selects both the file extension and the
// compiler option.
struct BrokenStatement {
    const char* name;
    int form;
    std::vector<std::string> lines;
    // "conditional_lines" shows why both builds count: without OpenMP it prints SERIAL, NO and 0,
    // with it only 1, because the jumps to 7 and 8 then become code. A label missed on such a line
    // would not show in the plain build.
    bool openmp = false; // built and run with -fopenmp as well
};

// Each program prints something that depends on where its labels lead. In
// "control_list_opened_at_line_end" the OPEN fails and ERR=7 skips K = 1, so label 7 prints 0. In
// "do_control_continued_before_its_comma" the four loops add 6, 30, 300 and 2000, so K ends as
// 2336; a loop ending at the wrong label would change the sum. A new case must print the same on
// each run, as outputs are compared exactly.
const BrokenStatement CASES[] = {
    {"control_list_opened_at_line_end",
     FIXED_FORM,
     {"      PROGRAM P", "      K = 0", "      OPEN(", "     1 UNIT=11,",
      "     2 FILE='/nonexistent/folder/x', STATUS='OLD',", "     4 ERR=7)", "      K = 1",
      "    7 WRITE(", "     &6, FMT=5) K", "    5 FORMAT (' K=', I3)", "      READ(",
      "     &11, *, END=3, ERR=3) K", "      WRITE (6, 5) -1", "    3 WRITE (6, 5) K",
      "      END"}},
    {"control_list_opened_at_line_end_free",
     FREE_FORM,
     {"program p", "  k = 0", "  open( &", "    unit=11, &",
      "    file='/nonexistent/folder/x', status='old', &", "    err=7)", "  k = 1", "7 write( &",
      "  &6, fmt=5) k", "5 format (' K=', i3)", "  read( &", "  &11, *, end=3, err=3) k",
      "  write (6, 5) -1", "3 write (6, 5) k", "end program"}},
    {"alternate_return_after_star_or_in_name",
     FIXED_FORM,
     {"      PROGRAM P", "      CALL S(*", "     & 7)", "      WRITE (6, *) 'NO'", "    7 CALL SU",
      "     &B(*8)", "      WRITE (6, *) 'NO'", "    8 WRITE (6, *) 'YES'", "      END",
      "      SUBROUTINE S(*)", "      RETURN 1", "      END", "      SUBROUTINE SUB(*)",
      "      RETURN 1", "      END"}},
    {"alternate_return_after_star_free",
     FREE_FORM,
     {"program p", "  call s(* &", "  7)", "  write (6, *) 'no'", "7 write (6, *) 'yes'",
      "end program", "subroutine s(*)", "  return 1", "end subroutine"}},
    {"statement_begun_after_semicolon_free",
     FREE_FORM,
     {"program p", "  k = 1; &", "  goto 7", "  write (6, *) 'no'", "7 write (6, *) k",
      "end program"}},
    {"do_control_continued_before_its_comma",
     FIXED_FORM,
     {"      PROGRAM P", "      N = 2", "      K = 0", "      DO 3 I =", "     & 1, 3",
      "    3 K = K + I", "      DO 4 I = 1", "     &, N", "    4 K = K + 10*I", "      DO 5 J",
      "     & = 1, N", "    5 K = K + 100*J", "      DO6I = 1", "     &, 2", "    6 K = K + 1000",
      "      WRITE (6, *) K", "      END"}},
    {"do_control_continued_free",
     FREE_FORM,
     {"program p", "  na = 3", "  k = 0", "  do 9 i = &", "  &1, na", "    k = k + i", "9 continue",
      "  write (6, *) k", "end program"}},
    {"label_digits_split_by_line_break",
     FIXED_FORM,
     {"      PROGRAM P", "      GO TO 1", "     &0", "      WRITE (6, *) 'NO'",
      "   10 WRITE (6, *) 'YES'", "      END"}},
    {"label_digits_split_by_line_break_free",
     FREE_FORM,
     {"program p", "  goto 1&", "  &2", "  write (6, *) 'no'", "12 write (6, *) 'yes'",
      "end program"}},
    {"hollerith_quote_before_semicolon",
     FIXED_FORM,
     {"      PROGRAM P", "      WRITE (6, 10) 5", "   10 FORMAT (1H', I3); GO TO 20",
      "      WRITE (6, *) 'NO'", "   20 WRITE (6, *) 'YES'", "      END"}},
    // The quote in column 72 and the one that begins the continuation line
    // are one doubled quote: the text after a label that gets shorter must
    // keep its columns.
    {"doubled_quote_straddling_column_72",
     FIXED_FORM,
     {"      PROGRAM P", "      K = 1",
      "      WRITE (6, 1000) 'AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA'", "     &'B'",
      " 1000 FORMAT (1X, A)",
      "      IF (K .GT. 0) WRITE (6, 1000) 'CCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCC'", "     &'D'",
      "      END"}},
    // OpenMP conditional lines: code to an OpenMP build, comments to others.
    {"conditional_lines",
     FIXED_FORM,
     {"      PROGRAM P", "      K = 0", "!$    K = 1", "!$    IF (K .EQ. 1) GO TO 7",
      "      WRITE (6, *) 'SERIAL'", "    7 CONTINUE", "C$    IF (K .EQ. 1) GO TO", "C$   &8",
      "      WRITE (6, *) 'NO'", "    8 WRITE (6, *) K", "      END"},
     true},
    {"conditional_lines_free",
     FREE_FORM,
     {"program p", "  k = 0", "!$ k = 1", "  !$ if (k == 1) goto 7", "  write (6, *) 'serial'",
      "7 continue", "!$ if (k == 1) &", "!$&  goto 8", "  write (6, *) 'no'", "8 write (6, *) k",
      "!$ 11 write (6, *) 'openmp'", "  goto 12", "12 continue", "end program"},
     true},
};

// The first label gets `start` and each later one `increment` more, so 100 by 10 gives 100, 110,
// 120. Fixed form has five columns for a label, so start plus all the steps must stay below
// 100000.
struct Numbering {
    int start;
    int increment;
};

// Labels that shrink to one digit, keep their width and grow to five.
const Numbering NUMBERINGS[] = {{1, 1}, {100, 10}, {90000, 1}};

// Builds and runs `source`; its output, or nothing with the reason in `error`.
std::optional<std::string> program_output(const fs::path& source, const fs::path& folder,
                                          bool fixed, bool openmp, std::string& error) {
    // All three files have fixed names in `folder`, so a later call with the same folder
    // overwrites them. The output is returned as a string and stays valid after that.
    const fs::path program = folder / "program";
    const fs::path messages = folder / "messages.txt";
    std::vector<std::string> arguments{test_support::gfortran_path(),
                                       fixed ? "-ffixed-form" : "-ffree-form", "-o",
                                       program.string(), source.string()};
    // With this option gfortran compiles the conditional lines, such as those that begin with !$,
    // as code.
    if (openmp) {
        arguments.push_back("-fopenmp");
    }
    // The compiler's messages go to a file; when the build fails they are added to `error`, so
    // that the test can show why.
    if (!test_support::run_tool(arguments, messages, error)) {
        error += read_file(messages);
        return std::nullopt;
    }
    const fs::path printed = folder / "printed.txt";
    // A program that builds but does not run successfully also counts as having no output, which
    // keeps it apart from one that prints nothing.
    if (!test_support::run_tool({program.string()}, printed, error)) {
        return std::nullopt;
    }
    return read_file(printed);
}

class BrokenStatements : public ::testing::TestWithParam<BrokenStatement> {};

// The original is built and run first to get the expected output. It is then renumbered in six
// ways, three numberings times two scopes, and each result is built and run again. An OpenMP case
// does this for both builds, which makes twelve runs of renumbered programs.
TEST_P(BrokenStatements, RenumberedProgramPrintsTheSame) {
    // Nothing can be compared without the compiler, so the test is skipped rather than failed.
    if (test_support::gfortran_path().empty()) {
        GTEST_SKIP() << "gfortran is not installed";
    }
    const BrokenStatement& shape = GetParam();
    const bool fixed = shape.form == FIXED_FORM;
    const std::string file_name = fixed ? "t.f" : "t.f90";
    const TempFolder work("vornel-broken-");
    const std::string text = join_lines(shape.lines);
    write_file(work / file_name, text);
    std::string error;
    std::vector<std::string> expected;
    // The order matters: the plain build fills expected[0] and the OpenMP build, if the case has
    // one, expected[1]. The loop over `expected` below relies on these positions.
    for (const bool openmp : {false, true}) {
        if (openmp && !shape.openmp) {
            break;
        }
        const auto printed = program_output(work / file_name, work.path(), fixed, openmp, error);
        // An original that does not build or run leaves nothing to compare with, so the test stops
        // here.
        ASSERT_TRUE(printed.has_value()) << error;
        expected.push_back(*printed);
    }
    for (const bool each_unit : {false, true}) {
        for (const Numbering& numbering : NUMBERINGS) {
            SCOPED_TRACE(std::to_string(numbering.start) + " by " +
                         std::to_string(numbering.increment) +
                         (each_unit ? ", each unit on its own" : ""));
            RenumberOptions options;
            options.start = numbering.start;
            options.increment = numbering.increment;
            options.form = shape.form;
            options.per_unit = each_unit;
            const RenumberRun run = renumber_text(text, options, file_name);
            ASSERT_EQ(run.result, RENUMBER_OK) << run.log;
            // Equal output is not enough, since a doubtful label may stand on a path the program
            // does not take. The log must therefore voice no doubt, and the text must hold no
            // question marks in place of a label.
            EXPECT_EQ(run.log.find("doubt"), std::string::npos) << run.log;
            EXPECT_EQ(run.output.find("?????"), std::string::npos) << run.output;
            // A folder of its own lets the renumbered file keep the name, and so the extension, of
            // the original without overwriting it.
            const fs::path renumbered = work / "renumbered" / file_name;
            fs::create_directories(renumbered.parent_path());
            write_file(renumbered, run.output);
            for (size_t i = 0; i < expected.size(); ++i) {
                // Index 1 is the OpenMP build, so each output is compared with that of the
                // original built the same way.
                const auto actual =
                    program_output(renumbered, renumbered.parent_path(), fixed, i == 1, error);
                ASSERT_TRUE(actual.has_value()) << error << "\nrenumbered file:\n" << run.output;
                EXPECT_EQ(*actual, expected[i]) << "renumbered file:\n" << run.output;
            }
        }
    }
}

// Gives each test the name of its case instead of an index, so a failure or a filter names the
// shape directly.
std::string case_name(const ::testing::TestParamInfo<BrokenStatement>& info) {
    return info.param.name;
}

// Makes one test per entry of CASES; a new entry needs no other change.
INSTANTIATE_TEST_SUITE_P(Shapes, BrokenStatements, ::testing::ValuesIn(CASES), case_name);

} // namespace
} // namespace vornel::renumber_test
