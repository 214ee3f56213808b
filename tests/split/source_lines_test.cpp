// Reading a source file's lines in chunks: a line or a line end that spans
// the seam between two chunks is read as one, and no byte is lost there.
#include "split/source_lines.h"
#include "tests/split/split_test_files.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using namespace vornel::split;
using namespace vornel::split_test;

// The lines read from a file of that text.
std::vector<std::string> lines_of(const std::string& text) {
    TempFolder root;
    const fs::path path = root.path() / "prog.f";
    write_file(path, text);
    SourceLines source;
    EXPECT_TRUE(source.open(path.string()));
    return lines_copied(source);
}

TEST(SourceLines, LinesAcrossTheSeamOfTwoChunksAreReadWhole) {
    constexpr std::size_t chunk = 1 << 16; // what the reader takes at a time
    // A first line that ends at the seam's offset given, then the rest.
    const struct {
        const char* name;
        std::size_t first_length; // the first line's length without its end
        std::string line_end;
    } cases[] = {
        {"LF after the seam", chunk, "\n"},
        {"CR before the seam, LF after it", chunk - 1, "\r\n"},
        {"CR CR before the seam, LF after it", chunk - 2, "\r\r\n"},
        {"CR before the seam, CR LF after it", chunk - 1, "\r\r\n"},
        {"a line longer than two chunks", 2 * chunk + 17, "\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string first(c.first_length, 'x');
        const std::string second = "      END";
        const std::vector<std::string> lines = lines_of(first + c.line_end + second + "\n");
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0], first);
        EXPECT_EQ(lines[1], second);
    }
}

} // namespace
