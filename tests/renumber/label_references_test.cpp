// Label references, one statement at a time.  Every case is a program of
// the statement's lines followed by definitions of the labels it may name;
// labels 10, 20, 30, 50, 98, 99, 100 and 900 become 1000 to 1007.
#include "tests/renumber/renumber_test_support.h"

#include <gtest/gtest.h>

namespace vornel::renumber_test {
namespace {

// The order matters: new numbers are given from 1000 in the order of these lines, so a label added
// in the middle shifts the expected numbers of all that follow, here and in the test rows.
const std::vector<std::string> FIXED_DEFINITIONS = {
    "   10 CONTINUE", "   20 CONTINUE", "   30 CONTINUE", "   50 CONTINUE",
    "   98 CONTINUE", "   99 CONTINUE", "  100 CONTINUE", "  900 CONTINUE"};
// The longer label takes up blanks of columns 1 to 5, so CONTINUE stays in column 7.
const std::vector<std::string> FIXED_RENUMBERED = {
    " 1000 CONTINUE", " 1001 CONTINUE", " 1002 CONTINUE", " 1003 CONTINUE",
    " 1004 CONTINUE", " 1005 CONTINUE", " 1006 CONTINUE", " 1007 CONTINUE"};
// The same labels in the same order as the fixed-form list, so that rows of both forms can expect
// the same new numbers.
const std::vector<std::string> FREE_DEFINITIONS = {"10 continue",  "20 continue", "30 continue",
                                                   "50 continue",  "98 continue", "99 continue",
                                                   "100 continue", "900 continue"};
// There are no leading blanks to take up here, so the rest of the line moves right by the added
// digits.
const std::vector<std::string> FREE_RENUMBERED = {"1000 continue", "1001 continue", "1002 continue",
                                                  "1003 continue", "1004 continue", "1005 continue",
                                                  "1006 continue", "1007 continue"};

const std::string DOUBT =
    "! ??? Possible Statement Label Conversion Error in Following Statement ???";

// Holds only the lines under test, before and after; check_rows adds the definitions to both. The
// last two members have defaults, so a row names them only when it departs from the usual run.
struct ScanRow {
    const char* name;
    std::vector<std::string> statement;
    std::vector<std::string> expected;
    int result = RENUMBER_OK;
    bool debug_as_comments = true;
};

// Runs each row as a program of its own and compares the complete output, so an unwanted change in
// a definition, or an extra line, fails the row as surely as a wrong reference.
void check_rows(const std::vector<ScanRow>& rows, int form) {
    const bool fixed = form == FIXED_FORM;
    for (const ScanRow& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<std::string> source = row.statement;
        const auto& definitions = fixed ? FIXED_DEFINITIONS : FREE_DEFINITIONS;
        // The definitions come after the statement, so a reference stands before the label it
        // names and can be rewritten only once the whole source has been searched for labels.
        source.insert(source.end(), definitions.begin(), definitions.end());
        std::vector<std::string> expected = row.expected;
        const auto& renumbered = fixed ? FIXED_RENUMBERED : FREE_RENUMBERED;
        // The same order as in the source: the statement's lines first, then the definitions.
        expected.insert(expected.end(), renumbered.begin(), renumbered.end());
        RenumberOptions options;
        // Starting at 1000 keeps the new numbers apart from the old ones, which end at 900, so a
        // reference left alone cannot pass for one that was rewritten.
        options.start = 1000;
        options.increment = 1;
        options.form = form;
        options.debug_lines_as_comments = row.debug_as_comments;
        // The file name's ending is kept in step with the form set in the options.
        const RenumberRun run = renumber_text(join_lines(source), options, fixed ? "t.f" : "t.f90");
        EXPECT_EQ(run.result, row.result);
        // Compared line by line with blanks included, so the spacing around a rewritten label
        // counts as well.
        EXPECT_EQ(split_lines(run.output), expected);
    }
}

// Labels of a GO TO list or an arithmetic IF may run on over continuation lines. What follows a
// closed list is an expression, and its numbers stay.
TEST(LabelReferences, GoToAndIf) {
    // The end of an IF condition is found by matching parentheses outside constants: in (C .EQ.
    // ')') the first ")" is text and the second closes. In the TAB row the 1 after the tab marks a
    // continuation and stays, while the 20 after it becomes 1001.
    check_rows(
        {
            {"unconditional", {"      GO TO 10"}, {"      GO TO 1000"}},
            {"lower case", {"      goto 10"}, {"      goto 1000"}},
            {"computed", {"      GO TO (10, 20, 30), K"}, {"      GO TO (1000, 1001, 1002), K"}},
            {"computed over two lines",
             {"      GO TO (10, 20,", "     &       30), K"},
             {"      GO TO (1000, 1001,", "     &       1002), K"}},
            {"assigned with list", {"      GO TO K, (10, 20)"}, {"      GO TO K, (1000, 1001)"}},
            {"assigned without list", {"      GO TO K"}, {"      GO TO K"}},
            {"digits after a quote are text",
             {"      GO TO K, (10, '20')", "      GO TO\"(10, 20)"},
             {"      GO TO K, (1000, '20')", "      GO TO\"(10, 20)"}},
            {"closed list: the continuation holds no label",
             {"      GO TO (10, 20), K", "     &  + 1"},
             {"      GO TO (1000, 1001), K", "     &  + 1"}},
            {"logical IF", {"      IF (X .GT. 0) GO TO 100"}, {"      IF (X .GT. 0) GO TO 1006"}},
            {"arithmetic IF",
             {"      IF (A(I) .EQ. B(J)) 10, 20, 30"},
             {"      IF (A(I) .EQ. B(J)) 1000, 1001, 1002"}},
            {"arithmetic IF labels continued",
             {"      IF (X) 10,", "     &  20, 30"},
             {"      IF (X) 1000,", "     &  1001, 1002"}},
            {"block IF", {"      IF (X) THEN"}, {"      IF (X) THEN"}},
            {"condition continued",
             {"      IF (X .GT.", "     &    0) GO TO 50"},
             {"      IF (X .GT.", "     &    0) GO TO 1003"}},
            {"statement after the condition on the next line",
             {"      IF (X .GT. 0)", "     &  GO TO 50"},
             {"      IF (X .GT. 0)", "     &  GO TO 1003"}},
            {"parenthesis inside a constant of the condition",
             {"      IF (C .EQ. ')') GO TO 10"},
             {"      IF (C .EQ. ')') GO TO 1000"}},
            {"comment line inside a continued list",
             {"      GO TO (10, 20,", "C     NOTE", "     &       30), K"},
             {"      GO TO (1000, 1001,", "C     NOTE", "     &       1002), K"}},
            {"TAB format continuation",
             {"\tGO TO (10,", "\t1 20), K"},
             {"\tGO TO (1000,", "\t1 1001), K"}},
        },
        FIXED_FORM);
}

// Here the label directly follows the keyword. The same keyword may be followed by something else,
// as in DO WHILE, PRINT * or READ FMT, and then nothing is rewritten.
TEST(LabelReferences, LabelAfterKeyword) {
    // Lines within one row may be separate statements of the same program. In the last row the
    // constants "'," and '",' each hold the other kind of quote and a comma, so the line is an
    // assignment; only the third, with ", 2" after its constant, is a DO and has its 10 changed to
    // 1000.
    check_rows(
        {
            {"DO", {"      DO 100 I = 1, N"}, {"      DO 1006 I = 1, N"}},
            {"DO with comma", {"      DO 100, I = 1, N"}, {"      DO 1006, I = 1, N"}},
            {"DO WHILE without label", {"      DO WHILE (X)"}, {"      DO WHILE (X)"}},
            {"DO label WHILE", {"      DO 100 WHILE (X)"}, {"      DO 1006 WHILE (X)"}},
            {"DO label, WHILE", {"      DO 100, WHILE (X)"}, {"      DO 1006, WHILE (X)"}},
            {"bare DO label", {"      DO 100"}, {"      DO 1006"}},
            {"ASSIGN", {"      ASSIGN 100 TO K"}, {"      ASSIGN 1006 TO K"}},
            {"PRINT", {"      PRINT 100, X"}, {"      PRINT 1006, X"}},
            {"PRINT list-directed", {"      PRINT *, X"}, {"      PRINT *, X"}},
            {"TYPE", {"      TYPE 100, X"}, {"      TYPE 1006, X"}},
            {"ACCEPT", {"      ACCEPT 100, X"}, {"      ACCEPT 1006, X"}},
            {"READ without unit", {"      READ 100, X"}, {"      READ 1006, X"}},
            {"READ with a format variable", {"      READ FMT, X"}, {"      READ FMT, X"}},
            // Fixed form ignores blanks: the keyword's letters are the first
            // characters other than blanks, wherever they stand.
            {"blanks between the letters of the keyword",
             {"      G O T O 10", "      C A L L SUB (*20)", "      D O 100 I = 1, N"},
             {"      G O T O 1000", "      C A L L SUB (*1001)", "      D O 1006 I = 1, N"}},
            // DO10I = ... is a DO only with a comma after the "=" outside
            // constants and parentheses; doubled quotes stay inside.
            {"commas inside constants after the \"=\" of an assignment",
             {"      DO10I = 'A'',B'", "      DO10I = \"',\"//'\",'", "      DO10I = 'A'',B', 2"},
             {"      DO10I = 'A'',B'", "      DO10I = \"',\"//'\",'",
              "      DO1000I = 'A'',B', 2"}},
        },
        FIXED_FORM);
}

// A label in a control list is known by its place, as the second item without a keyword, or by its
// keyword: FMT=, END=, ERR= or EOR=. The first item is the unit, or the length in ENCODE and
// DECODE, and keeps its number.
TEST(LabelReferences, ControlLists) {
    // Several rows use 10 both as unit and as label, so a mix-up shows: FLUSH (10, ERR=10) must
    // become FLUSH (10, ERR=1000). Commas inside nested parentheses do not separate items, so in
    // (IU(1,2), 100) the 100 is still the second one.
    check_rows(
        {
            {"format and END=",
             {"      READ (5, 100, END=900) A"},
             {"      READ (5, 1006, END=1007) A"}},
            {"FMT= is a label", {"      WRITE (6, FMT=100) X"}, {"      WRITE (6, FMT=1006) X"}},
            {"fmt = in lower case with blanks",
             {"      write (6, fmt = 100) x"},
             {"      write (6, fmt = 1006) x"}},
            {"END= after a constant",
             {"      READ (5, '(A)', END=99) S"},
             {"      READ (5, '(A)', END=1005) S"}},
            {"ERR= before a constant",
             {"      OPEN (10, ERR=99, FILE='A.DAT')"},
             {"      OPEN (10, ERR=1005, FILE='A.DAT')"}},
            {"every specifier after a constant",
             {"      READ (5, '(A)', ERR=98, END=99) S"},
             {"      READ (5, '(A)', ERR=1004, END=1005) S"}},
            {"constant format only", {"      WRITE (6, '(I5)') K"}, {"      WRITE (6, '(I5)') K"}},
            {"nested parentheses in the unit",
             {"      WRITE (IU(1,2), 100)"},
             {"      WRITE (IU(1,2), 1006)"}},
            {"other specifiers keep their numbers",
             {"      READ (5, 100, KEYID=2, ID=5, UNIT=10, IOSTAT=IOS) X"},
             {"      READ (5, 1006, KEYID=2, ID=5, UNIT=10, IOSTAT=IOS) X"}},
            {"constants with doubled quotes and ERR= inside",
             {"      WRITE (6, 100, ERR=10) 'A''B, ERR=20', \"C\"\"D\""},
             {"      WRITE (6, 1006, ERR=1000) 'A''B, ERR=20', \"C\"\"D\""}},
            {"EOR=",
             {"      READ (5, 100, ADVANCE='NO', EOR=50) X"},
             {"      READ (5, 1006, ADVANCE='NO', EOR=1003) X"}},
            {"ENCODE", {"      ENCODE (80, 100, BUF) X"}, {"      ENCODE (80, 1006, BUF) X"}},
            {"DECODE", {"      DECODE (80, 100, BUF) X"}, {"      DECODE (80, 1006, BUF) X"}},
            {"CLOSE", {"      CLOSE (10, ERR=99)"}, {"      CLOSE (10, ERR=1005)"}},
            {"INQUIRE",
             {"      INQUIRE (10, ERR=10, EXIST=L)"},
             {"      INQUIRE (10, ERR=1000, EXIST=L)"}},
            {"REWIND", {"      REWIND (10, ERR=10)"}, {"      REWIND (10, ERR=1000)"}},
            {"REWIND without a list", {"      REWIND 10"}, {"      REWIND 10"}},
            {"BACKSPACE", {"      BACKSPACE (10, ERR=10)"}, {"      BACKSPACE (10, ERR=1000)"}},
            {"ENDFILE", {"      ENDFILE (10, ERR=10)"}, {"      ENDFILE (10, ERR=1000)"}},
            {"END FILE", {"      END FILE (10, ERR=10)"}, {"      END FILE (10, ERR=1000)"}},
            {"FLUSH", {"      FLUSH (10, ERR=10)"}, {"      FLUSH (10, ERR=1000)"}},
            {"WAIT", {"      WAIT (10, ERR=10)"}, {"      WAIT (10, ERR=1000)"}},
            {"list closed on a continuation line",
             {"      READ (5, 100", "     &  ) X"},
             {"      READ (5, 1006", "     &  ) X"}},
        },
        FIXED_FORM);
}

// Covers what tells a label from other numbers in a CALL, how a semicolon starts a new statement
// that is read afresh, and how one debug line gives two results depending on the setting.
TEST(LabelReferences, CallSemicolonsAndDebugLines) {
    // An asterisk marks a label only where an argument begins, after the call's own "(" or a
    // comma. In (A*10, F(*1)) the first asterisk multiplies and the second is inside another
    // parenthesis, so both numbers stay; 10 is a defined label and would otherwise turn into 1000.
    check_rows(
        {
            {"alternate returns",
             {"      CALL SUB (A, *10, *20)"},
             {"      CALL SUB (A, *1000, *1001)"}},
            {"only alternate return", {"      CALL SUB (*10)"}, {"      CALL SUB (*1000)"}},
            {"old ampersand form", {"      CALL SUB (A, &10)"}, {"      CALL SUB (A, &1000)"}},
            {"a product is no label",
             {"      CALL SUB (A*10, F(*1))"},
             {"      CALL SUB (A*10, F(*1))"}},
            {"argument list continued",
             {"      CALL SUB (A,", "     &          *10, B, *20)"},
             {"      CALL SUB (A,", "     &          *1000, B, *1001)"}},
            {"after a semicolon", {"      X = 1; GO TO 10"}, {"      X = 1; GO TO 1000"}},
            {"semicolon in a constant", {"      X = ';'; GO TO 10"}, {"      X = ';'; GO TO 1000"}},
            {"several statements",
             {"      IF (X) Y = 1; GO TO 10; PRINT 100, Y"},
             {"      IF (X) Y = 1; GO TO 1000; PRINT 1006, Y"}},
            {"semicolon inside a comment",
             {"      X = 1 ! ; GO TO 10"},
             {"      X = 1 ! ; GO TO 10"}},
            {"debug line as comment", {"D     GO TO 10"}, {"D     GO TO 10"}},
            {"debug line as code", {"D     GO TO 10"}, {"D     GO TO 1000"}, RENUMBER_OK, false},
        },
        FIXED_FORM);
}

// The scanning rules are those of fixed form, but a statement goes on because its line ends in
// "&", not because of a mark in column 6.
TEST(LabelReferences, FreeForm) {
    // The "&" that opens a continuation line is optional: the CALL row has one before *10, the GO
    // TO list has none before 20. Neither it nor a comment line in between may lose the state of
    // the open statement.
    check_rows(
        {
            {"after a semicolon", {"  x = 1; goto 10"}, {"  x = 1; goto 1000"}},
            {"alternate return", {"  call sub(a, *10)"}, {"  call sub(a, *1000)"}},
            {"alternate returns continued",
             {"  call sub(a, &", "    & *10, *20)"},
             {"  call sub(a, &", "    & *1000, *1001)"}},
            {"statement after a continued condition",
             {"  if (x > 0) &", "    goto 10"},
             {"  if (x > 0) &", "    goto 1000"}},
            {"list continued",
             {"  go to (10, &", "    20), k"},
             {"  go to (1000, &", "    1001), k"}},
            {"comment line inside a continued statement",
             {"  if (x > 0) &", "   ! why", "    goto 10"},
             {"  if (x > 0) &", "   ! why", "    goto 1000"}},
            {"FMT= in lower case", {"  write (*, fmt=100) x"}, {"  write (*, fmt=1006) x"}},
        },
        FREE_FORM);
}

// A line without a digit rewrites nothing itself, but what it opens decides
// how the continuation lines after it are read, across comment lines and
// lines that begin with "!"; a new statement in between ends it.
TEST(LabelReferences, LinesWithoutDigitsBeforeContinuations) {
    // The first line of a pair can end inside a keyword, a list, a condition or a constant. With
    // 'A at the end of the line, the constant goes on, so in &)') GO TO 10 the first ")" is text
    // and the second closes the condition. In the last two rows the GO TO has ended before the
    // continuation, so its numbers stay.
    check_rows(
        {
            {"GO TO list on the next line",
             {"      GO TO", "     &  (10, 20), K"},
             {"      GO TO", "     &  (1000, 1001), K"}},
            {"keyword cut", {"      GO", "     &TO 10"}, {"      GO", "     &TO 1000"}},
            {"keyword cut after its first letter",
             {"      G", "     &O TO 10", "      C", "     &ALL SUB (*20)"},
             {"      G", "     &O TO 1000", "      C", "     &ALL SUB (*1001)"}},
            {"control list",
             {"      READ (UNIT=K,", "     &      ERR=10) X"},
             {"      READ (UNIT=K,", "     &      ERR=1000) X"}},
            {"condition closed",
             {"      IF (X .GT. Y)", "     &   GO TO 10"},
             {"      IF (X .GT. Y)", "     &   GO TO 1000"}},
            {"constant open at the end",
             {"      IF (C .EQ. 'A", "     &)') GO TO 10"},
             {"      IF (C .EQ. 'A", "     &)') GO TO 1000"}},
            {"argument list on the next line",
             {"      CALL SUB", "     &(A, *10)"},
             {"      CALL SUB", "     &(A, *1000)"}},
            {"after a semicolon",
             {"      X = Y; GO TO", "     & (10, 20), K"},
             {"      X = Y; GO TO", "     & (1000, 1001), K"}},
            {"comment line between",
             {"      GO TO", "C note", "     & (10, 20), K"},
             {"      GO TO", "C note", "     & (1000, 1001), K"}},
            // A "0" in column 6 begins a statement, one of a comment only
            // (gfortran: "Syntax error in GOTO statement").
            {"line of a comment between",
             {"      GO TO", "     0! note", "     & (10, 20), K"},
             {"      GO TO", "     0! note", "     & (10, 20), K"}},
            {"new statement between",
             {"      GO TO", "      X = Y", "     & + 10"},
             {"      GO TO", "      X = Y", "     & + 10"}},
        },
        FIXED_FORM);
    // The same carry-over in free form: neither first line has a digit, yet the list opened or
    // announced there must still be known when the next line is read.
    check_rows(
        {
            {"GO TO list", {"  goto &", "  (10, 20), k"}, {"  goto &", "  (1000, 1001), k"}},
            {"control list",
             {"  read (unit=k, &", "    err=10) x"},
             {"  read (unit=k, &", "    err=1000) x"}},
        },
        FREE_FORM);
    // A statement's only label is found at any column of it.
    std::vector<std::string> statements;
    // Filled in step with the statements, one expected line for each.
    std::vector<std::string> rewritten;
    // "      GO TO" is 11 characters long, so 1 to 18 blanks put the label's first digit in
    // columns 13 to 30.
    for (size_t blanks = 1; blanks <= 18; ++blanks) {
        statements.push_back("      GO TO" + std::string(blanks, ' ') + "10");
        // The blanks before the label are kept as they are; the two added digits extend the line
        // to the right.
        rewritten.push_back("      GO TO" + std::string(blanks, ' ') + "1000");
    }
    // All 18 statements form one row and therefore one program, which also shows that many
    // references to the same label get the same new number.
    check_rows({{"a label at any column of the statement", statements, rewritten}}, FIXED_FORM);
}

} // namespace
} // namespace vornel::renumber_test
