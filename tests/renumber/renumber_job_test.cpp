// Whole renumber jobs: the worked examples byte for byte, the label pass's
// stops, the result codes and the properties every renumbered file keeps.
#include "tests/renumber/renumber_test_support.h"

#include <chrono>
#include <climits>
#include <gtest/gtest.h>

namespace vornel::renumber_test {
namespace {

// Runs whole jobs through renumber_file on short programs and checks the result code, the
// renumbered text and the log. The fixture's run() writes the source, sends the job's output into
// a subfolder and records both paths; output(), log() and this heading depend on those paths, so
// run() has to come first. Exact texts are compared for the worked examples, single log lines for
// warnings and stops, and the closing tests cover line ends, repeated runs, table sizes and
// running time.
std::string header(const fs::path& source) {
    return "\n============ Renumbering " + source.string() + " ==========\n\n";
}

// log_ is shared by all runs of one test and closed only at its end. Tests that call run() more
// than once therefore search the log for a line, or check only that it exists, instead of
// comparing it whole.
class RenumberJob : public ::testing::Test {
protected:
    void TearDown() override { log_.close(); }

    // Renumbers folder/name into folder/out/ and returns the result.
    int run(const std::string& name, const std::string& text, const RenumberOptions& options) {
        source_ = folder_.path() / name;
        out_ = folder_.path() / "out";
        fs::create_directories(out_);
        // Written anew on each call, so a second run under the same name replaces the source but
        // keeps the output folder as the first run left it.
        write_file(source_, text);
        renumber::RenumberSettings settings =
            numbered_from(options.start, options.increment, options.debug_lines_as_comments,
                          options.truncate_73_80);
        settings.max_labels = options.max_labels;
        return renumber_file(settings, source_.string(), out_.string() + "/", options.form, false,
                             nullptr, &log_);
    }
    std::string output(const std::string& name) { return read_file(out_ / name); }
    std::string log() { return test_support::lf_line_ends(read_file(out_ / "$_ERROR_$.log")); }

    TempFolder folder_;
    fs::path source_;
    fs::path out_;
    renumber::RenumberLog log_;
};

// Expected for both source forms, as both examples define the labels 10, 20 and 30. With the
// default options the new numbers start at 100 and go up by 10.
const char* const WORKED_TABLE = "<<< Comparison Table of Old & New Statement Labels >>>\n"
                                 "          OLD       NEW\n"
                                 "           10       100\n"
                                 "           20       110\n"
                                 "           30       120\n"
                                 "    Total   3 nos. of Statement Label have been renumbered.\n"
                                 "*** Successfully Completed ***\n";

// In fixed form a new label stays right-aligned in columns 1 to 5 ("   10" becomes "  100"), so
// the statement keeps its column. A longer number in a reference moves the rest of its line to the
// right.
TEST_F(RenumberJob, WorkedExampleFixedForm) {
    const std::string source =
        join_lines({"      PROGRAM T", "      DO 10 I = 1, 3", "      IF (I .EQ. 2) GO TO 20",
                    "   10 CONTINUE", "   20 WRITE (6, 30) I", "   30 FORMAT (I5)", "      END"});
    EXPECT_EQ(run("t.f", source, {}), RENUMBER_OK);
    EXPECT_EQ(
        output("t.f"),
        join_lines({"      PROGRAM T", "      DO 100 I = 1, 3", "      IF (I .EQ. 2) GO TO 110",
                    "  100 CONTINUE", "  110 WRITE (6, 120) I", "  120 FORMAT (I5)", "      END"}));
    EXPECT_EQ(log(), header(source_) + WORKED_TABLE);
}

// In free form the label begins the line without padding, so the statement after it moves when the
// number grows. Numbers that are not labels, such as the 2 in the IF, stay as they are.
TEST_F(RenumberJob, WorkedExampleFreeForm) {
    const std::string source =
        join_lines({"program t", "do 10 i = 1, 3", "if (i == 2) goto 20", "10 continue",
                    "20 print 30, i", "30 format (i5)", "end"});
    RenumberOptions options;
    options.form = FREE_FORM;
    EXPECT_EQ(run("t.f90", source, options), RENUMBER_OK);
    EXPECT_EQ(output("t.f90"),
              join_lines({"program t", "do 100 i = 1, 3", "if (i == 2) goto 110", "100 continue",
                          "110 print 120, i", "120 format (i5)", "end"}));
    EXPECT_EQ(log(), header(source_) + WORKED_TABLE);
}

TEST_F(RenumberJob, TableExampleFromThousand) {
    // Only the start is changed; the step remains 10. The third label, 100, becomes 1000 + 2 * 10
    // = 1020, and the table's columns stay right-aligned.
    RenumberOptions options;
    options.start = 1000;
    EXPECT_EQ(
        run("t.f", join_lines({"   10 CONTINUE", "   20 CONTINUE", "  100 GO TO 10"}), options),
        RENUMBER_OK);
    EXPECT_EQ(log(), header(source_) +
                         "<<< Comparison Table of Old & New Statement Labels >>>\n"
                         "          OLD       NEW\n"
                         "           10      1000\n"
                         "           20      1010\n"
                         "          100      1020\n"
                         "    Total   3 nos. of Statement Label have been renumbered.\n"
                         "*** Successfully Completed ***\n");
}

// A source without labels is a success, not an error: the file is written unchanged and the table
// has one blank line where its rows would be.
TEST_F(RenumberJob, SourceWithoutLabels) {
    EXPECT_EQ(run("t.f", join_lines({"      PROGRAM T", "      END"}), {}), RENUMBER_OK);
    EXPECT_EQ(output("t.f"), join_lines({"      PROGRAM T", "      END"}));
    EXPECT_EQ(log(), header(source_) +
                         "<<< Comparison Table of Old & New Statement Labels >>>\n"
                         "          OLD       NEW\n"
                         "\n"
                         "    Total   0 nos. of Statement Label have been renumbered.\n"
                         "*** Successfully Completed ***\n");
}

TEST_F(RenumberJob, DuplicateLabelStopsWithoutRenumberedFile) {
    const std::string source = join_lines({"      SUBROUTINE A", "  100 CONTINUE", "      END",
                                           "      SUBROUTINE B", "  100 CONTINUE", "      END"});
    EXPECT_EQ(run("t.f", source, {}), RENUMBER_DUPLICATE_LABEL);
    EXPECT_FALSE(fs::exists(out_ / "t.f"));
    EXPECT_EQ(log(), header(source_) +
                         "*** Aborting::Duplicate Statement Labels at Source Line (    5) ***\n");
}

TEST_F(RenumberJob, MaxLabelsIsTheTableCapacity) {
    std::vector<std::string> lines;
    for (int label = 1; label <= 1000; ++label) {
        lines.push_back(std::string(5 - std::to_string(label).size(), ' ') + std::to_string(label) +
                        " CONTINUE");
    }
    RenumberOptions options;
    options.start = 1;
    options.increment = 1;
    EXPECT_EQ(run("t.f", join_lines(lines), options), RENUMBER_OK);
    lines.insert(lines.begin(), "C     one comment line first");
    lines.push_back(" 1001 CONTINUE");
    EXPECT_EQ(run("t.f", join_lines(lines), options), RENUMBER_TOO_MANY_LABELS);
    EXPECT_NE(log().find("*** Aborting::Statement Labels Exceeds Max. Allowable Number ( 1000) "
                         "at Source Line ( 1002) ***\n"),
              std::string::npos);
}

// The new numbers are 90000, 99000 and 108000, and the last does not fit into five digits. The job
// still writes the whole text, with the affected line marked and its label shown as asterisks,
// while the table lists the number that did not fit.
TEST_F(RenumberJob, OverflowLateInTheFile) {
    RenumberOptions options;
    options.start = 90000;
    options.increment = 9000;
    EXPECT_EQ(
        run("t.f", join_lines({"   10 CONTINUE", "   20 CONTINUE", "   30 CONTINUE"}), options),
        RENUMBER_LABEL_OVERFLOW);
    // A text that is not the program never takes the source's name.
    EXPECT_FALSE(fs::exists(out_ / "t.f"));
    EXPECT_EQ(output("t.f$$"),
              join_lines({"90000 CONTINUE", "99000 CONTINUE", "!!! ***** CONTINUE !!!"}));
    EXPECT_NE(log().find("*** Error by Overflow Max. Label No. ***\n"), std::string::npos);
    EXPECT_NE(log().find("*** Not written as t.f: the renumbered text is left as t.f$$ ***\n"),
              std::string::npos);
    EXPECT_NE(log().find("           30    108000\n"), std::string::npos);
}

TEST_F(RenumberJob, LastEventDecidesTheResult) {
    const std::string source =
        join_lines({"      GO TO 77", "      X = 1", "      DO 0 I = 1, 2", "   10 X = 1"});
    EXPECT_EQ(run("t.f", source, {}), RENUMBER_POSSIBLE_CONVERSION_ERROR);
    const std::string text = log();
    EXPECT_NE(text.find("*** Warning: Statement Label is not defined at Source Line (    1) ***\n"),
              std::string::npos);
    EXPECT_NE(text.find("*** Warning: Possible Statement Label Conversion Error at Source Line "
                        "(    3) ***\n"),
              std::string::npos);
    EXPECT_EQ(text.find("Total"), std::string::npos);
}

// The counterpart of the test above: an undefined label alone keeps the total in the log and only
// takes away the line that reports success.
TEST_F(RenumberJob, UndefinedLabelStillGivesTheTotal) {
    EXPECT_EQ(run("t.f", join_lines({"      GO TO 77", "   10 CONTINUE"}), {}),
              RENUMBER_UNDEFINED_LABEL);
    EXPECT_NE(log().find("    Total   1 nos. of Statement Label have been renumbered.\n"),
              std::string::npos);
    EXPECT_EQ(log().find("Successfully"), std::string::npos);
}

// The first line's end is used for every line written, so mixed sources come out uniform,
// whichever kind comes first.
TEST_F(RenumberJob, LineEndsFollowTheFirstLine) {
    EXPECT_EQ(run("t.f", "   10 CONTINUE\r\n      GO TO 10\n", {}), RENUMBER_OK);
    EXPECT_EQ(output("t.f"), "  100 CONTINUE\r\n      GO TO 100\r\n");
    EXPECT_EQ(log().find('\r'), std::string::npos);
    EXPECT_EQ(run("t.f", "   10 CONTINUE\n      GO TO 10\r\n", {}), RENUMBER_OK);
    EXPECT_EQ(output("t.f"), "  100 CONTINUE\n      GO TO 100\n");
    // A lone CR (old Macintosh files) ends a line too, also at the end of the file.
    EXPECT_EQ(run("t.f", "   10 CONTINUE\r      GO TO 10\r", {}), RENUMBER_OK);
    EXPECT_EQ(output("t.f"), "  100 CONTINUE\r      GO TO 100\r");
    // A CR before a CR LF ends a blank line of its own: the labels are found
    // and rewritten on the lines the rewrite pass writes, after it as before.
    EXPECT_EQ(run("t.f", "      GO TO 10\r\r\n      X = 1\r\n   10 CONTINUE\r\n", {}), RENUMBER_OK);
    // The first line ends at its first CR, so CR is the line end of the whole output, the blank
    // second line included.
    EXPECT_EQ(output("t.f"), "      GO TO 100\r\r      X = 1\r  100 CONTINUE\r");
}

// Starting at 10000 gives every label its full five digits in the first run. The second run then
// maps each label to itself, and no line grows.
TEST_F(RenumberJob, RenumberingTwiceChangesNothingMore) {
    const std::string source = read_file(fs::path(VORNEL_RENUMBER_FIXTURES) / "references.f");
    RenumberOptions options;
    options.start = 10000;
    // Must be off in both runs, which use the same options.
    options.truncate_73_80 = false; // a second cut would drop the first run's long lines
    ASSERT_EQ(run("t.f", source, options), RENUMBER_OK);
    const std::string once = output("t.f");
    ASSERT_EQ(run("t.f", once, options), RENUMBER_OK);
    EXPECT_EQ(output("t.f"), once);
}

TEST_F(RenumberJob, LinesWithoutLabelsComeOutUnchanged) {
    const std::string source = read_file(fs::path(VORNEL_RENUMBER_FIXTURES) / "references.f");
    RenumberOptions options;
    options.truncate_73_80 = false;
    ASSERT_EQ(run("t.f", source, options), RENUMBER_OK);
    const std::vector<std::string> in = split_lines(source);
    const std::string out = output("t.f");
    for (const std::string& line : in) {
        // A line without any digit cannot hold a label or a reference, so it must be found in the
        // output as it was. Only its presence is checked, not its place.
        if (line.find_first_of("0123456789") == std::string::npos) {
            SCOPED_TRACE(line);
            EXPECT_NE(out.find(line + "\n"), std::string::npos);
        }
    }
}

// A negative capacity is refused before the log is opened, so not even an empty log is left
// behind.
TEST_F(RenumberJob, WorkAreas) {
    RenumberOptions options;
    options.max_labels = -1;
    EXPECT_EQ(run("t.f", join_lines({"   10 CONTINUE"}), options), RENUMBER_NO_MEMORY);
    EXPECT_FALSE(fs::exists(out_ / "$_ERROR_$.log"));
    // No source holds more than 99,999 labels: a huge capacity costs no more.
    options.max_labels = INT_MAX;
    EXPECT_EQ(run("t.f", join_lines({"   10 CONTINUE"}), options), RENUMBER_OK);
}

// Each line refers to its own label, and numbering from 1 in steps of 1 gives each label its old
// number. The output must therefore equal the source except for the last line, where the overflow
// is marked.
TEST_F(RenumberJob, NinetyNineThousandLabelsInLinearTime) {
    std::string source;
    // More than is needed: a line has at most 5 + 7 + 5 + 1 = 18 bytes.
    source.reserve(99999 * 36);
    for (int label = 1; label <= 99999; ++label) {
        const std::string number = std::to_string(label);
        source += std::string(5 - number.size(), ' ') + number + " GO TO " + number + "\n";
    }
    RenumberOptions options;
    options.start = 1;
    options.increment = 1;
    // The default of 1000 would stop the job long before the end of the file.
    options.max_labels = 99999;
    const auto begin = std::chrono::steady_clock::now();
    // The 99,999th new number is 99999 itself: the one overflow of the file.
    EXPECT_EQ(run("t.f", source, options), RENUMBER_LABEL_OVERFLOW);
    const auto seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    const std::string last = "99999 GO TO 99999\n";
    const std::string expected =
        source.substr(0, source.size() - last.size()) + "!!! ***** GO TO 99999 !!!\n";
    // Compared inside EXPECT_TRUE, since a failure would otherwise print texts of well over a
    // megabyte.
    EXPECT_TRUE(output("t.f$$") == expected);
    // A wide limit that allows for slow machines. Searching the whole table for each reference
    // could take up to about ten thousand million comparisons, and this is the kind of growth it
    // is there to catch.
    EXPECT_LT(seconds, 30.0);
}

} // namespace
} // namespace vornel::renumber_test
