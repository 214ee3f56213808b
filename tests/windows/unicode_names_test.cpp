// File and folder names outside the ANSI code page, given to vornel.exe on
// its wide command line: the renumbered file, its ".old", the unit folder,
// the unit files and both logs all keep their names.
#include "tests/windows/windows_test_support.h"

#include <gtest/gtest.h>

namespace vornel::windows_test {
namespace {

// Greek, Cyrillic, CJK and an accented Latin letter: no single ANSI code
// page holds them all.
constexpr const char* kFolderName = "\xce\xa9\xd0\x96-\xe4\xb8\xad";           // ΩЖ-中
// A hex escape takes in every hex digit that follows it. Here "s", "_" and the end of the literal
// stop the escapes; a letter from a to f straight after one would need the literal split in two.
constexpr const char* kBaseName = "r\xc3\xa9sum\xc3\xa9_\xce\xbb\xe6\x96\x87"; // résumé_λ文

class WindowsUnicodeTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = root_.path() / path_of(kFolderName);
        fs::create_directory(folder_);
    }
    TempFolder root_{"vornel-unicode-"};
    fs::path folder_;
};

TEST_F(WindowsUnicodeTest, RenumberInPlace) {
    const std::string name = std::string(kBaseName) + ".f";
    write_file(folder_ / path_of(name), "      GO TO 10\n   10 CONTINUE\n      END\n");
    // The source is given by its full path while the current folder is root_. The log lands in
    // root_, so folder_ should hold just the source and its ".old".
    const VornelRun run =
        run_vornel({"renumber", "--yes", utf8(folder_ / path_of(name))}, root_.path());
    // Checked first because a run that failed to start leaves exit_code at -1 and output empty,
    // which would explain nothing.
    ASSERT_EQ(run.error, "");
    EXPECT_EQ(run.exit_code, 0) << run.output;
    EXPECT_EQ(names_in(folder_), (std::vector<std::string>{std::string(kBaseName) + ".f",
                                                           std::string(kBaseName) + ".old"}));
    EXPECT_EQ(read_file(folder_ / path_of(name)), "      GO TO 100\n  100 CONTINUE\n      END\n");
    const std::string log = read_file(root_ / "$_ERROR_$.log");
    // The " =" after the path makes the match fail if the name in the log is cut short or has
    // something added.
    EXPECT_NE(log.find("============ Renumbering " + utf8(folder_ / path_of(name)) + " ="),
              std::string::npos)
        << log;
}

TEST_F(WindowsUnicodeTest, RenumberIntoADestination) {
    const std::string name = std::string(kBaseName) + ".f90";
    write_file(folder_ / path_of(name), "goto 5\n5 continue\nend\n");
    const fs::path destination = folder_ / path_of(std::string(kFolderName) + "-out");
    fs::create_directory(destination);
    // The source is named relative to the current folder, the destination by its full path.
    const VornelRun run =
        run_vornel({"renumber", "--yes", "--dest", utf8(destination), name}, folder_);
    EXPECT_EQ(run.exit_code, 0) << run.output << run.error;
    EXPECT_EQ(read_file(destination / path_of(name)), "goto 100\n100 continue\nend\n");
    // With --dest the log is expected in the destination, not in the current folder.
    EXPECT_TRUE(fs::exists(destination / "$_ERROR_$.log"));
}

TEST_F(WindowsUnicodeTest, SplitIntoAUnitFolderNamedAfterTheSource) {
    const std::string name = std::string(kBaseName) + ".f90";
    write_file(folder_ / path_of(name), "program p\nend\nsubroutine s\nend\n");
    // The test makes no unit folder itself; the run has to create it from the source's base name.
    const VornelRun run = run_vornel({"split", "--yes", name}, folder_);
    ASSERT_EQ(run.error, "");
    EXPECT_EQ(run.exit_code, 0) << run.output;
    const fs::path units = folder_ / path_of(kBaseName);
    // Sorted by bytes: "p" comes before the "r" that starts the log's name, and "s" after it.
    EXPECT_EQ(names_in(units),
              (std::vector<std::string>{"p.f90", std::string(kBaseName) + ".log", "s.f90"}));
    EXPECT_EQ(read_file(units / "s.f90"), "subroutine s\nend\n");
    const std::string log = read_file(units / path_of(std::string(kBaseName) + ".log"));
    // The source was given without a folder, so the log's unit paths are relative too.
    EXPECT_EQ(log, " " + std::string(kBaseName) + "\\p.f90\r\n " + kBaseName +
                       "\\s.f90\r\n *** Sucessfully Completed ***\r\n");
}

// A tree walked with -r, and the settings file found upward from a source
// in a folder of such a name.
TEST_F(WindowsUnicodeTest, RecursiveRunTakesTheFolderSettings) {
    const std::string name = std::string(kBaseName) + ".f";
    write_file(folder_ / path_of(name), "      GO TO 10\n   10 CONTINUE\n      END\n");
    write_file(folder_ / ".vornel.toml", "start = 500\n");
    const VornelRun run = run_vornel({"renumber", "--yes", "-r", kFolderName}, root_.path());
    ASSERT_EQ(run.error, "");
    EXPECT_EQ(run.exit_code, 0) << run.output;
    EXPECT_EQ(read_file(folder_ / path_of(name)), "      GO TO 500\n  500 CONTINUE\n      END\n");
}

} // namespace
} // namespace vornel::windows_test
