// Statements that are easy to misread: names that begin like a keyword,
// keywords and lists continued over lines, character constants that go on
// in the next line, comment lines inside a statement, TABs.  Each fixture is a
// small program that gfortran compiles; renumbered plain and per unit, it
// must compile to the same program.  The scanner rows show the rewritten text.
#include "support/fortran_compiler.h"
#include "tests/renumber/renumber_test_support.h"

#include <gtest/gtest.h>

namespace vornel::renumber_test {
namespace {

struct Program {
    const char* name;
    int form;
    std::vector<std::string> lines;
};

const Program PROGRAMS[] = {
    {"names that begin like a keyword",
     FIXED_FORM,
     {"      PROGRAM T", "      INTEGER GOTOS(20), PRINT10, TYPE1, READ10", "      REAL DO10I",
      "      GOTOS(10) = 7", "      DO10I = 1.5", "      PRINT10 = 3", "      TYPE1 = 2",
      "      READ10 = 4", "      IF (PRINT10 .GT. 0) GOTOS(10) = 8", "      DO 10 I = 1, 2",
      "   10 CONTINUE", "      PRINT *, GOTOS(10), DO10I, PRINT10, TYPE1, READ10", "      END"}},
    {"names that begin like a keyword, free form",
     FREE_FORM,
     {"program t", "  integer :: gotos(20), do10", "  gotos(10) = 7", "  do10 = 1",
      "  do 10 i = 1, 2", "10 continue", "  print *, gotos(10), do10", "end program t"}},
    {"keyword split over a continuation line",
     FIXED_FORM,
     {"      PROGRAM T", "      X = 1.", "      IF (X .GT. 0.) GO", "     &TO 10",
      "      PRINT *, 'NO'", "   10 PRINT", "     &20, X", "   20 FORMAT (F5.1)", "      DO",
      "     & 30 I = 1, 2", "   30 CONTINUE", "      G", "     &O", "     &T", "     &O 40",
      "   40 CONTINUE", "      END"}},
    {"keyword split over a continuation line, free form",
     FREE_FORM,
     {"program t", "  x = 1.", "  if (x > 0.) go&", "    &to 10", "  print *, 'no'", "10 print &",
      "    20, x", "20 format (f5.1)", "end program t"}},
    {"construct name before a labelled DO",
     FREE_FORM,
     {"program t", "  integer :: i, n", "  n = 2", "  outer: do 10 i = 1, n", "    print *, i",
      "10 end do outer", "  inner : do 20 , i = 1, n", "20 end do inner", "end program t"}},
    {"construct name before a labelled DO, fixed form",
     FIXED_FORM,
     {"      PROGRAM T", "      OUTER: DO 10 I = 1, 2", "        PRINT *, I", "   10 END DO OUTER",
      "      END"}},
    // Columns 73 on are no statement text, also when they begin with ":":
    // "GO TO 10" reaching column 72 is no construct name before nothing.
    {"a sequence field that begins with a colon",
     FIXED_FORM,
     {"      PROGRAM T",
      "      GO TO                                                           10:SEQ0001",
      "      PRINT *, 'NO'", "   10 CONTINUE", "      END"}},
    {"character constant continued",
     FIXED_FORM,
     {"      PROGRAM T", "      PRINT *, 'abc", "     +; GO TO 10'", "      PRINT *, \"a'b",
      "     + GO TO 10\"", "      GO TO 10", "   10 CONTINUE", "      END"}},
    {"character constant continued, free form",
     FREE_FORM,
     {"program t", "  print *, 'abc&", "  &; goto 10'", "  goto 10", "10 continue",
      "end program t"}},
    {"indented comment line inside a continued statement",
     FIXED_FORM,
     {"      PROGRAM T", "      K = 2", "      GO TO (10,", "      ! note", "     + 20), K",
      "   10 PRINT *, 10", "   20 PRINT *, 20", "      END"}},
    {"lists continued on the next line",
     FIXED_FORM,
     {"      PROGRAM T",
      "      OPEN (1, STATUS='SCRATCH', ERR=10,",
      "     +      FORM='FORMATTED')",
      "      WRITE (1, 20,",
      "     +   ERR = 10) 5",
      "   20 FORMAT (I3)",
      "      REWIND 1",
      "      READ (1, *, END=",
      "     +   10) K",
      "      CALL SUB",
      "     +  (K, *10)",
      "      ASSIGN 30 TO J",
      "      GO TO J,",
      "     +  (10, 30)",
      "   30 CONTINUE",
      "   10 CONTINUE",
      "      END",
      "      SUBROUTINE SUB (K, *)",
      "      IF (K .GT. 0) RETURN 1",
      "      END"}},
    {"labelled DO WHILE and bare DO",
     FIXED_FORM,
     {"      PROGRAM T", "      I = 0", "      DO 10 WHILE (I .LT. 3)", "        I = I + 1",
      "   10 CONTINUE", "      DO 20", "        I = I + 1", "        IF (I .GT. 5) EXIT",
      "   20 CONTINUE", "      DO 30, WHILE (I .LT. 8)", "        I = I + 1", "   30 CONTINUE",
      "      PRINT *, I", "      END"}},
    {"kind-prefixed character format",
     FIXED_FORM,
     {"      PROGRAM T", "      PRINT 1_'(I3)', 5", "      WRITE (6, 1_'(I3)') 6",
      "      PRINT 1_'(I3,I4)', 5, 6", "    1 FORMAT (I5)", "      PRINT 1, 7", "      END"}},
    {"computed GO TO whose grown labels fill two continuation lines",
     FIXED_FORM,
     {"      PROGRAM T", "      K = 5",
      "      GO TO (1,2,3,4,5,6,7,8,9,1,2,3,4,5, 6,7,8,9,1,2,3,4,5,6,7,8,9), K", "    1 PRINT *, 1",
      "    2 PRINT *, 2", "    3 PRINT *, 3", "    4 PRINT *, 4", "    5 PRINT *, 5",
      "    6 PRINT *, 6", "    7 PRINT *, 7", "    8 PRINT *, 8", "    9 PRINT *, 9", "      END"}},
    {"computed GO TO whose grown labels run past column 132, free form",
     FREE_FORM,
     {"program t", "  integer :: k", "  k = 5",
      "  goto "
      "(1,2,3,4,5,6,7,8,9,1,2,3,4,5,6,7,8,9,1,2,3,4,5,6,7,8,9,1,2,3,4,5,6,7,8,9,1,2,3,4,5,6,7,8,9),"
      " k",
      "1 print *, 1", "2 print *, 2", "3 print *, 3", "4 print *, 4", "5 print *, 5",
      "6 print *, 6", "7 print *, 7", "8 print *, 8", "9 print *, 9", "end program t"}},
    {"Hollerith arguments holding commas, quotes and labels",
     FIXED_FORM,
     {"      PROGRAM T",
      "      CALL SUB(5H, *20, *10)",
      "      CALL SUB(6HDON'T , *20)",
      "      CALL SUB(6HDON'T ,",
      "     +  *20)",
      "      CALL SUB(60HA HOLLERITH THAT GOES ON",
      "     +X, *10, *20)",
      "      CALL SUB2(*10, 54HAFTER A LABEL",
      "     +X, *20, *10)",
      "   10 PRINT *, 10",
      "   20 PRINT *, 20",
      "      END",
      "      SUBROUTINE SUB(C, *)",
      "      INTEGER C",
      "      RETURN 1",
      "      END",
      "      SUBROUTINE SUB2(*, C, *)",
      "      INTEGER C",
      "      RETURN 2",
      "      END"}},
    {"TABs between words, free form",
     FREE_FORM,
     {"program t", "  integer :: k", "  k = 1", "\tgoto 10", "10\tcontinue",
      "  if (k > 0)\tgoto\t20", "20 continue", "\tgo to (30, \t40), k", "30 continue",
      "40 continue", "  write (*,\t50) k", "50 format (i3)", "end program t"}},
};

struct Numbering {
    int start;
    int increment;
};

const Numbering NUMBERINGS[] = {{100, 10}, {90000, 1}};

// The normalised dump of `source` compiled as unit.f in `folder`; the
// normaliser renames labels function by function, so per-unit numbering,
// which gives two units the same new labels, compares equal too.
std::optional<std::string> normalised_dump(const fs::path& source, const fs::path& folder,
                                           bool fixed_form, std::string& error) {
    return test_support::normalised_tree_dump(source, folder, "unit.f",
                                              {fixed_form ? "-ffixed-form" : "-ffree-form"}, error);
}

TEST(StatementFidelity, RenumberedProgramsCompileToTheSameProgram) {
    if (test_support::gfortran_path().empty()) {
        GTEST_SKIP() << "gfortran is not installed";
    }
    const TempFolder compiled("vornel-gfortran-");
    for (const Program& program : PROGRAMS) {
        const bool fixed = program.form == FIXED_FORM;
        const std::string file_name = fixed ? "t.f" : "t.f90";
        TempFolder source_folder;
        const fs::path source = source_folder.path() / file_name;
        write_file(source, join_lines(program.lines));
        std::string error;
        const auto expected = normalised_dump(source, compiled / "1", fixed, error);
        ASSERT_TRUE(expected.has_value()) << program.name << ": " << error;
        for (const Numbering& numbering : NUMBERINGS) {
            for (const bool unit_by_unit : {false, true}) {
                SCOPED_TRACE(std::string(program.name) + " from " +
                             std::to_string(numbering.start) + " by " +
                             std::to_string(numbering.increment) +
                             (unit_by_unit ? ", per unit" : ""));
                TempFolder folder;
                renumber::RenumberSettings settings =
                    numbered_from(numbering.start, numbering.increment);
                settings.per_unit = unit_by_unit;
                const int result =
                    renumber_file(settings, source.string(), folder.destination(), program.form);
                EXPECT_EQ(result, RENUMBER_OK);
                const fs::path renumbered = folder.path() / file_name;
                const auto actual = normalised_dump(renumbered, compiled / "2", fixed, error);
                EXPECT_TRUE(actual.has_value() && *actual == *expected)
                    << error << "renumbered file:\n"
                    << read_file(renumbered);
            }
        }
    }
}

// Renumbered again with the same numbering, a renumbered file comes back as
// it is: every label it holds reads back whole, also where grown labels fill
// several continuation lines.
TEST(StatementFidelity, RenumberedProgramsRenumberToThemselves) {
    for (const Program& program : PROGRAMS) {
        for (const Numbering& numbering : NUMBERINGS) {
            SCOPED_TRACE(std::string(program.name) + " from " + std::to_string(numbering.start));
            RenumberOptions options;
            options.start = numbering.start;
            options.increment = numbering.increment;
            options.form = program.form;
            const char* name = program.form == FIXED_FORM ? "t.f" : "t.f90";
            const RenumberRun first = renumber_text(join_lines(program.lines), options, name);
            ASSERT_EQ(first.result, RENUMBER_OK);
            // Columns 73 on kept, so that a marker line written long stays whole.
            options.truncate_73_80 = false;
            const RenumberRun again = renumber_text(first.output, options, name);
            EXPECT_EQ(again.result, RENUMBER_OK);
            EXPECT_EQ(again.output, first.output);
        }
    }
}

struct Row {
    const char* name;
    std::vector<std::string> source;
    std::vector<std::string> expected;
    int result = RENUMBER_OK;
};

const std::string DOUBT =
    "! ??? Possible Statement Label Conversion Error in Following Statement ???";

// Labels 10, 20 and 30, defined last, become 1000, 1001 and 1002.
void check_rows(const std::vector<Row>& rows, int form) {
    const bool fixed = form == FIXED_FORM;
    const std::vector<std::string> definitions =
        fixed ? std::vector<std::string>{"   10 CONTINUE", "   20 CONTINUE", "   30 CONTINUE"}
              : std::vector<std::string>{"10 continue", "20 continue", "30 continue"};
    const std::vector<std::string> renumbered =
        fixed ? std::vector<std::string>{" 1000 CONTINUE", " 1001 CONTINUE", " 1002 CONTINUE"}
              : std::vector<std::string>{"1000 continue", "1001 continue", "1002 continue"};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<std::string> source = row.source;
        source.insert(source.end(), definitions.begin(), definitions.end());
        std::vector<std::string> expected = row.expected;
        expected.insert(expected.end(), renumbered.begin(), renumbered.end());
        RenumberOptions options;
        options.start = 1000;
        options.increment = 1;
        options.form = form;
        const RenumberRun run = renumber_text(join_lines(source), options, fixed ? "t.f" : "t.f90");
        EXPECT_EQ(run.result, row.result);
        EXPECT_EQ(split_lines(run.output), expected);
    }
}

TEST(StatementFidelity, FixedFormStatements) {
    check_rows(
        {
            {"assignment to an array named like GO TO",
             {"      GOTOS(10) = 7", "      GO TO (10, 20), K"},
             {"      GOTOS(10) = 7", "      GO TO (1000, 1001), K"}},
            {"assignment to a name beginning with DO and a label",
             {"      DO10I = 1.5", "      DO10I = 1,2"},
             {"      DO10I = 1.5", "      DO1000I = 1,2"}},
            {"relational operators are no assignment",
             {"      PRINT 10, A .EQ. B, X == Y, X /= Y, X <= Y, X >= Y"},
             {"      PRINT 1000, A .EQ. B, X == Y, X /= Y, X <= Y, X >= Y"}},
            {"assignment after a logical IF",
             {"      IF (X) GOTOS(10) = 7", "      IF (X) PRINT10 = 7"},
             {"      IF (X) GOTOS(10) = 7", "      IF (X) PRINT10 = 7"}},
            // The statement is read whole, as gfortran reads it: a loop, and
            // an assignment to DO10I.
            {"DO control whose comma is on the next line",
             {"      DO 10 I = 1", "     &, 2"},
             {"      DO 1000 I = 1", "     &, 2"}},
            {"DO that the next line makes an assignment",
             {"      DO 10 I", "     & = 1.5"},
             {"      DO 10 I", "     & = 1.5"}},
            {"DO control on the next line",
             {"      DO 10 I", "     & = 1, 2"},
             {"      DO 1000 I", "     & = 1, 2"}},
            {"keyword split in its middle and after it",
             {"      IF (X) GO", "     &TO 10", "      PRI", "     &NT 20, X", "      READ",
              "     &(5, 30) X"},
             {"      IF (X) GO", "     &TO 1000", "      PRI", "     &NT 1001, X", "      READ",
              "     &(5, 1002) X"}},
            {"split keyword that turns out to be an assignment",
             {"      GO", "     &TOS(10) = 7"},
             {"      GO", "     &TOS(10) = 7"}},
            {"construct name", {"      OUTER: DO 20 I = 1, 2"}, {"      OUTER: DO 1001 I = 1, 2"}},
            {"double colon is no construct name",
             {"      INTEGER :: GOTO10"},
             {"      INTEGER :: GOTO10"}},
            {"constant continued with a doubled quote inside",
             {"      PRINT *, 'it''s", "     + GO TO 10', 'x''", "     +; GO TO 20'; GO TO 30"},
             {"      PRINT *, 'it''s", "     + GO TO 10', 'x''", "     +; GO TO 20'; GO TO 1002"}},
            {"constant continued over three lines",
             {"      PRINT *, 'a", "     + GO TO 10", "     + GO TO 20'", "      GO TO 30"},
             {"      PRINT *, 'a", "     + GO TO 10", "     + GO TO 20'", "      GO TO 1002"}},
            {"indented comment lines inside a GO TO list",
             {"      GO TO (10,", "      ! note", "  ! note", "     + 20), K"},
             {"      GO TO (1000,", "      ! note", "  ! note", "     + 1001), K"}},
            {"control list over three lines",
             {"      READ (5, 10,", "     +      IOSTAT = IOS, ERR",
              "     +  = 20, END=", "     + 30) X"},
             {"      READ (5, 1000,", "     +      IOSTAT = IOS, ERR",
              "     +  = 1001, END=", "     + 1002) X"}},
            {"format on the next line",
             {"      WRITE (6,", "     +  10) X"},
             {"      WRITE (6,", "     +  1000) X"}},
            {"assigned GO TO and CALL with their lists on the next line",
             {"      GO TO K", "     +  , (10, 20)", "      CALL SUB", "     +  (*30)"},
             {"      GO TO K", "     +  , (1000, 1001)", "      CALL SUB", "     +  (*1002)"}},
            {"a Hollerith argument is text, also where it goes on in the next line",
             {"      CALL SUB(5H, *20, *10)", "      CALL SUB(6HDON'T , *20,", "     +  *10)",
              "      CALL SUB(60HA HOLLERITH THAT GOES ON", "     +X, *10, *20)"},
             {"      CALL SUB(5H, *20, *1000)", "      CALL SUB(6HDON'T , *1001,", "     +  *1000)",
              "      CALL SUB(60HA HOLLERITH THAT GOES ON", "     +X, *10, *1001)"}},
            {"a number before a constant that goes to the next line goes with it",
             {"      CALL SUB(*10, *20,                                *205 'ABCDEF')",
              "      CALL SUB(*10, *20,                                        *205 'AB",
              "     +CD')"},
             {"      CALL SUB(*1000, *1001,                                *",
              "     &205 'ABCDEF')",
              "      CALL SUB(*1000, *1001,                                        *",
              "     +205 'ABCD')"}},
            {"assigned GO TO without a list, continued",
             {"      GO TO K", "     +  + 0"},
             {"      GO TO K", "     +  + 0"}},
            {"a format expression is no label",
             {"      PRINT 2.IP.8", "      PRINT 2 // 'X'", "      PRINT 10 , X"},
             {"      PRINT 2.IP.8", "      PRINT 2 // 'X'", "      PRINT 1000 , X"}},
            {"kind-prefixed formats are no labels",
             {"      PRINT 1_'(I3)', 5", "      WRITE (6, 1_'(I3)') 6", "      PRINT 1 _\"(I3)\""},
             {"      PRINT 1_'(I3)', 5", "      WRITE (6, 1_'(I3)') 6", "      PRINT 1 _\"(I3)\""}},
            {"an unconditional GO TO names one label, wherever the line breaks",
             {"      GO TO 10 (20)", "      GO TO", "     &10 WRITE (6, 20)"},
             {"      GO TO 1000 (20)", "      GO TO", "     &1000 WRITE (6, 20)"}},
            {"form feed in front of the line after a grown one",
             {"      IF (X .GT. 0.0 .AND. Y .GT. 0.0 .AND. Z .GT. 0.0 .AND. W) GO TO 10",
              "\f      Y = 2",
              "      IF (X .GT. 0.0 .AND. Y .GT. 0.0 .AND. Z .GT. 0.0 .AND. W) GO TO 20",
              "\fC     PAGE TWO"},
             {"      IF (X .GT. 0.0 .AND. Y .GT. 0.0 .AND. Z .GT. 0.0 .AND. W) GO TO", "     &1000",
              "\f      Y = 2",
              "      IF (X .GT. 0.0 .AND. Y .GT. 0.0 .AND. Z .GT. 0.0 .AND. W) GO TO", "     &1001",
              "\fC     PAGE TWO"}},
            {"label that a line break splits: renumbered whole on its first line",
             {"      GO TO 1", "     &0"},
             {"      GO TO 1000", "     & "}},
            {"TABs in statement text",
             {"\tGO TO\t10", "\tIF (X)\tGO TO (10,\t20), K", "\tREAD (5,\t30) X"},
             {"\tGO TO\t1000", "\tIF (X)\tGO TO (1000,\t1001), K", "\tREAD (5,\t1002) X"}},
        },
        FIXED_FORM);
}

TEST(StatementFidelity, FreeFormStatements) {
    check_rows(
        {
            {"TAB before the statement",
             {"\tgoto 10", "\t\tgo to 20"},
             {"\tgoto 1000", "\t\tgo to 1001"}},
            // gfortran: "Non-numeric character in statement label".
            {"digits a colon follows are no label", {"10: a = 1"}, {"10: a = 1"}},
            {"blanks after a label go with it but for one",
             {"  goto 10   ! c", "  if (x) 10, 20, 30  ! c", "  goto (10  , 20) k"},
             {"  goto 1000 ! c", "  if (x) 1000, 1001, 1002 ! c", "  goto (1000 , 1001) k"}},
            {"TAB between a keyword and its label",
             {"  goto\t10", "  do\t20 i = 1, 2", "  print\t30, x"},
             {"  goto\t1000", "  do\t1001 i = 1, 2", "  print\t1002, x"}},
            {"names that begin like a keyword",
             {"  gotos(10) = 7", "  do10 = 1", "  print10 = 2"},
             {"  gotos(10) = 7", "  do10 = 1", "  print10 = 2"}},
            {"keyword split over lines",
             {"  if (x > 0.) go&", "    &to 10", "  print &", "    20, x"},
             {"  if (x > 0.) go&", "    &to 1000", "  print &", "    1001, x"}},
            {"construct name", {"  outer: do 10 i = 1, n"}, {"  outer: do 1000 i = 1, n"}},
            {"constant continued",
             {"  print *, 'abc&", "  &; goto 10'; goto 20"},
             {"  print *, 'abc&", "  &; goto 10'; goto 1001"}},
            {"control list continued",
             {"  read (1, 10, iostat=i, &", "        end=20, &", "        err=30) x"},
             {"  read (1, 1000, iostat=i, &", "        end=1001, &", "        err=1002) x"}},
        },
        FREE_FORM);
}

} // namespace
} // namespace vornel::renumber_test
