#include "batch/diff_preview.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace vornel {
namespace {

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Applies a unified diff of texts whose lines all end with a line feed, as
// patch would, checking each hunk against its header and against the old
// text; returns the new text.
std::string Applied(const std::string& old_text, const std::string& diff) {
    const std::vector<std::string> old_lines = Lines(old_text);
    const std::vector<std::string> diff_lines = Lines(diff);
    std::string result;
    std::size_t copied = 0; // old lines already taken
    for (std::size_t at = 2; at < diff_lines.size();) {
        std::size_t old_first = 0, old_count = 1, new_first = 0, new_count = 1;
        const std::string& header = diff_lines[at++];
        if (std::sscanf(header.c_str(), "@@ -%zu,%zu +%zu,%zu @@", &old_first, &old_count,
                        &new_first, &new_count) != 4) {
            ADD_FAILURE() << "not a header of two ranges: " << header;
            return {};
        }
        EXPECT_GE(old_first, copied + 1) << header;
        for (; copied + 1 < old_first; ++copied)
            result += old_lines.at(copied) + "\n";
        std::size_t old_seen = 0, new_seen = 0;
        while (at < diff_lines.size() && diff_lines[at].rfind("@@", 0) != 0) {
            const std::string& line = diff_lines[at++];
            const std::string text = line.substr(1);
            if (line[0] != '+') {
                EXPECT_EQ(old_lines.at(copied), text) << header;
                ++copied;
                ++old_seen;
            }
            if (line[0] != '-') {
                result += text + "\n";
                ++new_seen;
            }
        }
        EXPECT_EQ(old_seen, old_count) << header;
        EXPECT_EQ(new_seen, new_count) << header;
    }
    for (; copied < old_lines.size(); ++copied)
        result += old_lines[copied] + "\n";
    return result;
}

std::size_t Marked(const std::string& diff, char mark) {
    std::size_t count = 0;
    for (const std::string& line : Lines(diff))
        count += line[0] == mark && line.rfind("--- ", 0) != 0 && line.rfind("+++ ", 0) != 0;
    return count;
}

// A text far longer than a search over all of it could afford, changed as
// renumbering changes one: many lines rewritten a few lines apart, lines
// continued on a new line, a few lines gone, and many lines alike.
TEST(LargeDiff, DenseChangesGiveAMinimalDiffThatApplies) {
    std::string old_text;
    std::string new_text;
    std::size_t changed = 0, inserted = 0, removed = 0;
    for (int i = 1; i <= 40000; ++i) {
        const std::string line = i % 7 == 0 ? "      CONTINUE" : "      X = " + std::to_string(i);
        old_text += line + "\n";
        if (i % 50 == 0) {
            ++removed;
        } else if (i % 4 == 0) {
            new_text += line + "0\n";
            ++changed;
        } else {
            new_text += line + "\n";
        }
        if (i % 9 == 0) {
            new_text += "     & + 1\n";
            ++inserted;
        }
    }
    const std::string diff = UnifiedDiff(old_text, new_text, "big.f");
    EXPECT_EQ(Applied(old_text, diff), new_text);
    EXPECT_EQ(Marked(diff, '-'), changed + removed);
    EXPECT_EQ(Marked(diff, '+'), changed + inserted);

    // Written to a stream as it is made, the diff is the same text, in
    // colour too.
    for (const DiffColor color : {DiffColor::never, DiffColor::always}) {
        std::ostringstream streamed;
        WriteUnifiedDiff(streamed, old_text, new_text, "big.f", color);
        EXPECT_EQ(streamed.str(), UnifiedDiff(old_text, new_text, "big.f", color));
    }
}

TEST(LargeDiff, TextsWithNothingInCommonGiveOneHunkRemovalsFirst) {
    std::string old_text;
    std::string new_text;
    for (int i = 1; i <= 3000; ++i) {
        old_text += "A" + std::to_string(i) + "\n";
        new_text += "B" + std::to_string(i) + "\n";
    }
    const std::string diff = UnifiedDiff(old_text, new_text, "a.f");
    std::string expected = "--- a/a.f\n+++ b/a.f\n@@ -1,3000 +1,3000 @@\n";
    for (const std::string& line : Lines(old_text))
        expected += "-" + line + "\n";
    for (const std::string& line : Lines(new_text))
        expected += "+" + line + "\n";
    EXPECT_EQ(diff, expected);
}

} // namespace
} // namespace vornel
