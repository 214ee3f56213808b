// The console's located form of each file's messages, as editors and build
// tools read it ("PATH:LINE:COLUMN: error: text" after "vornel: "), beside
// the messages the run has always shown.
#include "tests/cli/piped_run.h"
#include "tests/cli/temp_folder.h"
#include "tests/cli/vornel_process.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <regex>
#include <unistd.h>

namespace vornel::cli::test {
namespace {

namespace fs = std::filesystem;

// The located lines of standard error, each read as an editor's error
// format "%f:%l:%c: %m" reads what follows "vornel: ".
std::vector<std::string> LocatedLines(const std::string& err) {
    // The path group stops at the first colon, so a path that holds one would not be read as
    // located. Being static, the expression is compiled once for the many calls of both tests.
    static const std::regex error_format(
        "^vornel: ([^:]+):([0-9]+):([0-9]+): (error|warning): .+$");
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < err.size()) {
        // A last line without a newline gives npos here; substr cuts the oversized count to what
        // is left, so that line is still read.
        const std::size_t end = err.find('\n', start);
        const std::string line = err.substr(start, end - start);
        // The whole line must match, so text before "vornel: " rules it out. The prefix is 8
        // characters long, and dropping it leaves the path first, as the rows spell it.
        if (std::regex_match(line, error_format))
            lines.push_back(line.substr(8));
        // Adding 1 to npos would wrap to 0 and start the scan again without end, so the last line
        // sets start to the size instead.
        start = end == std::string::npos ? err.size() : end + 1;
    }
    return lines;
}

// One run of the program and what it must print in both forms.
struct LocatedRow {
    const char* name;
    std::vector<std::string> arguments;
    std::string located;    // the one located line expected
    std::string also_shown; // the run's own message, still on standard error
};

TEST(LocatedDiagnostics, OneLocatedLinePerMessageInTheFormEditorsRead) {
    TempFolder folder;
    fs::create_directories(folder.path() / "src" / "deep");
    WriteFile(folder / "src/dup.f", "   10 X=1\n      Y=2\n  10  Z=3\n      END\n");
    // Six blanks and "GO TO " fill columns 1 to 12, so the label itself is at 2:13: the message
    // points at the reference, not at the statement.
    WriteFile(folder / "src/undef.f", "      X = 1\n      GO TO 77\n   10 CONTINUE\n      END\n");
    WriteFile(folder / "src/deep/many.f", "   10 CONTINUE\n   20 CONTINUE\n      END\n");
    // The statement takes 11 columns and the blanks 70, which puts Y in column 82. The message
    // still says 81, the first column past the limit.
    WriteFile(folder / "src/long.f", "      X = 1" + std::string(70, ' ') + "Y\n      END\n");
    // The length is given because the text holds zero bytes, where a plain literal would end. The
    // literal is split after \xfe so that the "e" is not read as another hexadecimal digit.
    WriteFile(folder / "src/wide.f90", std::string("\xff\xfe"
                                                   "e\0n\0d\0\n\0",
                                                   10));
    WriteFile(folder / "src/ok.f", "   10 CONTINUE\n      END\n");
    // The doubtful label 0 stands in column 10, but the warning is located at column 7, where the
    // DO statement begins.
    WriteFile(folder / "src/doubt.f", "      DO 0 I = 1, N\n   10 CONTINUE\n      END\n");
    fs::create_directory(folder.path() / "out");
    const std::vector<LocatedRow> rows = {
        {"a label defined twice, by the path as given",
         {"renumber", "src/dup.f"},
         "src/dup.f:3:3: error: label 10 defined twice (first at line 1)",
         "Renumber Error: Error: <<dup.f>>\nAbort due to Duplicate Definition"},
        {"a reference to a label not defined",
         {"renumber", "src/undef.f"},
         "src/undef.f:2:13: error: label 77 is not defined",
         "Statement Label is not defined."},
        {"one label too many",
         {"renumber", "--max-labels", "1", "src/deep/many.f"},
         "src/deep/many.f:2:4: error: label 20: more statement labels than the 1 allowed",
         "over Max. Allowable Number (1)"},
        {"text past column 80",
         {"renumber", "src/long.f"},
         "src/long.f:1:81: error: text past column 80: use --fixed-line-length 132 or "
         "--columns-73-80 keep",
         "text past column 80 on line 1"},
        {"a label in doubt, as a warning",
         {"renumber", "--dest", "out", "src/doubt.f"},
         "src/doubt.f:1:7: warning: possible statement label conversion error: check the "
         "renumbered file",
         "(Warning) Possible Statement Label Conversion Error"},
        {"a missing source, with the system's reason",
         {"renumber", "src/gone.f"},
         "src/gone.f:1:1: error: cannot open the source: No such file or directory",
         "Source file cannot be opened."},
        {"a folder given without -r",
         {"split", "src"},
         "src:1:1: error: cannot open the source: Is a directory (use -r for the files below it)",
         "Source file cannot be opened."},
        {"a split of UTF-16 text",
         {"split", "src/wide.f90"},
         "src/wide.f90:1:1: error: the source is not single-byte text (UTF-16 or UTF-32)",
         "Conversion Error."},
    };
    for (const LocatedRow& row : rows) {
        SCOPED_TRACE(row.name);
        // The run starts in the temporary folder, so the relative paths of the rows are found
        // there and come back in the messages as given.
        const VornelResult result = RunVornel(row.arguments, folder.path().string());
        EXPECT_NE(result.exit_code, 0);
        // Comparing the whole list fails on a second located line as well as on a missing one.
        EXPECT_EQ(LocatedLines(result.err), std::vector<std::string>{row.located}) << result.err;
        EXPECT_NE(result.err.find(row.also_shown), std::string::npos) << result.err;
    }

    // The filter names the text by --stdin-name, never by its private copy.
    const VornelResult filtered =
        RunVornelWithInput({"renumber", "--stdin-name", "src/dup.f", "-"}, folder.path().string(),
                           "   10 X=1\n   10 Y=2\n      END\n");
    // The file src/dup.f on disk has its duplicate at 3:3. The expected 2:4 therefore also shows
    // that standard input was read and not the file of that name.
    EXPECT_EQ(
        LocatedLines(filtered.err),
        std::vector<std::string>{"src/dup.f:2:4: error: label 10 defined twice (first at line 1)"})
        << filtered.err;

    // A file done without complaint has no located line.
    const VornelResult clean = RunVornel({"renumber", "src/ok.f"}, folder.path().string());
    EXPECT_EQ(clean.exit_code, 0) << clean.err;
    EXPECT_TRUE(LocatedLines(clean.err).empty()) << clean.err;
}

TEST(LocatedDiagnostics, WriteFailuresGiveTheSystemsReason) {
    TempFolder folder;
    WriteFile(folder / "p.f", "   10 CONTINUE\n      END\n");
    // A folder where the log is to go: the log cannot be made there.
    fs::create_directories(folder.path() / "held" / "$_ERROR_$.log");
    fs::create_directory(folder.path() / "locked");
    // Mode 0555 lets the folder be entered and listed but not written to, so creating the log in
    // it is refused.
    fs::permissions(folder.path() / "locked", fs::perms(0555));
    struct {
        const char* destination;
        const char* reason;
    } rows[] = {{"held", "cannot write the log held/$_ERROR_$.log: Is a directory"},
                {"locked", "cannot write the log locked/$_ERROR_$.log: Permission denied"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.destination);
        if (std::string(row.destination) == "locked" && ::geteuid() == 0)
            continue; // root may write into any folder
        const VornelResult result =
            RunVornel({"renumber", "--dest", row.destination, "p.f"}, folder.path().string());
        EXPECT_NE(result.exit_code, 0);
        // The log is what fails, yet the line is located at the start of the source being
        // processed, with the log's path in the text.
        EXPECT_EQ(LocatedLines(result.err),
                  std::vector<std::string>{std::string("p.f:1:1: error: ") + row.reason})
            << result.err;
    }
    // The failed expectations above do not end the test, so the write permission comes back before
    // the temporary folder goes out of scope.
    fs::permissions(folder.path() / "locked", fs::perms(0755));
}

} // namespace
} // namespace vornel::cli::test
