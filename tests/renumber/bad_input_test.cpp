// Bad input and hostile paths: every job ends with a result code, never a
// crash, and loses nothing; no file is ever written over its source.
#include "tests/renumber/renumber_test_support.h"

#include <gtest/gtest.h>
#include <random>

namespace vornel::renumber_test {
namespace {

// Fixture for jobs on a source in folder_ that write to its subfolder "out". GoogleTest builds a
// fresh fixture for each test, so a changed settings_ or in_place_ does not reach the next one,
// while the jobs inside one test share both, along with log_.
class BadInput : public ::testing::Test {
protected:
    void SetUp() override {
        out_ = folder_.path() / "out";
        fs::create_directory(out_);
    }
    // TearDown runs before the members are destroyed, so the log is closed while folder_ still
    // exists.
    void TearDown() override { log_.close(); }
    // Copies settings_, so `truncate` holds for this call alone, while changes a test made
    // beforehand, such as max_labels, still apply. in_place_ is read at the call and must be set
    // before it. The null argument means no column report is asked for.
    int job(const fs::path& source, const std::string& destination, bool truncate = true,
            int form = FIXED_FORM) {
        renumber::RenumberSettings settings = settings_;
        settings.truncate_73_80 = truncate;
        return renumber_file(settings, source.string(), destination, form, in_place_, nullptr,
                             &log_);
    }
    std::string destination() const { return out_.string() + "/"; }

    TempFolder folder_;
    fs::path out_;
    renumber::RenumberSettings settings_;
    bool in_place_ = false;
    renumber::RenumberLog log_;
};

// An earlier output is planted first, to show that a source that cannot be opened leaves it as it
// was. A directory named like a source must give the same result code.
TEST_F(BadInput, MissingFileAndDirectory) {
    write_file(out_ / "gone.f", "earlier output\n");
    EXPECT_EQ(job(folder_.path() / "gone.f", destination()), RENUMBER_SOURCE_NOT_OPENED);
    EXPECT_EQ(read_file(out_ / "gone.f"), "earlier output\n");
    fs::create_directory(folder_.path() / "dir.f");
    EXPECT_EQ(job(folder_.path() / "dir.f", destination()), RENUMBER_SOURCE_NOT_OPENED);
    // Checked after both jobs: neither may leave a log behind when there was nothing to read.
    EXPECT_FALSE(fs::exists(out_ / "$_ERROR_$.log"));
}

// No lines is still a success: the output exists with no bytes, and the log is written with a
// total of 0.
TEST_F(BadInput, EmptyFile) {
    write_file(folder_.path() / "empty.f", "");
    EXPECT_EQ(job(folder_.path() / "empty.f", destination()), RENUMBER_OK);
    EXPECT_EQ(read_file(out_ / "empty.f"), "");
    EXPECT_NE(test_support::lf_line_ends(read_file(out_ / "$_ERROR_$.log"))
                  .find("    Total   0 nos. of Statement Label have been renumbered.\n"),
              std::string::npos);
}

TEST_F(BadInput, BinaryBytesPassThroughUnchanged) {
    // Every byte but the digits and the line feed, in random lines.
    std::mt19937 random(12345);
    // The fixed seed gives the same bytes on each run, so a failure can be repeated.
    std::string text;
    for (int line = 0; line < 300; ++line) {
        // Lengths run from 0 to 119, so there are empty lines as well as lines past column 80. The
        // job below therefore runs with truncation off, or the long ones could not come back
        // whole.
        const int length = static_cast<int>(random() % 120);
        for (int i = 0; i < length; ++i) {
            char c = static_cast<char>(random() % 256);
            // Digits could form labels, which the job would rightly change, and a carriage return
            // could be taken as part of a line end. All of them become NUL, so that output and
            // input can be compared byte for byte.
            if (c == '\n' || c == '\r' || (c >= '0' && c <= '9')) {
                c = '\0';
            }
            text += c;
        }
        text += '\n';
    }
    write_file(folder_.path() / "binary.f", text);
    EXPECT_EQ(job(folder_.path() / "binary.f", destination(), false), RENUMBER_OK);
    EXPECT_EQ(read_file(out_ / "binary.f"), text);
}

TEST_F(BadInput, NulBytesAroundLabels) {
    // The lengths are given because a string built from a bare literal would end at its first NUL.
    // The first line has 20 bytes; the expected one has 21, since the label field absorbs the
    // longer number by losing a blank while GO TO 10 grows by one character. The second line is a
    // lone NUL.
    const std::string text = std::string("   10 GO TO 10 \0\0 X\n", 20) + std::string("\0\n", 2);
    write_file(folder_.path() / "nul.f", text);
    EXPECT_EQ(job(folder_.path() / "nul.f", destination(), false), RENUMBER_OK);
    EXPECT_EQ(read_file(out_ / "nul.f"),
              std::string("  100 GO TO 100 \0\0 X\n", 21) + std::string("\0\n", 2));
}

TEST_F(BadInput, MegabyteLinesAreKeptWhole) {
    const std::string tail(1 << 20, 'X');
    // The statement takes 14 columns and the blanks 58, so the megabyte of X begins in column 73.
    // It is kept because truncation is off.
    write_file(folder_.path() / "long.f", "   10 CONTINUE" + std::string(58, ' ') + tail + "\n");
    EXPECT_EQ(job(folder_.path() / "long.f", destination(), false), RENUMBER_OK);
    EXPECT_EQ(read_file(out_ / "long.f"), "  100 CONTINUE" + std::string(58, ' ') + tail + "\n");

    // Truncation is on here, yet the free-form line must not be cut. The label after the
    // semicolon, more than a million characters in, must still change from 10 to 100.
    write_file(folder_.path() / "long.f90", "x = " + tail + "; goto 10\n10 continue\n");
    EXPECT_EQ(job(folder_.path() / "long.f90", destination(), true, FREE_FORM), RENUMBER_OK);
    EXPECT_EQ(read_file(out_ / "long.f90"), "x = " + tail + "; goto 100\n100 continue\n");
}

TEST_F(BadInput, MoreLabelsThanTheTableHolds) {
    settings_.max_labels = 2;
    write_file(folder_.path() / "many.f", "   10 CONTINUE\n   20 CONTINUE\n   30 CONTINUE\n");
    EXPECT_EQ(job(folder_.path() / "many.f", destination()), RENUMBER_TOO_MANY_LABELS);
    EXPECT_FALSE(fs::exists(out_ / "many.f"));
    EXPECT_NE(test_support::lf_line_ends(read_file(out_ / "$_ERROR_$.log"))
                  .find("*** Aborting::Statement Labels Exceeds Max. Allowable Number (    2) at "
                        "Source Line (    3) ***\n"),
              std::string::npos);
}

// Only the last step fails here: the source is read and numbered, but the output name is taken by
// a folder.
TEST_F(BadInput, RenumberedFileThatCannotBeCreated) {
    write_file(folder_.path() / "t.f", "   10 CONTINUE\n   20 GO TO 10\n");
    fs::create_directory(out_ / "t.f"); // a folder stands where the file would go
    EXPECT_EQ(job(folder_.path() / "t.f", destination()), RENUMBER_OUTPUT_NOT_CREATED);
    // The table still shows the new number each label would have had.
    const std::string log = test_support::lf_line_ends(read_file(out_ / "$_ERROR_$.log"));
    EXPECT_NE(log.find("          OLD       NEW\n"
                       "           10       100\n"
                       "           20       110\n"),
              std::string::npos);
    // The closing total must be missing, since no renumbered file was made.
    EXPECT_EQ(log.find("Total"), std::string::npos);
}

TEST_F(BadInput, OutputNeverReplacesItsSource) {
    const fs::path source = folder_.path() / "t.f";
    write_file(source, "   10 CONTINUE\n");
    fs::create_directory_symlink(folder_.path(), out_ / "back");
    // Both destinations lead to the source's own folder, one through "/./" and one through a
    // symbolic link. Comparing the path texts would miss either, so the job has to see that they
    // are the same file.
    for (const std::string& destination :
         {folder_.path().string() + "/./", (out_ / "back").string() + "/"}) {
        SCOPED_TRACE(destination);
        EXPECT_EQ(job(source, destination), RENUMBER_OUTPUT_NOT_CREATED);
        EXPECT_EQ(read_file(source), "   10 CONTINUE\n");
        // The log would land in that folder too, so it must not be created either.
        EXPECT_FALSE(fs::exists(folder_.path() / "$_ERROR_$.log"));
    }
}

TEST_F(BadInput, LogNeverReplacesItsSource) {
    const fs::path previous = fs::current_path();
    const fs::path source = folder_.path() / "$_ERROR_$.log";
    write_file(source, "   10 CONTINUE\n");
    // With an empty destination the log goes to the current folder, so moving there makes its name
    // fall on the source.
    fs::current_path(folder_.path());
    in_place_ = true;
    EXPECT_EQ(job(source, ""), RENUMBER_LOG_NOT_OPENED);
    // Restored before the last checks. The check above is an EXPECT, which lets the test go on, so
    // a failure there does not leave later tests in the wrong folder.
    fs::current_path(previous);
    EXPECT_EQ(read_file(source), "   10 CONTINUE\n");
    // An in-place job writes beside its source under the extension .f$$, and a refused one must
    // not leave that file.
    EXPECT_FALSE(fs::exists(folder_.path() / "$_ERROR_$.f$$"));
}

TEST_F(BadInput, RenumberedFileWouldBeTheLog) {
    // A source named like the log, renumbered into a folder: its copy would
    // be written over the log of the same job.
    const fs::path source = folder_.path() / "$_ERROR_$.log";
    write_file(source, "   10 CONTINUE\n");
    EXPECT_EQ(job(source, destination()), RENUMBER_OUTPUT_NOT_CREATED);
    // The heading is still there, so the log was not overwritten by the renumbered copy.
    EXPECT_NE(test_support::lf_line_ends(read_file(out_ / "$_ERROR_$.log"))
                  .find("============ Renumbering "),
              std::string::npos);
}

TEST_F(BadInput, LongPathsAreNotCut) {
    fs::path deep = folder_.path();
    for (int level = 0; level < 4; ++level) {
        // Four folder names of 90 characters and a file name of 102 make a path of over 400, while
        // each single name stays short enough for common file systems.
        deep /= std::string(90, static_cast<char>('a' + level));
    }
    fs::create_directories(deep);
    const fs::path source = deep / (std::string(100, 'n') + ".f");
    write_file(source, "   10 CONTINUE\n");
    ASSERT_GT(source.string().size(), 400u);
    EXPECT_EQ(job(source, deep.string() + "/"), RENUMBER_OUTPUT_NOT_CREATED); // its own folder
    EXPECT_EQ(job(source, destination()), RENUMBER_OK);
    EXPECT_EQ(read_file(out_ / source.filename()), "  100 CONTINUE\n");
    in_place_ = true;
    const fs::path previous = fs::current_path();
    // The job writes its result next to the source, and only the log depends on the current
    // folder, so the log stays out of the deep folder.
    fs::current_path(folder_.path());
    EXPECT_EQ(job(source, ""), RENUMBER_OK);
    fs::current_path(previous);
    EXPECT_EQ(read_file(deep / (std::string(100, 'n') + ".f$$")), "  100 CONTINUE\n");
}

TEST_F(BadInput, PathWithNulIsRefused) {
    write_file(folder_.path() / "t.f", "   10 CONTINUE\n");
    const std::string source = (folder_.path() / "t.f").string();
    // Cut at the NUL, this path would name t.f, which exists, and the job would succeed on a file
    // nobody asked for. It has to be refused instead.
    EXPECT_EQ(renumber_file(settings_, std::string_view(source + std::string(1, '\0') + "x"),
                            destination()),
              RENUMBER_SOURCE_NOT_OPENED);
    // The same trap for the destination: up to the NUL it names the valid output folder.
    EXPECT_EQ(renumber_file(settings_, source, destination() + std::string(1, '\0') + "x/"),
              RENUMBER_OUTPUT_NOT_CREATED);
}

#ifdef __linux__
// A link where the renumbered file goes is replaced, never written through
// (a full disk is tested on a small tmpfs in the robustness tests).
TEST_F(BadInput, LinkAtTheOutputIsReplacedNotWrittenThrough) {
    if (!fs::exists("/dev/full")) {
        GTEST_SKIP() << "no /dev/full";
    }
    write_file(folder_.path() / "t.f", "   10 CONTINUE\n");
    // Each write to /dev/full fails for lack of space, so a job that followed the link could not
    // end with RENUMBER_OK.
    fs::create_symlink("/dev/full", out_ / "t.f");
    EXPECT_EQ(job(folder_.path() / "t.f", destination()), RENUMBER_OK);
    // symlink_status looks at the link itself rather than its target, so a regular file here means
    // the link was replaced. The next check shows the device is still a device.
    EXPECT_EQ(fs::symlink_status(out_ / "t.f").type(), fs::file_type::regular);
    EXPECT_EQ(fs::status("/dev/full").type(), fs::file_type::character);
}

TEST_F(BadInput, ReadErrorIsAFailure) {
    // Reading this file from its start fails with an input/output error.
    if (!fs::exists("/proc/self/mem")) {
        GTEST_SKIP() << "no /proc/self/mem";
    }
    // The file exists and can be opened, so the failure shows up only on reading. It must give the
    // same code as a source that cannot be opened, and leave no output named "mem".
    EXPECT_EQ(job("/proc/self/mem", destination()), RENUMBER_SOURCE_NOT_OPENED);
    EXPECT_FALSE(fs::exists(out_ / "mem"));
}
#endif

} // namespace
} // namespace vornel::renumber_test
