// Renumbering each program unit on its own: which unit each line belongs to,
// the jobs and their logs with per_unit set, the label-pass probe, and the
// gfortran equivalence of files whose units reuse each other's labels.
#include "renumber/source_reader.h"
#include "renumber/unit_spaces.h"
#include "support/fortran_compiler.h"
#include "tests/renumber/renumber_test_support.h"

#include <gtest/gtest.h>

namespace vornel::renumber_test {
namespace {

using renumber::ScopingUnit;
using renumber::UnitSpaces;

// Each unit numbered on its own.
RenumberOptions each_unit() {
    RenumberOptions options;
    options.per_unit = true;
    return options;
}

// SourceReader opens files by path, so the text goes through a file in a temporary folder. The
// checks are EXPECT, not ASSERT, because ASSERT returns without a value and cannot stand in a
// function that returns one; after a failure the caller still gets whatever `spaces` holds.
UnitSpaces unit_spaces_of(std::string_view source, int form, bool debug_lines_as_comments = true) {
    TempFolder folder;
    const fs::path path = folder.path() / "u.f";
    write_file(path, source);
    renumber::SourceReader reader;
    EXPECT_TRUE(reader.open(path.string()));
    UnitSpaces spaces;
    EXPECT_TRUE(
        renumber::find_unit_spaces(reader, form == FIXED_FORM, debug_lines_as_comments, spaces));
    return spaces;
}

// Each unit as "kind name@first line"; then, per source line, its unit.
std::string describe(const UnitSpaces& spaces, int line_count) {
    std::string text;
    for (const ScopingUnit& unit : spaces.units()) {
        text += std::to_string(unit.kind) + " " + unit.name + "@" +
                std::to_string(unit.first_line) + "; ";
    }
    text += "lines";
    for (int line = 1; line <= line_count; ++line) {
        // Lines count from 1, but the unit given for a line is an index into units(), from 0.
        text += " " + std::to_string(spaces.unit_of_line(line));
    }
    return text;
}

TEST(UnitSpaces, UnitsAndTheLinesTheyHold) {
    struct Case {
        const char* name;
        int form;
        std::vector<std::string> lines;
        std::string expected;
        bool debug_lines_as_comments = true;
    };
    const Case cases[] = {
        {"subprograms one after the other, comments with the unit before",
         FIXED_FORM,
         {"C     first", "      PROGRAM MAIN", "   10 CONTINUE", "      END", "C     next",
          "      REAL*8 FUNCTION Dot(N)", "      END", "      SUBROUTINE S", "      END",
          "      BLOCK DATA", "      END"},
         "0 MAIN@2; 3 Dot@6; 2 S@8; 1 @10; lines 0 0 0 0 0 1 1 2 2 3 3"},
        {"a main program without PROGRAM, then a subroutine",
         FIXED_FORM,
         {"   10 X = 1", "      END", "      SUBROUTINE S(A)", "      END"},
         "0 @1; 2 S@3; lines 0 0 1 1"},
        {"contained procedures and interface bodies; the host's END is the host's",
         FREE_FORM,
         {"module m", "interface", "  subroutine ext(n)", "  end subroutine", "end interface",
          "contains", "subroutine a", "end subroutine a", "function f(x)", "end function f",
          "end module m"},
         "4 m@1; 2 ext@3; 2 a@7; 3 f@9; lines 0 0 1 1 0 0 2 2 3 3 0"},
        {"an END the classifiers do not know, right before the next unit",
         FIXED_FORM,
         {"      SUBROUTINE A", "   10 CONTINUE", "      E N D", "      SUBROUTINE B",
          "   10 CONTINUE", "      END"},
         "2 A@1; 2 B@4; lines 0 0 0 1 1 1"},
        {"quoted headers, variables named like keywords and lower-case comment lines",
         FIXED_FORM,
         {"      SUBROUTINE A", "      PRINT *, ' SUBROUTINE X'", "c     subroutine y(n)",
          "c     end", "      PROGRAM = 1", "      REAL FUNCTION (2)", "      END",
          "      SUBROUTINE B", "      END"},
         "2 A@1; 2 B@8; lines 0 0 0 0 0 0 0 1 1"},
        {"a module whose END is not recognised after its procedures, then a program",
         FIXED_FORM,
         {"      MODULE M", "      CONTAINS", "      SUBROUTINE A", "      END SUBROUTINE",
          "      E N D MODULE", "      PROGRAM P", "   10 CONTINUE", "      END"},
         "4 M@1; 2 A@3; 0 P@6; lines 0 0 1 1 0 2 2 2"},
        {"a debug line taken for code ends a unit",
         FIXED_FORM,
         {"      SUBROUTINE A", "D     END", "   10 CONTINUE", "      END"},
         "2 A@1; 0 @3; lines 0 0 1 1",
         false},
        {"an END continued over two lines, units after a semicolon",
         FREE_FORM,
         {"subroutine a", "10 continue", "end sub&", "&routine a", "subroutine b; x = 1", "end"},
         "2 a@1; 2 b@5; lines 0 0 0 0 1 1"},
        {"fixed-form continuation lines stay with their statement",
         FIXED_FORM,
         {"      SUBROUTINE A", "      CALL X(1,", "     &2)", "      END", "      SUBROUTINE",
          "     & B", "      END"},
         "2 A@1; 2 B@5; lines 0 0 0 0 1 1 1"},
        {"a source without statements", FIXED_FORM, {"C     nothing"}, "lines 0"},
        // The preprocessor takes the line after a "\\" into the directive.
        {"a directive continued by a backslash holds the line after it",
         FREE_FORM,
         {"#define T(x) \\", "  call t(x)", "program p", "end program"},
         "0 p@3; lines 0 0 0 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const UnitSpaces spaces =
            unit_spaces_of(join_lines(c.lines), c.form, c.debug_lines_as_comments);
        EXPECT_EQ(describe(spaces, static_cast<int>(c.lines.size())), c.expected);
    }
}

TEST(UnitSpaces, HeadingNamesKindNameAndFirstLine) {
    EXPECT_EQ(renumber::unit_heading({2, "Solve", 12}),
              "--- SUBROUTINE Solve at Source Line (   12) ---");
    EXPECT_EQ(renumber::unit_heading({1, "", 1}), "--- BLOCK DATA at Source Line (    1) ---");
    EXPECT_EQ(renumber::unit_heading({0, "", 3}), "--- PROGRAM at Source Line (    3) ---");
}

// The log less its header, whose source path differs from run to run.
std::string log_body(const std::string& log) {
    const std::vector<std::string> lines = split_lines(log);
    return join_lines(
        std::vector<std::string>(lines.begin() + std::min<size_t>(3, lines.size()), lines.end()));
}

// Label 20 is defined in both A and B, which one table for the whole file would take for a
// duplicate. F has no labels, so its table has a head and no rows.
const std::vector<std::string> TWO_SUBROUTINES = {
    "      SUBROUTINE A(N)",
    "      IF (N) 10, 20, 20",
    "   10 N = 0",
    "   20 RETURN",
    "      END",
    "      SUBROUTINE B(N)",
    "      DO 20 I = 1, N",
    "   20 CONTINUE",
    "      END",
    "      FUNCTION F()",
    "      F = 1",
    "      END",
};

// Numbering starts at 100 again in each unit and goes up by 10: A turns 10 and 20 into 100 and
// 110, B turns its own 20 into 100.
TEST(PerUnitJob, EachUnitNumberedFromTheStartWithATableOfItsOwn) {
    const RenumberRun run = renumber_text(join_lines(TWO_SUBROUTINES), each_unit());
    EXPECT_EQ(run.result, RENUMBER_OK);
    // The new labels are one digit wider. In the label field they use up a leading blank, so the
    // statement stays in its column, while the list in the IF grows to the right.
    EXPECT_EQ(run.output,
              join_lines({"      SUBROUTINE A(N)", "      IF (N) 100, 110, 110", "  100 N = 0",
                          "  110 RETURN", "      END", "      SUBROUTINE B(N)",
                          "      DO 100 I = 1, N", "  100 CONTINUE", "      END",
                          "      FUNCTION F()", "      F = 1", "      END"}));
    // Source lines in the headings count from the start of the file, hence 6 and 10. The total is
    // the sum over the units, 2 + 1 + 0 = 3.
    EXPECT_EQ(log_body(test_support::lf_line_ends(run.log)),
              join_lines({"--- SUBROUTINE A at Source Line (    1) ---",
                          "<<< Comparison Table of Old & New Statement Labels >>>",
                          "          OLD       NEW", "           10       100",
                          "           20       110", "--- SUBROUTINE B at Source Line (    6) ---",
                          "<<< Comparison Table of Old & New Statement Labels >>>",
                          "          OLD       NEW", "           20       100",
                          "--- FUNCTION F at Source Line (   10) ---",
                          "<<< Comparison Table of Old & New Statement Labels >>>",
                          "          OLD       NEW", "",
                          "    Total   3 nos. of Statement Label have been renumbered.",
                          "*** Successfully Completed ***"}));
}

TEST(PerUnitJob, OneUnitFileGivesTheSameFileAndLogWithAndWithoutTheOption) {
    // The second source has neither PROGRAM nor END and refers to a label that is defined nowhere;
    // the third has no unit at all. Both runs must treat them alike, errors included.
    const std::vector<std::string> sources[] = {
        {"      PROGRAM T", "      DO 10 I = 1, 3", "      IF (I .EQ. 2) GO TO 20",
         "   10 CONTINUE", "   20 WRITE (6, 30) I", "   30 FORMAT (I5)", "      END"},
        {"      GO TO 99", "   10 CONTINUE"}, // no END, an undefined label
        {"C     only a comment"},
    };
    for (const auto& lines : sources) {
        SCOPED_TRACE(lines.front());
        const RenumberRun plain = renumber_text(join_lines(lines));
        const RenumberRun separate = renumber_text(join_lines(lines), each_unit());
        EXPECT_EQ(separate.result, plain.result);
        EXPECT_EQ(separate.output, plain.output);
        EXPECT_EQ(log_body(separate.log), log_body(plain.log));
    }
}

TEST(PerUnitJob, ReferencesAreLookedUpInTheirOwnUnitOnly) {
    // Labels 10 and 30 are both defined in the file, but each in the other unit from its GO TO, so
    // a table for the whole file would resolve both references.
    const RenumberRun run = renumber_text(
        join_lines({"      SUBROUTINE A", "      GO TO 30", "   10 CONTINUE", "      END",
                    "      SUBROUTINE B", "   30 CONTINUE", "      GO TO 10", "      END"}),
        each_unit());
    EXPECT_EQ(run.result, RENUMBER_UNDEFINED_LABEL);
    const std::vector<std::string> output = split_lines(run.output);
    EXPECT_NE(std::find(output.begin(), output.end(), "      GO TO ?????"), output.end());
    EXPECT_NE(
        run.log.find("*** Warning: Statement Label is not defined at Source Line (    2) ***"),
        std::string::npos);
    EXPECT_NE(
        run.log.find("*** Warning: Statement Label is not defined at Source Line (    7) ***"),
        std::string::npos);
    // The two definitions are still renumbered and counted, one in each unit, in spite of the
    // undefined references.
    EXPECT_NE(run.log.find("    Total   2 nos."), std::string::npos);
}

TEST(PerUnitJob, DuplicatesAndTheLabelLimitCountWithinOneUnit) {
    RenumberOptions three = each_unit();
    // With six definitions in the file and three in each unit, a limit of 3 passes only if the
    // count starts again at B.
    three.max_labels = 3;
    const std::vector<std::string> each_three = {
        "      SUBROUTINE A", "    1 CONTINUE", "    2 CONTINUE", "    3 CONTINUE", "      END",
        "      SUBROUTINE B", "    1 CONTINUE", "    2 CONTINUE", "    3 CONTINUE", "      END"};
    EXPECT_EQ(renumber_text(join_lines(each_three), three).result, RENUMBER_OK);

    std::vector<std::string> four = each_three;
    four.insert(four.begin() + 9, "    4 CONTINUE");
    const RenumberRun over = renumber_text(join_lines(four), three);
    EXPECT_EQ(over.result, RENUMBER_TOO_MANY_LABELS);
    EXPECT_NE(over.log.find("Max. Allowable Number (    3) at Source Line (   10) ***"),
              std::string::npos);

    std::vector<std::string> twice = each_three;
    twice[8] = "    1 CONTINUE";
    const RenumberRun duplicate = renumber_text(join_lines(twice), each_unit());
    EXPECT_EQ(duplicate.result, RENUMBER_DUPLICATE_LABEL);
    EXPECT_NE(duplicate.log.find("Duplicate Statement Labels at Source Line (    9) ***"),
              std::string::npos);
}

TEST(PerUnitProbe, TellsWhetherTheLabelsFitPerUnitAndWritesNothing) {
    TempFolder folder;
    const fs::path reused = folder.path() / "reused.f";
    write_file(reused, join_lines({"      SUBROUTINE A", "   10 CONTINUE", "      END",
                                   "      SUBROUTINE B", "   10 CONTINUE", "      END"}));
    const fs::path twice = folder.path() / "twice.f";
    write_file(twice,
               join_lines({"      SUBROUTINE A", "   10 CONTINUE", "   10 CONTINUE", "      END"}));
    // Taken as a whole, reused.f fails on its second 10. The probe answers for numbering by unit
    // and so must accept the same text.
    EXPECT_EQ(renumber_text(read_file(reused)).result, RENUMBER_DUPLICATE_LABEL);
    renumber::RenumberEngine engine;
    EXPECT_TRUE(engine.labels_fit_per_unit(reused.string(), SourceForm::fixed));
    EXPECT_FALSE(engine.labels_fit_per_unit(twice.string(), SourceForm::fixed));
    // A file that cannot be opened gives false, like labels that do not fit; the return value does
    // not tell the two apart.
    EXPECT_FALSE(
        engine.labels_fit_per_unit((folder.path() / "missing.f").string(), SourceForm::fixed));
    // With room for no labels, the single 10 in A is already too many.
    renumber::RenumberSettings no_room;
    no_room.max_labels = 0;
    EXPECT_FALSE(
        renumber::RenumberEngine(no_room).labels_fit_per_unit(reused.string(), SourceForm::fixed));
    // The folder must still hold just the two sources: no output, log or scratch file from the
    // probes.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 2);
}

// The normalised dump of `source` compiled as unit.f in `folder`; the
// normaliser numbers labels afresh in each procedure, as labels are local to
// their procedure.
std::optional<std::string> dump_by_function(const fs::path& source, const fs::path& folder,
                                            bool fixed_form, std::string* error) {
    // Both dumps come from a file called unit.f, so a difference in file names cannot show up as a
    // difference in the dump. gfortran would read that extension as fixed form, so the form is
    // always given as an option; the .f90 fixture depends on it.
    return test_support::normalised_tree_dump(
        source, folder, "unit.f", {fixed_form ? "-ffixed-form" : "-ffree-form"}, *error);
}

TEST(PerUnitGfortranEquivalence, UnitsReusingLabelsCompileToTheSameProgram) {
    if (test_support::gfortran_path().empty()) {
        GTEST_SKIP() << "gfortran is not installed";
    }
    struct Fixture {
        const char* file;
        int form;
        int units;
    };
    const Fixture fixtures[] = {
        {"per_unit_subprograms.f", FIXED_FORM, 6},
        {"per_unit_contained.f90", FREE_FORM, 9},
    };
    struct Numbering {
        int start;
        int increment;
    };
    // The starts run from one digit up to the full five columns of the label field, so that new
    // labels of different widths are compiled.
    const Numbering numberings[] = {{1, 1}, {100, 10}, {10000, 10}, {90000, 7}};
    const TempFolder compiled("vornel-gfortran-");
    for (const Fixture& fixture : fixtures) {
        const fs::path source = fs::path(VORNEL_RENUMBER_FIXTURES) / fixture.file;
        const bool fixed_form = fixture.form == FIXED_FORM;
        std::string error;
        const auto expected = dump_by_function(source, compiled / "1", fixed_form, &error);
        ASSERT_TRUE(expected.has_value()) << error;
        for (const Numbering& numbering : numberings) {
            SCOPED_TRACE(std::string(fixture.file) + " from " + std::to_string(numbering.start) +
                         " by " + std::to_string(numbering.increment));
            TempFolder folder;
            renumber::RenumberSettings settings =
                numbered_from(numbering.start, numbering.increment);
            settings.per_unit = true;
            const int result =
                renumber_file(settings, source.string(), folder.destination(), fixture.form);
            EXPECT_EQ(result, RENUMBER_OK);
            const fs::path renumbered = folder.path() / fixture.file;
            const auto actual = dump_by_function(renumbered, compiled / "2", fixed_form, &error);
            ASSERT_TRUE(actual.has_value()) << error;
            // The comparison goes into EXPECT_TRUE because EXPECT_EQ would print both dumps in
            // full; the renumbered source tells more.
            EXPECT_TRUE(*actual == *expected) << "renumbered file:\n" << read_file(renumbered);

            // Every unit has its table; each that lists labels begins at the start number.
            const std::vector<std::string> log =
                split_lines(read_file(folder.path() / "$_ERROR_$.log"));
            std::string start = std::to_string(numbering.start);
            // A table row is 23 characters wide and its last eight, from index 15, hold the new
            // label right-aligned; start 100 becomes five blanks and "100". The start has at most
            // five digits here, so 8 less its length cannot go below zero.
            start.insert(0, 8 - start.size(), ' ');
            int headings = 0;
            for (size_t i = 0; i < log.size(); ++i) {
                if (log[i].rfind("--- ", 0) != 0) {
                    continue;
                }
                ++headings;
                // After the heading come the table title, the column heads and then the first row
                // at i + 3, or an empty line if the unit lists no labels. The check keeps the
                // index in range when a log is cut short.
                ASSERT_LT(i + 3, log.size());
                if (!log[i + 3].empty()) {
                    EXPECT_EQ(log[i + 3].substr(15), start) << log[i];
                }
            }
            // Without the count, a log with no headings at all would get through the loop
            // unchecked.
            EXPECT_EQ(headings, fixture.units);
        }
    }
}

} // namespace
} // namespace vornel::renumber_test
