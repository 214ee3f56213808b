// Source encodings: a UTF-8 byte-order mark is stepped over and kept; text
// that is not single-byte is refused and left as it was.
#include "tests/renumber/renumber_test_support.h"

#include <gtest/gtest.h>

namespace vornel::renumber_test {
namespace {

using namespace std::string_literals;

const std::string BOM = "\xEF\xBB\xBF";

TEST(SourceEncoding, ByteOrderMarkIsSkippedAndKept) {
    struct Case {
        const char* name;
        int form;
        std::string source;
        std::string output;
    };
    const Case cases[] = {
        {"free-form label on the first line", FREE_FORM, BOM + "10 continue\ngoto 10\nend\n",
         BOM + "100 continue\ngoto 100\nend\n"},
        {"fixed-form comment line first", FIXED_FORM,
         BOM + "C     GO TO 10\n   10 CONTINUE\n      GO TO 10\n",
         BOM + "C     GO TO 10\n  100 CONTINUE\n      GO TO 100\n"},
        {"fixed-form label on the first line", FIXED_FORM, BOM + "   10 CONTINUE\n      END\n",
         BOM + "  100 CONTINUE\n      END\n"},
        {"nothing but the mark", FIXED_FORM, BOM, BOM},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RenumberOptions options;
        options.form = c.form;
        const RenumberRun run =
            renumber_text(c.source, options, c.form == FIXED_FORM ? "t.f" : "t.f90");
        EXPECT_EQ(run.result, RENUMBER_OK) << run.log;
        EXPECT_EQ(run.output, c.output);
    }
}

TEST(SourceEncoding, WideTextIsRefusedAndLeftAsItWas) {
    const std::string wide[] = {
        "\xFF\xFE"s + "   1\0000\0 \0C\0O\0N\0T\0I\0N\0U\0E\0\n\0"s,
        "\xFE\xFF"s + "\0 \0 \0 \0001\0000\0 \0E\0N\0D\0\n"s,
        "\xFF\xFE\0\0"s + " \0\0\0001\0\0\0\n\0\0\0"s,
        " \0 \0 \0001\0000\0 \0E\0N\0D\0\n\0"s, // UTF-16 without a mark
    };
    for (const std::string& text : wide) {
        TempFolder folder;
        const fs::path source = folder.path() / "wide.f";
        write_file(source, text);
        fs::create_directory(folder.path() / "out");
        const int result = renumber_file({}, source.string(), folder.destination() + "out/");
        EXPECT_EQ(result, RENUMBER_NOT_SINGLE_BYTE_TEXT);
        EXPECT_EQ(read_file(source), text);
        EXPECT_FALSE(fs::exists(folder.path() / "out" / "wide.f"));
        EXPECT_NE(read_file(folder.path() / "out" / "$_ERROR_$.log")
                      .find("*** Aborting::Source is not single-byte text (UTF-16 or UTF-32) ***"),
                  std::string::npos);
        EXPECT_FALSE(
            renumber::RenumberEngine().labels_fit_per_unit(source.string(), SourceForm::fixed));
    }
}

} // namespace
} // namespace vornel::renumber_test
