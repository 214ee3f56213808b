/*
 * Checks unified diffs by handing them to the real tools. Small helpers build numbered program
 * texts and change chosen lines; each pair of texts goes through UnifiedDiff, patch must turn the
 * old text into the new one, and the hunks must equal those of diff -u. Further tests cover equal
 * texts and coloured output. The tests write inside a temporary folder and need patch, diff and
 * tail on the path.
 */
#include "batch/diff_preview.h"
#include "support/temp_folder.h"
#include "tests/verify/verify_test_files.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace vornel {
using namespace verify_test;

namespace {

std::string Numbered(int from, int to, const char* end = "\n") {
    std::string text;
    // Both ends are included: 1 to 2 gives "      X1 = 1" and "      X2 = 2". A start above the
    // end gives an empty text.
    for (int i = from; i <= to; ++i)
        text += "      X" + std::to_string(i) + " = " + std::to_string(i) + end;
    return text;
}

// A long file in which hunks meet, merge and stand apart: lines changed at
// growing distances, a line split in two now and then.
std::string Renumbered(const std::string& text) {
    std::istringstream in(text);
    std::string out;
    std::string line;
    int gap = 1;
    int next = 1;
    // getline drops the line end and each branch writes a new one, so a last line without an end
    // would gain one.
    for (int i = 1; std::getline(in, line); ++i) {
        if (i == next) {
            out += line + "0\n";
            if (i % 3 == 0)
                out += "     & + 1\n";
            next += gap++ % 9 + 1;
        } else {
            out += line + "\n";
        }
    }
    return out;
}

std::string Replace(std::string text, const std::string& from, const std::string& to) {
    std::size_t at = text.find(from);
    // Only the first match is replaced. A text that is not found fails the test but comes back
    // unchanged, because replace would throw at npos.
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

class DiffPreviewTest : public ::testing::Test {
protected:
    void SetUp() override { fs::create_directories(root_ / "tree" / "src"); }
    vornel::test_support::TempFolder temp_{"vornel-diff-test-"};
    const fs::path root_ = temp_.path();
};

struct DiffCase {
    const char* name;
    std::string old_text;
    std::string new_text;
};

TEST_F(DiffPreviewTest, PatchAppliesTheDiffAndDiffWouldWriteTheSameHunks) {
    const std::string twenty = Numbered(1, 20);
    const DiffCase cases[] = {
        {"one line in the middle", twenty, Replace(twenty, "X10 = 10", "X10 = 1000")},
        {"first and last line", twenty,
         Replace(Replace(twenty, "X1 = 1\n", "X1 = 100\n"), "X20 = 20", "X20 = 200")},
        {"changes six lines apart share a hunk", twenty,
         Replace(Replace(twenty, "X5 = 5", "X5 = 50"), "X12 = 12", "X12 = 120")},
        {"changes seven lines apart make two hunks", twenty,
         Replace(Replace(twenty, "X5 = 5", "X5 = 50"), "X13 = 13", "X13 = 130")},
        {"continuation line inserted", twenty,
         Replace(twenty, "      X8 = 8\n", "      X8 =\n     & 8\n")},
        {"lines removed", twenty, Replace(twenty, "      X8 = 8\n      X9 = 9\n", "")},
        {"CR LF lines", Numbered(1, 9, "\r\n"),
         Replace(Numbered(1, 9, "\r\n"), "X4 = 4", "X4 = 40")},
        {"line end added at the end", "A\nB\nC", "A\nB\nC\n"},
        {"no line end on either side", "A\nB\nC", "A\nB\nD"},
        {"no line end, change before it", Numbered(1, 9) + "END",
         Replace(Numbered(1, 9), "X2 = 2", "X2 = 3") + "END"},
        {"from empty", "", "A\nB\n"},
        {"to empty", "A\nB\n", ""},
        {"all lines changed", Numbered(1, 4), Numbered(5, 8)},
        {"long file", Numbered(1, 300), Renumbered(Numbered(1, 300))},
    };
    const fs::path tree = root_ / "tree";
    const fs::path file = tree / "src" / "prog.f";
    for (const DiffCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string diff = UnifiedDiff(c.old_text, c.new_text, "src/prog.f");
        // rfind with position 0 looks only at the start, so this tests that the diff begins with
        // these headers.
        ASSERT_EQ(diff.rfind("--- a/src/prog.f\n+++ b/src/prog.f\n@@ -", 0), 0u) << diff;

        // Written afresh for each case, so that no case builds on what an earlier patch left.
        WriteFile(file, c.old_text);
        WriteFile(root_ / "change.diff", diff);
        const std::string patch = "patch -s -p1 -d " + Quoted(tree) + " -i " +
                                  Quoted(root_ / "change.diff") + " > /dev/null 2>&1";
        ASSERT_EQ(std::system(patch.c_str()), 0) << diff;
        EXPECT_EQ(ReadFile(file), c.new_text) << diff;

        // The hunks as diff itself makes them (its headers carry dates).
        WriteFile(root_ / "old", c.old_text);
        WriteFile(root_ / "new", c.new_text);
        // tail starts at the third line, the first hunk header, which is also where the substring
        // compared below begins.
        const std::string reference = "diff -u " + Quoted(root_ / "old") + " " +
                                      Quoted(root_ / "new") + " | tail -n +3 > " +
                                      Quoted(root_ / "reference");
        // The result is not checked: a pipeline reports the status of tail, and a wrong reference
        // fails the comparison that follows.
        std::system(reference.c_str());
        EXPECT_EQ(diff.substr(diff.find("@@")), ReadFile(root_ / "reference"));
    }
}

TEST_F(DiffPreviewTest, EqualTextsGiveNoDiff) {
    EXPECT_EQ(UnifiedDiff("A\nB\n", "A\nB\n", "a.f"), "");
    EXPECT_EQ(UnifiedDiff("", "", "a.f"), "");
}

TEST_F(DiffPreviewTest, Colour) {
    const std::string old_text = Numbered(1, 5);
    const std::string new_text = Replace(old_text, "X3 = 3", "X3 = 30");
    const std::string plain = UnifiedDiff(old_text, new_text, "a.f");
    const std::string colored = UnifiedDiff(old_text, new_text, "a.f", DiffColor::always);
    EXPECT_NE(colored.find("\033[31m-      X3 = 3\033[m\n"), std::string::npos) << colored;
    EXPECT_NE(colored.find("\033[32m+      X3 = 30\033[m\n"), std::string::npos) << colored;
    EXPECT_NE(colored.find("\033[36m@@ -1,5 +1,5 @@\033[m\n"), std::string::npos) << colored;
    EXPECT_EQ(plain.find('\033'), std::string::npos);

    // The file's own control characters never reach the terminal as they are.
    const std::string shown = UnifiedDiff("A\x1b[2J\r\n", "B\x1b[2J\r\n", "a.f", DiffColor::always);
    // The escape byte is spelt out as the four visible characters \x1b, while the carriage return
    // of the line end stays as it is.
    EXPECT_NE(shown.find("-A\\x1b[2J\r"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("\x1b[2J"), std::string::npos) << shown;
    // Without colour the text stays as it is, so that patch can apply it.
    EXPECT_NE(UnifiedDiff("A\x1b\n", "B\n", "a.f").find("-A\x1b\n"), std::string::npos);
}

} // namespace
} // namespace vornel
