// Line ends on Windows: both logs end their lines with CR LF; a renumbered
// file and the unit files end theirs as the source does.
#include "renumber/renumber_engine.h"
#include "renumber/result_codes.h"
#include "split/result_codes.h"
#include "split/split_engine.h"
#include "tests/windows/windows_test_support.h"

#include <gtest/gtest.h>

namespace vornel::windows_test {
namespace {

// Runs the renumber and split engines inside the test process on the same text with LF and with CR
// LF ends, and compares the resulting files and logs whole. The expected texts are written with LF
// and converted here, by putting a CR before each LF; a text that already had CR LF would end up
// with two CRs. Sources and output files go through the conversion together, while the logs are
// expected with CR LF whatever the source has.
std::string with_crlf(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

class WindowsLineEndTest : public ::testing::Test {
protected:
    // Renumbers `text` as prog.f into out\ and returns the renumbered text.
    std::string renumber(const std::string& text) {
        write_file(folder_ / "prog.f", text);
        // Does nothing when the folder already exists, so a test can call renumber more than once.
        fs::create_directory(folder_ / "out");
        const std::string source = utf8(folder_ / "prog.f");
        const std::string destination = utf8(folder_ / "out") + "\\";
        renumber::RenumberJob job;
        job.source_path = source;
        job.destination_folder = destination;
        // EXPECT rather than ASSERT, which cannot be used in a function that returns a value;
        // after a failure the read below still runs.
        EXPECT_EQ(renumber::RenumberEngine().renumber(job), RENUMBER_OK);
        return read_file(folder_ / "out" / "prog.f");
    }

    TempFolder folder_{"vornel-line-ends-"};
};

const std::string kSource = "      GO TO 10\n   10 CONTINUE\n      END\n";
const std::string kRenumbered = "      GO TO 100\n  100 CONTINUE\n      END\n";

TEST_F(WindowsLineEndTest, RenumberedFileEndsLinesAsTheSourceAndTheLogWithCrLf) {
    EXPECT_EQ(renumber(with_crlf(kSource)), with_crlf(kRenumbered));
    // The LF source goes second on purpose for the log check below: the log must have CR LF even
    // after an LF run, and must hold that one run alone, not both.
    EXPECT_EQ(renumber(kSource), kRenumbered);

    const std::string expected_log =
        with_crlf("\n============ Renumbering " + utf8(folder_ / "prog.f") +
                  " ==========\n"
                  "\n"
                  "<<< Comparison Table of Old & New Statement "
                  "Labels >>>\n"
                  "          OLD       NEW\n"
                  "           10       100\n"
                  "    Total   1 nos. of Statement Label have been "
                  "renumbered.\n"
                  "*** Successfully Completed ***\n");
    EXPECT_EQ(read_file(folder_ / "out" / "$_ERROR_$.log"), expected_log);
}

TEST_F(WindowsLineEndTest, UnitFilesEndLinesAsTheSourceAndTheSplitLogWithCrLf) {
    for (bool crlf : {true, false}) {
        SCOPED_TRACE(crlf ? "CR LF source" : "LF source");
        const auto ends = [crlf](const std::string& text) { return crlf ? with_crlf(text) : text; };
        // A new folder for each pass, apart from the fixture's folder_, so that no unit file or
        // log of the CR LF pass can satisfy the LF pass.
        TempFolder folder("vornel-line-ends-");
        write_file(folder / "lib.f90", ends("module m\nend module\nsubroutine s\nend\n"));
        fs::create_directory(folder / "lib");
        // The closing backslash is needed: the log lines expected below join this text and the
        // file name directly.
        const std::string units = utf8(folder / "lib") + "\\";
        ASSERT_EQ(split::SplitEngine().split_source_file(utf8(folder / "lib.f90"), units,
                                                         SourceForm::free),
                  SPLIT_OK);
        EXPECT_EQ(read_file(folder / "lib" / "m.f90"), ends("module m\nend module\n"));
        EXPECT_EQ(read_file(folder / "lib" / "s.f90"), ends("subroutine s\nend\n"));
        // Uses with_crlf, not ends: the log keeps CR LF in the LF pass as well.
        EXPECT_EQ(read_file(folder / "lib" / "lib.log"),
                  with_crlf(" " + units + "m.f90\n " + units +
                            "s.f90\n *** Sucessfully Completed ***\n"));
    }
}

} // namespace
} // namespace vornel::windows_test
