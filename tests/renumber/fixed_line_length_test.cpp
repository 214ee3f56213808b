// Fixed-form lines past column 72: the fixed line length that says where a
// statement ends, the sequence field that truncation drops and counts, the
// comment lines it keeps whole, and the statement text past the card that
// stops the job before anything is written.
#include "renumber/renumber_engine.h"
#include "renumber/source_line.h"
#include "tests/renumber/renumber_test_support.h"

#include <gtest/gtest.h>

namespace vornel::renumber_test {
namespace {

// Fills with blanks up to `width`, so text added afterwards starts in column width + 1. A longer
// text would be cut to the width.
std::string pad(std::string text, size_t width) {
    text.resize(width, ' ');
    return text;
}

// A GO TO whose label stands in columns 73 and 74.
const std::string IF_CODE = "      IF (X .GT. 1.0)";
// After 67 columns, GOTO takes 68 to 71, column 72 is blank, and the label 10 falls in 73 and 74.
// A line length of 72 therefore ends the statement just before its label.
const std::string GOTO_AT_73 = pad(IF_CODE, 67) + "GOTO 10";

// One source with the output expected from it. The last three fields have defaults, so a row gives
// them only where it departs from a length of 72, truncation on and no line cut.
struct LengthRow {
    const char* name;
    std::vector<std::string> source;
    std::vector<std::string> expected;
    int line_length = 72;
    bool truncate = true;
    // Counts statement lines that lost text past column 72; comment lines do not count, as they
    // are kept whole.
    int lines_cut = 0;
};

TEST(FixedLineLength, ReadsWritesAndCutsLines) {
    const std::string long_comment =
        "C     Univ. of Tennessee, see http://www.netlib.org/lapack/ for "
        "the reference implementation";
    // Exactly 80 columns: the statement padded to 72 and eight characters of sequence field.
    const std::string card = pad("      X = 1", 72) + "SEQ00010";
    // Two results are worth tracing. At 72 the GOTO line loses its label and also the blank in
    // column 72, so it ends in "GOTO". At 132 the ASSIGN line already fills all 132 columns; its
    // label grows by one character, which would push the last K to column 133, so K moves to a
    // continuation line. A line length of 0 means no limit.
    const std::vector<LengthRow> rows = {
        {"columns 73-80 of a statement line are dropped and counted",
         {"   10 CONTINUE", card, card},
         {"  100 CONTINUE", "      X = 1", "      X = 1"},
         72,
         true,
         2},
        {"a comment line is kept whole",
         {long_comment, "*" + std::string(90, '-'), "   10 CONTINUE"},
         {long_comment, "*" + std::string(90, '-'), "  100 CONTINUE"}},
        {"a line blank to column 72 is a comment, kept whole",
         {pad("", 72) + "SEQ00020", "   10 CONTINUE"},
         {pad("", 72) + "SEQ00020", "  100 CONTINUE"}},
        {"columns 73-80 stay with --columns-73-80 keep, and are not counted",
         {"   10 CONTINUE", card, pad("      Y = 2", 72) + "SEQ00030 and more"},
         {"  100 CONTINUE", card, pad("      Y = 2", 72) + "SEQ00030 and more"},
         72,
         false},
        {"at 72 a label past column 72 is not code",
         {GOTO_AT_73, "   10 CONTINUE"},
         {pad(IF_CODE, 67) + "GOTO", "  100 CONTINUE"},
         72,
         true,
         1},
        {"at 132 it is, and the line grows within 132 columns",
         {GOTO_AT_73, "   10 CONTINUE"},
         {pad(IF_CODE, 67) + "GOTO 100", "  100 CONTINUE"},
         132},
        {"at 80 columns 73-80 are code, never cut",
         {GOTO_AT_73, "   10 CONTINUE"},
         {pad(IF_CODE, 67) + "GOTO 100", "  100 CONTINUE"},
         80},
        {"at 132 a grown line is continued before column 133",
         {pad("      ASSIGN 10 TO K", 131) + "K", "   10 CONTINUE"},
         {"      ASSIGN 100 TO K", "     &K", "  100 CONTINUE"},
         132},
        {"without a limit nothing is cut or continued",
         {pad(IF_CODE, 200) + "GOTO 10", "   10 CONTINUE"},
         {pad(IF_CODE, 200) + "GOTO 100", "  100 CONTINUE"},
         0},
    };
    for (const LengthRow& row : rows) {
        SCOPED_TRACE(row.name);
        RenumberOptions options;
        options.fixed_line_length = row.line_length;
        options.truncate_73_80 = row.truncate;
        const RenumberRun run = renumber_text(join_lines(row.source), options);
        EXPECT_EQ(run.result, RENUMBER_OK);
        EXPECT_EQ(split_lines(run.output), row.expected);
        // The count is checked in the report and, on the next line, in the log, which may speak of
        // lost columns only when a line was cut.
        EXPECT_EQ(run.columns.lines_cut, row.lines_cut);
        EXPECT_EQ(run.log.find("lost column") != std::string::npos, row.lines_cut > 0) << run.log;
    }
}

// Runs on the default options, which cut at column 72. The three log lines are searched as one
// string, so the count has to stand directly between the total and the closing message.
TEST(FixedLineLength, TheLogCountsTheLinesCut) {
    const std::string card = pad("      X = 1", 72) + "SEQ00010";
    const RenumberRun run = renumber_text(join_lines({"   10 CONTINUE", card, card, card}));
    EXPECT_NE(test_support::lf_line_ends(run.log).find(
                  "    Total   1 nos. of Statement Label have been renumbered.\n"
                  "    3 lines lost columns 73-80.\n"
                  "*** Successfully Completed ***"),
              std::string::npos)
        << run.log;
}

// `line` is the source line, counted from 1, that the job must name, and `card_end` the last
// column that text may reach.
struct RefusalRow {
    const char* name;
    std::vector<std::string> source;
    int line_length;
    int line;
    int card_end;
};

// A statement line whose text runs past the card is refused: truncation
// would cut it, and the columns kept or a longer line length take it in.
TEST(FixedLineLength, StatementTextPastTheCardRefusesTheFile) {
    const std::vector<RefusalRow> rows = {
        {"past column 80",
         {"   10 CONTINUE", pad("      X = 1", 72) + "SEQ00010", pad("      X = 1", 80) + "!"},
         72,
         3,
         80},
        {"past column 80 at a line length of 80", {pad("      X = 1", 80) + "Y"}, 80, 1, 80},
        {"past column 132 at 132", {pad("      X = 1", 132) + "Y"}, 132, 1, 132},
        {"past column 80 on a line with a TAB",
         {"\tX = 1" + std::string(75, ' ') + "Y"},
         72,
         1,
         80},
    };
    for (const RefusalRow& row : rows) {
        SCOPED_TRACE(row.name);
        RenumberOptions options;
        options.fixed_line_length = row.line_length;
        const RenumberRun run = renumber_text(join_lines(row.source), options);
        EXPECT_EQ(run.result, RENUMBER_TEXT_PAST_CARD);
        // A refusal must come before any output is written, so that no partly cut file is left.
        EXPECT_FALSE(run.output_exists);
        EXPECT_EQ(run.columns.refused_line, row.line);
        EXPECT_EQ(run.columns.card_end, row.card_end);
        // The log sets the line number in a field of five, so the four blanks here fit only
        // one-digit line numbers. A row with a longer source would need fewer.
        EXPECT_NE(run.log.find("*** Aborting::Text past Column " + std::to_string(row.card_end) +
                               " at Source Line (    " + std::to_string(row.line) + ") ***"),
                  std::string::npos)
            << run.log;
    }
    // Kept columns, no limit, or a comment line: nothing is cut, nothing refused.
    const std::string long_statement = pad("      X = 1", 90) + "Y";
    // The statement has 91 columns and would be refused at 72 with truncation on. Each of the
    // three cases changes one thing, and the text must come back unchanged.
    for (const auto& [line_length, truncate, text] :
         {std::tuple{72, false, long_statement}, std::tuple{0, true, long_statement},
          std::tuple{72, true, "C" + long_statement}}) {
        RenumberOptions options;
        options.fixed_line_length = line_length;
        options.truncate_73_80 = truncate;
        const RenumberRun run = renumber_text(text + "\n", options);
        EXPECT_EQ(run.result, RENUMBER_OK) << line_length << truncate << text;
        EXPECT_EQ(run.output, text + "\n");
    }
}

TEST(FixedLineLength, EachUnitOnItsOwnRefusesTheSameLines) {
    TempFolder folder;
    const fs::path source = folder.path() / "t.f";
    write_file(source, "   10 CONTINUE\n" + pad("      X = 1", 81) + "Y\n      END\n");
    fs::create_directory(folder.path() / "out");
    renumber::RenumberSettings settings;
    settings.per_unit = true;
    const std::string out = (folder.path() / "out").string() + "/";
    renumber::ColumnReport columns;
    EXPECT_EQ(renumber_file(settings, source.string(), out, FIXED_FORM, false, &columns),
              RENUMBER_TEXT_PAST_CARD);
    EXPECT_EQ(columns.refused_line, 2);
    EXPECT_FALSE(fs::exists(folder.path() / "out" / "t.f"));
    // Only the line length changes for the second job. Its success shows that the first was
    // refused for the text past the card and not for anything else in the file.
    settings.fixed_line_length = 132;
    EXPECT_EQ(renumber_file(settings, source.string(), out), RENUMBER_OK);
}

} // namespace
} // namespace vornel::renumber_test
