// The engine on whole programs: each case's text comes out as written below,
// modernizing it again changes nothing, and, where gfortran is installed, the
// source and the result print the same and the result draws none of the DO
// warnings unless a loop was left.
#include "modernize/modernize_engine.h"
#include "support/files.h"
#include "support/fortran_compiler.h"
#include "support/temp_folder.h"
#include "verify/verify_renumbering.h"

#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace vornel::modernize {
namespace {

// One program and what the engine must make of it. The table of these serves two tests: one
// compares text and counts, the other compiles and runs source and result, so each source must be
// a complete program that gfortran accepts with the case's flag.
struct ModernizeCase {
    const char* name;
    SourceForm form;
    const char* source;
    // Null means the engine must hand the source back unchanged; the text test then compares
    // against source instead.
    const char* expected;
    int loops_converted;
    // Counts terminals that several loops ended on, not the loops: two loops closing on one
    // CONTINUE give 2 for loops_converted and 1 here.
    int shared_terminations;
    // A label still named by a jump or an ASSIGN moves to the END DO and does not count here.
    int labels_removed;
    int loops_left;
    // Passed when building both the source and the result, for cases that need an option such as
    // -cpp; null adds no flag. The later search for DO warnings runs without it.
    const char* compiler_flag = nullptr;
};

// The first entry shows how the counts fit together. Two DO 10 loops share one CONTINUE, so two
// are converted and one sharing is undone. GO TO 10 in the J loop means "next J", so label 10 goes
// on the inner END DO, the outer loop gets a bare one, and no label is removed. In the second
// entry the jump comes from the outer body, where the inner END DO would be the wrong target, so
// both loops are left.
const ModernizeCase CASES[] = {
    {"nested loops sharing a CONTINUE, jumped to from the innermost", SourceForm::fixed,
     R"(      PROGRAM P
      INTEGER I, J, K
      K = 0
      DO 10 I = 1, 3
         DO 10 J = 1, 4
            IF (J .EQ. 2) GO TO 10
            K = K + I*J
   10 CONTINUE
      PRINT *, K
      END
)",
     R"(      PROGRAM P
      INTEGER I, J, K
      K = 0
      DO I = 1, 3
         DO J = 1, 4
            IF (J .EQ. 2) GO TO 10
            K = K + I*J
   10    END DO
      END DO
      PRINT *, K
      END
)",
     2, 1, 0, 0},
    {"a jump to the shared terminal from the outer loop's body", SourceForm::fixed,
     R"(      PROGRAM P
      INTEGER I, J, K
      K = 0
      DO 10 I = 1, 3
      IF (I .EQ. 2) GO TO 10
      DO 10 J = 1, 2
      K = K + J
   10 CONTINUE
      PRINT *, K
      END
)",
     nullptr, 0, 0, 0, 2},
    {"a terminal other than CONTINUE, its label then unused; DO 10, and DO WHILE",
     SourceForm::fixed,
     R"(      PROGRAM P
      INTEGER I, K
      K = 0
      DO 20 I = 1, 3
   20 K = K + I
      DO 30, I = 1, 2
         K = K * 2
   30 CONTINUE
      DO 40 WHILE (K .LT. 100)
         K = K + 7
   40 CONTINUE
      PRINT *, K
      END
)",
     R"(      PROGRAM P
      INTEGER I, K
      K = 0
      DO I = 1, 3
      K = K + I
      END DO
      DO I = 1, 2
         K = K * 2
      END DO
      DO WHILE (K .LT. 100)
         K = K + 7
      END DO
      PRINT *, K
      END
)",
     3, 0, 3, 0},
    {"fixed form without blanks, and TABs", SourceForm::fixed,
     "      PROGRAM P\n      INTEGER I, K\n      K = 0\n      DO30I=1,3\n\tK = K + I\n"
     "30\tCONTINUE\n      PRINT *, K\n      END\n",
     "      PROGRAM P\n      INTEGER I, K\n      K = 0\n      DO I=1,3\n\tK = K + I\n"
     "      END DO\n      PRINT *, K\n      END\n",
     1, 0, 1, 0},
    {"DO 10 without control, left by EXIT", SourceForm::fixed,
     R"(      PROGRAM P
      INTEGER K
      K = 0
      DO 50
         K = K + 3
         IF (K .GT. 20) EXIT
   50 CONTINUE
      PRINT *, K
      END
)",
     R"(      PROGRAM P
      INTEGER K
      K = 0
      DO
         K = K + 3
         IF (K .GT. 20) EXIT
      END DO
      PRINT *, K
      END
)",
     1, 0, 1, 0},
    {"an arithmetic IF inside; its targets keep their labels", SourceForm::fixed,
     R"(      PROGRAM P
      INTEGER I, K
      K = 0
      DO 70 I = 1, 3
         IF (I - 2) 50, 60, 50
   50    K = K + 1
   60    K = K + 10
   70 CONTINUE
      PRINT *, K
      END
)",
     R"(      PROGRAM P
      INTEGER I, K
      K = 0
      DO I = 1, 3
         IF (I - 2) 50, 60, 50
   50    K = K + 1
   60    K = K + 10
      END DO
      PRINT *, K
      END
)",
     1, 0, 1, 0},
    {"an ASSIGNed terminal label stays on its END DO", SourceForm::fixed,
     R"(      PROGRAM P
      INTEGER I, K, L
      K = 0
      DO 80 I = 1, 3
         ASSIGN 80 TO L
         IF (I .EQ. 2) GO TO L, (80)
         K = K + I
   80 CONTINUE
      PRINT *, K
      END
)",
     R"(      PROGRAM P
      INTEGER I, K, L
      K = 0
      DO I = 1, 3
         ASSIGN 80 TO L
         IF (I .EQ. 2) GO TO L, (80)
         K = K + I
   80 END DO
      PRINT *, K
      END
)",
     1, 0, 0, 0},
    {"labels named only as formats stay, others go", SourceForm::fixed,
     R"(      PROGRAM P
      INTEGER K
      K = 5
   95 WRITE (6, 90) K
   90 FORMAT (I5)
   96 FORMAT (I7)
      END
)",
     R"(      PROGRAM P
      INTEGER K
      K = 5
      WRITE (6, 90) K
   90 FORMAT (I5)
   96 FORMAT (I7)
      END
)",
     0, 0, 1, 0},
    {"continuation lines in the DO and in its terminal", SourceForm::fixed,
     R"(      PROGRAM P
      INTEGER I, K
      K = 0
      DO 20 I = 1,
     &   3
   20 K = K +
     &  I
      PRINT *, K
      END
)",
     R"(      PROGRAM P
      INTEGER I, K
      K = 0
      DO I = 1,
     &   3
      K = K +
     &  I
      END DO
      PRINT *, K
      END
)",
     1, 0, 1, 0},
    {"columns 73-80 stay where they were", SourceForm::fixed,
     R"(      PROGRAM P                                                         SEQ00010
      INTEGER I, K                                                      SEQ00020
      K = 0                                                             SEQ00030
      DO 10 I = 1, 3                                                    SEQ00040
         K = K + I                                                      SEQ00050
   10 CONTINUE                                                          SEQ00060
      PRINT *, K                                                        SEQ00070
      END                                                               SEQ00080
)",
     R"(      PROGRAM P                                                         SEQ00010
      INTEGER I, K                                                      SEQ00020
      K = 0                                                             SEQ00030
      DO I = 1, 3                                                       SEQ00040
         K = K + I                                                      SEQ00050
      END DO                                                            SEQ00060
      PRINT *, K                                                        SEQ00070
      END                                                               SEQ00080
)",
     1, 0, 1, 0},
    {"free form, lower case, a comment after the terminal", SourceForm::free,
     R"(program p
  integer :: i, j, k
  k = 0
  do 10 i = 1, 3
    do 10 j = 1, 2
      k = k + i*j
10 continue ! both loops
  print *, k
end program p
)",
     R"(program p
  integer :: i, j, k
  k = 0
  do i = 1, 3
    do j = 1, 2
      k = k + i*j
    end do ! both loops
  end do
  print *, k
end program p
)",
     2, 1, 1, 0},
    {"a jump into the loop from outside", SourceForm::fixed,
     R"(      PROGRAM P
      INTEGER I, K
      K = 0
      I = 1
      GO TO 5
      DO 10 I = 1, 3
    5    K = K + I
   10 CONTINUE
      PRINT *, K
      END
)",
     nullptr, 0, 0, 0, 1},
    {"a DO in a preprocessor branch that ends outside it", SourceForm::fixed,
     R"(      PROGRAM P
      INTEGER I, K
      K = 0
#ifdef TWICE
      DO 10 I = 1, 2
#else
      DO 10 I = 1, 3
#endif
         K = K + I
   10 CONTINUE
      PRINT *, K
      END
)",
     nullptr, 0, 0, 0, 2, "-cpp"},
    {"a label named in an OpenMP conditional line stays", SourceForm::fixed,
     R"(      PROGRAM P
      INTEGER I, K
      K = 0
      DO 10 I = 1, 3
!$       IF (I .EQ. 2) GO TO 10
         K = K + I
   10 CONTINUE
      PRINT *, K
      END
)",
     R"(      PROGRAM P
      INTEGER I, K
      K = 0
      DO I = 1, 3
!$       IF (I .EQ. 2) GO TO 10
         K = K + I
   10 END DO
      PRINT *, K
      END
)",
     1, 0, 0, 0, "-fopenmp"},
    {"a label named in a debug line stays", SourceForm::fixed,
     "      PROGRAM P\n      INTEGER K\n      K = 1\nD     IF (K .EQ. 1) GO TO 20\n"
     "   10 K = 2\n   20 PRINT *, K\n      END\n",
     "      PROGRAM P\n      INTEGER K\n      K = 1\nD     IF (K .EQ. 1) GO TO 20\n"
     "      K = 2\n   20 PRINT *, K\n      END\n",
     0, 0, 1, 0, "-fd-lines-as-code"},
    {"labels are local to their unit", SourceForm::fixed,
     R"(      PROGRAM P
      INTEGER K
      K = 0
      CALL S(K)
   10 PRINT *, K
      END
      SUBROUTINE S(K)
      INTEGER I, K
      DO 10 I = 1, 2
         IF (I .EQ. 2) GO TO 10
         K = K + 1
   10 CONTINUE
      END
)",
     R"(      PROGRAM P
      INTEGER K
      K = 0
      CALL S(K)
      PRINT *, K
      END
      SUBROUTINE S(K)
      INTEGER I, K
      DO I = 1, 2
         IF (I .EQ. 2) GO TO 10
         K = K + 1
   10 END DO
      END
)",
     1, 0, 1, 0},
};

// Only the form varies by case; the other settings keep their defaults, so no case here cuts
// columns 73-80.
ModernizeSettings settings_for(const ModernizeCase& c) {
    ModernizeSettings settings;
    settings.form = c.form;
    return settings;
}

TEST(ModernizeEngine, GivesEachShapeItsTextAndIsIdempotent) {
    for (const ModernizeCase& c : CASES) {
        SCOPED_TRACE(c.name);
        const ModernizeEngine engine(settings_for(c));
        const ModernizeResult result = engine.modernize(c.source);
        ASSERT_EQ(result.status, ModernizeStatus::completed);
        // Taking the source for a null expectation lets one comparison cover changed and unchanged
        // programs alike.
        const std::string expected = c.expected != nullptr ? c.expected : c.source;
        EXPECT_EQ(result.text, expected);
        // The flag is checked against the text itself, so an engine that reports a change without
        // making one, or the reverse, fails here.
        EXPECT_EQ(result.changed, result.text != c.source);
        EXPECT_EQ(result.counts.loops_converted, c.loops_converted);
        EXPECT_EQ(result.counts.shared_terminations_undone, c.shared_terminations);
        EXPECT_EQ(result.counts.labels_removed, c.labels_removed);
        EXPECT_EQ(result.counts.loops_left, c.loops_left);
        // The list of records and the count must agree: a loop that is left has a record, and the
        // loop below wants a reason in it.
        EXPECT_EQ(static_cast<int>(result.loops_left.size()), c.loops_left);
        for (const LoopLeftRecord& left : result.loops_left) {
            EXPECT_FALSE(left.reason.empty());
        }
        // The second pass takes the first one's output as its source. Loops that were left are
        // still there and must be left again, and a label kept the first time must not be dropped
        // now.
        const ModernizeResult again = engine.modernize(result.text);
        EXPECT_EQ(again.text, result.text);
        EXPECT_FALSE(again.changed);
    }
}

// Labels whose removal would change how the text after them reads: a
// number after a free-form label would become the label, a "!" after one
// would make its line a comment, and a fixed-form line of a label alone
// would become a blank line, its continuation lines then continuing the
// statement before it.
TEST(ModernizeEngine, KeepsALabelWhoseRemovalWouldChangeTheTextAfterIt) {
    // In the first source, dropping 9 would leave 40 to be read as the label of the PRINT. In the
    // third, label 4 stands alone on its line; without it that line is blank and "&X = 1" would
    // continue the FORMAT above.
    const struct {
        SourceForm form;
        std::string source;
    } cases[] = {
        {SourceForm::free, "program p\n9  40 print *, 1\nend program p\n"},
        {SourceForm::free, "program p\n  do 10 , 20, 30\n  x = 1\n10 continue\nend program p\n"},
        {SourceForm::fixed, "      PROGRAM P\n    1 FORMAT (I3)\n    4\n     &X = 1\n      END\n"},
        {SourceForm::fixed, "      PROGRAM P\n20! c\n     &X = 1\n      END\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        ModernizeSettings settings;
        settings.form = c.form;
        const ModernizeResult result = ModernizeEngine(settings).modernize(c.source);
        EXPECT_EQ(result.text, c.source);
        EXPECT_FALSE(result.changed);
    }
}

// A TAB in the label field puts the next character in column 7: the columns
// past 72 begin six bytes earlier, and stay where they were.
TEST(ModernizeEngine, KeepsTheColumnsPastTheLineLengthInPlaceAfterALabelFieldTab) {
    // Taking "10 " out of the DO line shortens it by three characters, so the expected text has
    // three more blanks before SEQ00040. On the terminal line, 14 characters and 58 blanks become
    // 12 characters and 60 blanks: 72 both times, with SEQ00060 starting in column 73.
    const std::string body(54, ' ');
    const std::string source = "\tDO 10 I = 1, 3" + body + "SEQ00040\n" +
                               "\tK = K + I\n"
                               "   10 CONTINUE" +
                               std::string(58, ' ') + "SEQ00060\n";
    // The settings are left at their defaults, so this fixed-form source relies on fixed being the
    // default form.
    const ModernizeResult result = ModernizeEngine(ModernizeSettings()).modernize(source);
    EXPECT_EQ(result.text, "\tDO I = 1, 3" + body + "   SEQ00040\n" + "\tK = K + I\n" +
                               "      END DO" + std::string(60, ' ') + "SEQ00060\n");
}

// Text the statements do not show may name any label: a loop around it is
// left, and its unit keeps its labels.
TEST(ModernizeEngine, IncludedTextLeavesTheLoopAroundItAndTheUnitsLabels) {
    // The Fortran INCLUDE line and the preprocessor's #include must give the same reason. Label 20
    // on END is named nowhere in the source, yet it has to stay, because the included text might
    // name it.
    const struct {
        const char* source;
        const char* reason;
    } cases[] = {
        {"      DO 10 I = 1, 3\n      INCLUDE 'body.inc'\n   10 CONTINUE\n   20 END\n",
         "an INCLUDE inside the loop"},
        {"      DO 10 I = 1, 3\n#include \"body.h\"\n   10 CONTINUE\n   20 END\n",
         "an INCLUDE inside the loop"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        const ModernizeResult result = ModernizeEngine(ModernizeSettings()).modernize(c.source);
        EXPECT_EQ(result.text, c.source);
        // An ASSERT, since the lines below index the first record and would read past the end of
        // an empty list.
        ASSERT_EQ(result.loops_left.size(), 1U);
        EXPECT_EQ(result.loops_left[0].reason, c.reason);
        // Lines count from 1: line is the DO that was left, other_line is the include that caused
        // it.
        EXPECT_EQ(result.loops_left[0].line, 1);
        EXPECT_EQ(result.loops_left[0].other_line, 2);
    }
}

TEST(ModernizeEngine, CutsTheColumnsPastTheLineLengthOfAChangedLineOnlyWhenAsked) {
    // The middle line needs no change, so it shows that the cut applies to changed lines alone:
    // its SEQ00050 must survive even with truncation on.
    const std::string source =
        "      DO 10 I = 1, 3                                                    SEQ00040\n"
        "         K = K + I                                                      SEQ00050\n"
        "   10 CONTINUE                                                          SEQ00060\n";
    ModernizeSettings settings;
    settings.truncate_73_80 = true;
    const ModernizeResult result = ModernizeEngine(settings).modernize(source);
    // The blanks that led up to column 73 go with the cut text, so the changed lines end right
    // after their statements.
    EXPECT_EQ(result.text,
              "      DO I = 1, 3\n"
              "         K = K + I                                                      "
              "SEQ00050\n"
              "      END DO\n");
    // Each cut is said, on the line it was made.
    ASSERT_EQ(result.diagnostics.size(), 2U);
    EXPECT_EQ(result.diagnostics[0].line, 1);
    EXPECT_EQ(result.diagnostics[0].message, "the columns past 72 were cut off");
    EXPECT_EQ(result.diagnostics[1].line, 3);
    // Kept, they stand in their columns and nothing is said.
    settings.truncate_73_80 = false;
    const ModernizeResult kept = ModernizeEngine(settings).modernize(source);
    EXPECT_TRUE(kept.diagnostics.empty());
    // "      END DO" is 12 characters and 60 blanks bring it to 72, which puts SEQ00060 back in
    // column 73.
    const std::string end_do = "      END DO" + std::string(60, ' ') + "SEQ00060\n";
    // Only the tail is compared. Were the result shorter than end_do, the subtraction would wrap
    // round and substr would throw, which also fails the test.
    EXPECT_EQ(kept.text.substr(kept.text.size() - end_do.size()), end_do);
}

// Pieces of gfortran's messages, looked for as plain substrings, so they have to match the
// compiler's wording letter for letter.
const char* const DO_WARNINGS[] = {
    "Shared DO termination",
    "DO termination statement which is not END DO or CONTINUE",
    "Labeled DO statement",
};

// The outcome of compiling and then running. ok holds only when both steps succeeded; messages has
// what the compiler wrote, and output stays empty when the program was not built.
struct Built {
    bool ok = false;
    std::string messages;
    std::string output;
};

// Compiles `text` as a program with `flags` and runs it.
Built build_and_run(const test_support::TempFolder& folder, const std::string& name,
                    const std::string& text, const std::vector<std::string>& flags) {
    Built built;
    // All four files take their names from name, so a later call with the same name in the same
    // folder writes over them.
    const std::filesystem::path source = folder / name;
    const std::filesystem::path program = folder / (name + ".exe");
    const std::filesystem::path messages = folder / (name + ".messages");
    const std::filesystem::path output = folder / (name + ".output");
    test_support::write_file(source, text);
    std::vector<std::string> arguments{test_support::gfortran_path()};
    arguments.insert(arguments.end(), flags.begin(), flags.end());
    arguments.insert(arguments.end(), {source.string(), "-o", program.string()});
    std::string error;
    built.ok = test_support::run_tool(arguments, messages, error);
    built.messages = test_support::read_file(messages);
    // The folder may still hold the program an earlier case built under this name. Running only
    // after a successful compile keeps that old program's output from passing for this one's.
    if (built.ok) {
        // From here ok tells how the run went; the compiler's success is already known.
        built.ok = test_support::run_tool({program.string()}, output, error);
        built.output = test_support::read_file(output);
    }
    return built;
}

// Collects what gfortran says about text without building it.
std::string messages_for(const test_support::TempFolder& folder, const std::string& name,
                         const std::string& text, const std::vector<std::string>& flags) {
    const std::filesystem::path source = folder / name;
    const std::filesystem::path messages = folder / (name + ".syntax");
    test_support::write_file(source, text);
    std::vector<std::string> arguments{test_support::gfortran_path()};
    arguments.insert(arguments.end(), flags.begin(), flags.end());
    arguments.insert(arguments.end(), {"-fsyntax-only", source.string()});
    std::string error;
    // The outcome is dropped on purpose: under -std=f2018 the compiler may refuse a program for
    // features such as ASSIGN that the engine does not touch, and the messages are wanted all the
    // same.
    test_support::run_tool(arguments, messages, error);
    return test_support::read_file(messages);
}

TEST(ModernizeEngine, ResultsRunAsTheirSourcesWithoutTheDoWarnings) {
    if (test_support::gfortran_path().empty()) {
        GTEST_SKIP() << "gfortran is not installed";
    }
    test_support::TempFolder folder("vornel-modernize-");
    for (const ModernizeCase& c : CASES) {
        SCOPED_TRACE(c.name);
        // gfortran tells fixed from free form by the extension, so it must agree with the form the
        // engine was given.
        const std::string extension = c.form == SourceForm::fixed ? ".f" : ".f90";
        const ModernizeResult result = ModernizeEngine(settings_for(c)).modernize(c.source);
        std::vector<std::string> flags;
        if (c.compiler_flag != nullptr) {
            flags.push_back(c.compiler_flag);
        }
        const Built before = build_and_run(folder, "before" + extension, c.source, flags);
        const Built after = build_and_run(folder, "after" + extension, result.text, flags);
        // The source is checked first, so a case that does not compile or run by itself is told
        // apart from a result the engine spoiled.
        ASSERT_TRUE(before.ok) << before.messages;
        ASSERT_TRUE(after.ok) << after.messages;
        EXPECT_EQ(after.output, before.output);
        // A loop that was left still has its labelled DO, so the warnings are expected there. Its
        // output has been compared by now.
        if (c.loops_left != 0) {
            continue;
        }
        // The text is judged by the compiler's default standard and by Fortran 2018, and both sets
        // of messages are searched together. Both calls write the same .syntax file, but each
        // reads it back before it returns.
        const std::string messages =
            messages_for(folder, "after" + extension, result.text, {}) +
            messages_for(folder, "after" + extension, result.text, {"-std=f2018"});
        for (const char* warning : DO_WARNINGS) {
            EXPECT_EQ(messages.find(warning), std::string::npos) << messages;
        }
    }
}

// The renumbering engine's fixtures, every label form in them, modernized
// and compiled against their sources as the run's verification does.
TEST(ModernizeEngine, TheRenumberingFixturesCompileToTheSamePrograms) {
    if (test_support::gfortran_path().empty()) {
        GTEST_SKIP() << "gfortran is not installed";
    }
    const std::filesystem::path fixtures = RENUMBER_FIXTURES_DIR;
    test_support::TempFolder folder("vornel-modernize-");
    int changed = 0;
    for (const auto& entry : std::filesystem::directory_iterator(fixtures)) {
        const std::string name = entry.path().filename().string();
        SCOPED_TRACE(name);
        const std::string extension = entry.path().extension().string();
        // Any extension other than .f and .F is taken as free form.
        const bool fixed = extension == ".f" || extension == ".F";
        ModernizeSettings settings;
        settings.form = fixed ? SourceForm::fixed : SourceForm::free;
        const std::string source = test_support::read_file(entry.path());
        const ModernizeResult result = ModernizeEngine(settings).modernize(source);
        ASSERT_EQ(result.status, ModernizeStatus::completed);
        // An unchanged text would only be compared with itself, so it is neither verified nor
        // counted.
        if (!result.changed) {
            continue;
        }
        // Keeping the fixture's name keeps its extension, and with it the form the compiler
        // assumes.
        const std::filesystem::path modernized = folder / name;
        test_support::write_file(modernized, result.text);
        verify::VerifyOptions options;
        // Modernizing takes labels out, which a plain renumbering does not, so the comparison is
        // asked to allow for labels that nothing jumps to.
        options.set_aside_unjumped_labels = true;
        const verify::VerifyReport report =
            verify::verify_renumbering(entry.path().string(), modernized.string(),
                                       fixed ? FIXED_FORM : FREE_FORM, true, options);
        if (report.result == verify::VerifyResult::source_not_compilable) {
            continue; // needs options of its own (-fdec)
        }
        EXPECT_EQ(report.result, verify::VerifyResult::equal)
            << report.summary << " " << report.error_line;
        ++changed;
    }
    // Unchanged and skipped fixtures do not count, so this floor keeps the test from passing
    // without having compared anything.
    EXPECT_GE(changed, 5);
}

// Programs of loop nests made at random from a fixed seed: DO and DO 10,
// terminals shared or not, CONTINUE or an assignment at the end, jumps to
// the innermost and to outer terminals, arithmetic IFs inside.  Each result
// compiles to the same program as its source.
class LoopNestProgram {
public:
    // The seed alone decides the program, so a failing seed can be run again. Another standard
    // library may draw other numbers from it, since the mapping in uniform_int_distribution is
    // left to the library.
    explicit LoopNestProgram(unsigned seed) : random_(seed) {}

    // Writes one to three outermost nests, one after another. Calling it again on the same object
    // gives a different program, because the generator and the label counter carry on.
    std::string text() {
        std::string program = "      PROGRAM G\n      INTEGER I1, I2, I3, I4, K\n      K = 0\n";
        for (int n = pick(1, 3); n > 0; --n) {
            // An outermost nest must not share: with no enclosing terminals, there is no label for
            // it to take over.
            nest(0, {}, false, program);
        }
        return program + "      PRINT *, K\n      END\n";
    }

private:
    // Both ends are included. Each call moves the generator on, so adding or reordering calls
    // changes the programs that all the seeds give.
    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
    bool chance(int percent) { return pick(1, 100) <= percent; }
    // Depth 0 gives six blanks, so the statement starts in column 7, the first one fixed form
    // allows; each level adds three.
    static std::string indent(int depth) {
        return std::string(static_cast<std::size_t>(6 + 3 * depth), ' ');
    }
    // Puts the label right-aligned in columns 1-5 and leaves column 6 blank, since a character
    // there would mark a continuation. Label 110 at depth 1 gives two blanks, 110 and four blanks,
    // so the statement starts in column 10, level with indent(1). The label may have at most five
    // digits.
    static std::string labelled(int label, int depth) {
        std::string field = std::to_string(label);
        return std::string(5 - field.size(), ' ') + field +
               std::string(static_cast<std::size_t>(1 + 3 * depth), ' ');
    }

    // A sharing nest closes with its parent: nothing may follow it there.
    void nest(int depth, std::vector<int> terminals, bool share, std::string& out) {
        // Depths 0 to 3 give I1 to I4, the variables text() declares, so nested loops do not share
        // a variable.
        const std::string variable = "I" + std::to_string(depth + 1);
        // A sharing nest reuses its parent's label. Any other takes a fresh one: the counter
        // starts at 100 and is raised first, so the first label is 110.
        const int terminal = share ? terminals.back() : (next_label_ += 10);
        out += indent(depth) + "DO " + std::to_string(terminal) + (chance(50) ? ", " : " ") +
               variable + " = 1, " + std::to_string(pick(1, 3)) + "\n";
        // terminals is a copy, so this entry is seen by this nest and the nests inside it, not by
        // the parent's later statements. The last entry is the innermost terminal.
        terminals.push_back(terminal);
        for (int n = pick(1, 3); n > 0; --n) {
            const int kind = pick(1, 100);
            // The draw gives nests up to 35, jumps up to 60, arithmetic IFs up to 75 and
            // assignments above that. At depth 3 a draw of 35 or less falls through to the jump,
            // which keeps the loops within I4.
            if (kind <= 35 && depth < 3) {
                const bool child_shares = chance(40);
                nest(depth + 1, terminals, child_shares, out);
                // The shared terminal is yet to be written by the nest that owns it, so the child
                // is still open; another statement here would land in the child's body instead of
                // this one.
                if (child_shares) {
                    break;
                }
            } else if (kind <= 60) {
                // Six times in ten the innermost terminal, otherwise any enclosing one, which may
                // be the innermost again. When a sharing child follows, this becomes a jump from
                // the outer body to a shared terminal, a shape the engine leaves.
                const int target = chance(60) ? terminals.back()
                                              : terminals[static_cast<std::size_t>(pick(
                                                    0, static_cast<int>(terminals.size()) - 1))];
                out += indent(depth + 1) + "IF (MOD(K, " + std::to_string(pick(2, 4)) +
                       ") .EQ. 0) GO TO " + std::to_string(target) + "\n";
            } else if (kind <= 75) {
                // A negative value goes to first, zero or more to second. With K = 2 and 5
                // subtracted, K gains 3 and then 1, as first runs on into second; with K = 5 it
                // gains only 1. Both labels are jump targets inside the loop and must survive.
                const int first = next_label_ += 10;
                const int second = next_label_ += 10;
                out += indent(depth + 1) + "IF (K - " + std::to_string(pick(0, 5)) + ") " +
                       std::to_string(first) + ", " + std::to_string(second) + ", " +
                       std::to_string(second) + "\n";
                out += labelled(first, depth + 1) + "K = K + 3\n";
                out += labelled(second, depth + 1) + "K = K + 1\n";
            } else {
                out += indent(depth + 1) + "K = K + " + std::to_string(pick(1, 9)) + "\n";
            }
        }
        // Only the nest that took the label writes its terminal, at its own depth, and that closes
        // all the nests sharing it. Four times in ten it is an assignment, which must stay in the
        // loop body when the label goes.
        if (!share) {
            out += labelled(terminal, depth) + (chance(60) ? "CONTINUE" : "K = K + " + variable) +
                   "\n";
        }
    }

    std::mt19937 random_;
    int next_label_ = 100;
};

TEST(ModernizeEngine, RandomLoopNestsCompileToTheSamePrograms) {
    if (test_support::gfortran_path().empty()) {
        GTEST_SKIP() << "gfortran is not installed";
    }
    test_support::TempFolder folder("vornel-modernize-");
    int converted = 0;
    int left = 0;
    // The range is fixed, so every run tries the same seeds, and the trace names the one that
    // failed.
    for (unsigned seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        const std::string source = LoopNestProgram(seed).text();
        const ModernizeResult result = ModernizeEngine(ModernizeSettings()).modernize(source);
        ASSERT_EQ(result.status, ModernizeStatus::completed);
        converted += result.counts.loops_converted;
        left += result.counts.loops_left;
        // The seed in the name keeps each pair of files apart from the others in the folder.
        const std::filesystem::path original = folder / ("source" + std::to_string(seed) + ".f");
        const std::filesystem::path modernized = folder / ("result" + std::to_string(seed) + ".f");
        test_support::write_file(original, source);
        test_support::write_file(modernized, result.text);
        verify::VerifyOptions options;
        options.set_aside_unjumped_labels = true;
        const verify::VerifyReport report = verify::verify_renumbering(
            original.string(), modernized.string(), FIXED_FORM, true, options);
        // Programs with loops left are compared too, as other loops in them may have been
        // converted. A failure prints both texts, so it can be studied without generating them
        // again.
        EXPECT_EQ(report.result, verify::VerifyResult::equal) << report.summary << "\n"
                                                              << source << "\n"
                                                              << result.text;
    }
    // The seeds give both kinds.
    EXPECT_GT(converted, 40);
    // Both totals depend on what the generator draws: a change to its percentages can trip these
    // two checks though the engine is unchanged.
    EXPECT_GT(left, 0);
}

} // namespace
} // namespace vornel::modernize
