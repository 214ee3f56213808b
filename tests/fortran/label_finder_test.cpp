/*
 * Checks which statement labels the label finder reports for Fortran source text, in fixed and in
 * free form. Text passes first through read_logical_lines, which joins continuation lines, and
 * each logical line then goes to find_labels, which returns the label defined, the references and
 * the doubts. Broad checks compare kind and number through a helper that flattens the findings of
 * a whole text. Others look at a single line's findings, to follow a label back to its source
 * columns or to compare a reused LabelFinder with a fresh call.
 */
#include "fortran/label_finder.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using namespace vornel::fortran;
using vornel::SourceForm;
using R = ReferenceKind;

// Leaves out the source place, so a comparison of two lists depends on kind, number and order
// alone.
struct Found {
    ReferenceKind kind;
    int number;
    bool operator==(const Found& other) const {
        return kind == other.kind && number == other.number;
    }
};

std::vector<Found> references_in(const std::string& text, SourceForm form,
                                 std::size_t* doubts = nullptr) {
    ReaderSettings settings;
    // The reader and find_labels below must get the same form: the one decides how lines are
    // joined, the other how their text is read.
    settings.form = form;
    std::vector<Found> found;
    std::size_t doubt_count = 0;
    for (const LogicalLine& line : read_logical_lines(text, settings)) {
        const LabelFindings findings = find_labels(line, form);
        for (const LabelReference& reference : findings.references) {
            found.push_back({reference.kind, reference.place.number});
        }
        doubt_count += findings.doubts.size();
    }
    // The count covers the whole text and is written even when it is zero; callers that pass no
    // pointer get no sign of doubts.
    if (doubts != nullptr) {
        *doubts = doubt_count;
    }
    return found;
}

TEST(LabelFinder, ReferencesByKindOfStatement) {
    struct Case {
        const char* statement; // fixed form, from column 7
        std::vector<Found> found;
    };
    // Several rows differ by one character that decides the meaning. Blanks do not count in fixed
    // form, so "GOTO 1 0" gives 10, and "DO10I=1,5" is a loop to label 10, while "DO10I=1.5"
    // assigns to a variable DO10I and gives nothing. In "CALL SUB (2H*1, *10 + 1)" the count 2
    // takes "*1" as constant text, and "*10" followed by "+ 1" is no lone label.
    const Case cases[] = {
        {"GO TO 10", {{R::go_to, 10}}},
        {"GOTO 1 0", {{R::go_to, 10}}},
        {"GO TO (10, 20, 30), K",
         {{R::computed_go_to, 10}, {R::computed_go_to, 20}, {R::computed_go_to, 30}}},
        {"GO TO K, (10, 20)", {{R::assigned_go_to, 10}, {R::assigned_go_to, 20}}},
        {"GO TO K", {}},
        {"IF (X .GT. 1.5) 10, 20, 30",
         {{R::arithmetic_if, 10}, {R::arithmetic_if, 20}, {R::arithmetic_if, 30}}},
        {"IF (X(2) .EQ. 3) GO TO 40", {{R::go_to, 40}}},
        {"IF (A) READ (5, 10, END=20) B", {{R::format, 10}, {R::end_item, 20}}},
        {"DO 10 I = 1, 5", {{R::do_loop, 10}}},
        {"DO 10, I = 1, 5", {{R::do_loop, 10}}},
        {"DO10I=1,5", {{R::do_loop, 10}}},
        {"DO 10 WHILE (I .LT. 5)", {{R::do_loop, 10}}},
        {"DO10I=1.5", {}},
        {"DO I = 1, 10", {}},
        {"ASSIGN 30 TO K", {{R::assign, 30}}},
        {"PRINT 10, X", {{R::format, 10}}},
        {"PRINT *, 10", {}},
        {"TYPE 10, X", {{R::format, 10}}},
        {"ACCEPT 10, X", {{R::format, 10}}},
        {"READ 10, X", {{R::format, 10}}},
        {"PRINT 1_'(I3)', 5", {}},
        {"WRITE (6, 100) X", {{R::format, 100}}},
        {"WRITE (UNIT=6, FMT=100, ERR=200) X", {{R::format_item, 100}, {R::err_item, 200}}},
        {"READ (5, *, END=10, EOR=20, IOSTAT=I) X", {{R::end_item, 10}, {R::eor_item, 20}}},
        {"READ (5, '(I3)') X", {}},
        {"OPEN (UNIT=1, FILE='F10', ERR=30)", {{R::err_item, 30}}},
        {"CLOSE (1, ERR=30)", {{R::err_item, 30}}},
        {"INQUIRE (FILE='X', EXIST=L, ERR=5)", {{R::err_item, 5}}},
        {"CALL SUB (A, *10, B(2), &20)", {{R::alternate_return, 10}, {R::alternate_return, 20}}},
        {"CALL SUB (2H*1, *10 + 1)", {}},
        // Keywords in small letters, and after a construct name.
        {"go to 10", {{R::go_to, 10}}},
        {"Call sub (*10)", {{R::alternate_return, 10}}},
        {"outer: do 10 i = 1, 5", {{R::do_loop, 10}}},
        {"GOTOS(10) = 7", {}},
        {"PRINT10 = 5", {}},
        {"X = 1; GO TO 20", {{R::go_to, 20}}},
        {"WRITE (6, 10) '; GO TO 20'", {{R::format, 10}}},
        {"DATA X /4HGOTO/", {}},
        {"GO TO\t10", {{R::go_to, 10}}},
        {"DO\t20 I = 1, 2", {{R::do_loop, 20}}},
        {"PRINT\t30, X", {{R::format, 30}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement);
        // Six blanks leave the label field and the continuation column empty, so the statement
        // starts in column 7.
        EXPECT_EQ(references_in(std::string("      ") + c.statement + "\n", SourceForm::fixed),
                  c.found);
    }
}

TEST(LabelFinder, ALineBreakHidesNoReferenceAndPositionsMapToTheSource) {
    // The label of GO TO is cut by the line end; the keyword of the DO too.
    const std::string text = "  100 GO TO 2\n"
                             "C comment\n"
                             "     +00\n"
                             "      D\n"
                             "     +O 300 I = 1,\n"
                             "     +  5\n";
    ReaderSettings settings;
    const std::vector<LogicalLine> lines = read_logical_lines(text, settings);
    ASSERT_EQ(lines.size(), 2U);
    const LabelFindings go_to = find_labels(lines[0], SourceForm::fixed);
    EXPECT_EQ(go_to.definition.number, 100);
    ASSERT_EQ(go_to.references.size(), 1U);
    const LabelPlace& place = go_to.references[0].place;
    EXPECT_EQ(place.number, 200);
    EXPECT_EQ(place.first.line, 1U);
    EXPECT_EQ(place.first.column, 13U);
    EXPECT_EQ(place.last.line, 3U);
    EXPECT_EQ(place.last.column, 8U);

    const LabelFindings loop = find_labels(lines[1], SourceForm::fixed);
    ASSERT_EQ(loop.references.size(), 1U);
    EXPECT_EQ(loop.references[0].kind, R::do_loop);
    EXPECT_EQ(loop.references[0].place.first.line, 5U);
    EXPECT_EQ(loop.references[0].place.first.column, 9U);
    EXPECT_EQ(loop.references[0].place.last.column - loop.references[0].place.first.column + 1, 3U);
}

TEST(LabelFinder, FreeFormAndDoubts) {
    const std::string text = "outer: do 10 i = 1, n\n"
                             "10 continue\n"
                             "if (x > 0) goto &\n"
                             "  & 30\n"
                             "do 0 i = 1, n\n";
    std::size_t doubts = 0;
    EXPECT_EQ(references_in(text, SourceForm::free, &doubts),
              (std::vector<Found>{{R::do_loop, 10}, {R::go_to, 30}}));
    // Label 0 is not a valid label, so "do 0" is expected as the one doubt and not among the
    // references.
    EXPECT_EQ(doubts, 1U);
}

TEST(LabelFinder, AFormFeedBeforeAStatementHidesNoReference) {
    // The "20" before "continue" defines the label, so only the goto counts as a reference.
    EXPECT_EQ(references_in("\f  goto 20\n20 continue\n", SourceForm::free),
              (std::vector<Found>{{R::go_to, 20}}));
}

// A finder kept from line to line gives each line what a fresh one gives:
// nothing of the line before it stays behind.
TEST(LabelFinder, AFinderKeptFromLineToLineForgetsTheLineBefore) {
    // Lines with much to find come before lines with little: "20 X = Y" has a label but no
    // reference, and the next "X = Y" has neither, so anything left over would show.
    const std::string text = "   10 GO TO (20, 30), K\n"
                             "      DO 1.5 I = 1, 2\n"
                             "C     A COMMENT\n"
                             "   20 X = Y\n"
                             "      X = Y\n"
                             "   30 READ (5, 40, END=10) X\n"
                             "   40 FORMAT (I5)\n";
    ReaderSettings settings;
    settings.form = SourceForm::fixed;
    LabelFinder finder(SourceForm::fixed);
    for (const LogicalLine& line : read_logical_lines(text, settings)) {
        const LabelFindings fresh = find_labels(line, SourceForm::fixed);
        // The result is compared before the next call of find, so the check does not depend on it
        // outliving that call.
        const LabelFindings& kept = finder.find(line);
        EXPECT_EQ(kept.definition.number, fresh.definition.number);
        // Stops here on a mismatch, since the loop below indexes both lists by the length of the
        // fresh one.
        ASSERT_EQ(kept.references.size(), fresh.references.size());
        for (std::size_t i = 0; i < fresh.references.size(); ++i) {
            EXPECT_EQ(kept.references[i].place.number, fresh.references[i].place.number);
            EXPECT_EQ(kept.references[i].place.first.column,
                      fresh.references[i].place.first.column);
            EXPECT_EQ(kept.references[i].kind, fresh.references[i].kind);
        }
        EXPECT_EQ(kept.doubts.size(), fresh.doubts.size());
    }
}

} // namespace
