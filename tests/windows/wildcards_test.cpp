// "*" and "?" in the file arguments of vornel.exe, which the shells of
// Windows pass on as typed: expanded in sorted order, hidden files left out,
// a pattern that matches nothing named, the globs of -r left alone.
#include "tests/windows/windows_test_support.h"

#include <gtest/gtest.h>
#include <regex>

namespace vornel::windows_test {
namespace {

using test_support::lf_line_ends;

constexpr const char* kSource = "      GO TO 10\n   10 CONTINUE\n      END\n";

// The paths of the progress lines "[k/n] PATH" in the order shown.
std::vector<std::string> progress_paths(const std::string& output) {
    std::vector<std::string> paths;
    const std::regex line(R"(\[\d+/\d+\] ([^\r\n]*))");
    for (std::sregex_iterator it(output.begin(), output.end(), line), end; it != end; ++it)
        paths.push_back((*it)[1]);
    return paths;
}

class WindowsWildcardsTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name :
             {"b.f", "A.f", "c.for", "top.f90", "hidden.f", "sub\\x.f", "sub\\y.f90"}) {
            fs::create_directories((root_.path() / name).parent_path());
            write_file(root_.path() / name, kSource);
        }
        fs::create_directory(root_.path() / "folder.f"); // a folder is no file to renumber
        SetFileAttributesW((root_.path() / "hidden.f").c_str(), FILE_ATTRIBUTE_HIDDEN);
        fs::create_directory(root_.path() / "out");
    }
    TempFolder root_{"vornel-wildcards-"};
};

TEST_F(WindowsWildcardsTest, PatternsBecomeTheFilesTheyMatchInSortedOrder) {
    const VornelRun run =
        run_vornel({"renumber", "-v", "--dest", "out", "*.f", "sub\\?.f*"}, root_.path());
    ASSERT_EQ(run.error, "");
    EXPECT_EQ(run.exit_code, 0) << run.output;
    EXPECT_EQ(progress_paths(run.output),
              (std::vector<std::string>{"A.f", "b.f", "sub\\x.f", "sub\\y.f90"}))
        << run.output;
    EXPECT_EQ(names_in(root_.path() / "out"),
              (std::vector<std::string>{"$_ERROR_$.log", "A.f", "b.f", "x.f", "y.f90"}));
}

TEST_F(WindowsWildcardsTest, APatternThatMatchesNothingIsNamedAndFailsTheRun) {
    const VornelRun partly =
        run_vornel({"renumber", "--dest", "out", "none*.f", "A.f", "sub\\*.f77"}, root_.path());
    ASSERT_EQ(partly.error, "");
    EXPECT_EQ(partly.exit_code, 3) << partly.output;
    EXPECT_NE(lf_line_ends(partly.output).find("vornel: no file matches none*.f\n"),
              std::string::npos)
        << partly.output;
    EXPECT_NE(lf_line_ends(partly.output).find("vornel: no file matches sub\\*.f77\n"),
              std::string::npos)
        << partly.output;
    EXPECT_TRUE(fs::exists(root_.path() / "out" / "A.f")); // the files named are still done

    // Nothing left to run: no run, no log.
    const VornelRun nothing = run_vornel({"renumber", "none?.f", "folder.*"}, root_.path());
    ASSERT_EQ(nothing.error, "");
    EXPECT_EQ(nothing.exit_code, 3) << nothing.output;
    EXPECT_EQ(lf_line_ends(nothing.output),
              "vornel: no file matches none?.f\nvornel: no file matches folder.*\n");
    EXPECT_FALSE(fs::exists(root_.path() / "$_ERROR_$.log"));
}

TEST_F(WindowsWildcardsTest, RecursiveTakesMatchingFoldersAndKeepsItsGlobs) {
    // Expanded here, "*.f90" would become "top.f90" and let sub\y.f90 in.
    const VornelRun run = run_vornel(
        {"renumber", "-v", "--dest", "out", "-r", "--exclude", "*.f90", "su*"}, root_.path());
    ASSERT_EQ(run.error, "");
    EXPECT_EQ(run.exit_code, 0) << run.output;
    EXPECT_EQ(progress_paths(run.output), (std::vector<std::string>{"sub/x.f"})) << run.output;

    const VornelRun unmatched = run_vornel({"split", "-r", "zz*"}, root_.path());
    ASSERT_EQ(unmatched.error, "");
    EXPECT_EQ(unmatched.exit_code, 3) << unmatched.output;
    EXPECT_EQ(lf_line_ends(unmatched.output), "vornel: no file or folder matches zz*\n");
}

} // namespace
} // namespace vornel::windows_test
