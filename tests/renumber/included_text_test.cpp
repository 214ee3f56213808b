// Text a source includes: an included file is shared by the files that
// include it, so a label it defines or references refuses the source, named
// by its file and line; so does a label reference in a #define body.  An
// included file found nowhere is noted in the log.
#include "renumber/included_text.h"
#include "tests/renumber/renumber_test_support.h"

#include <cctype>
#include <clocale>
#include <cstdlib>
#include <gtest/gtest.h>

namespace vornel::renumber_test {
namespace {

// A file written to disk before the run. The name is a path below the temporary folder, so
// "include/def.inc" can be found only through the include folder setting, while the log still
// names it "def.inc", as the INCLUDE statement does.
struct Included {
    const char* name; // below the folder of the source, or of "include/"
    const char* text;
};

// One run of a source with its included files. The ending of file_name chooses the source form,
// and result decides more than the return code: it also tells whether an output file must exist
// and whether the report must point at a label.
struct Case {
    const char* name;
    const char* file_name;
    std::string source;
    std::vector<Included> included;
    int result;
    std::string log_line; // expected in the log; empty: none of the kind
};

const Case CASES[] = {
    {"reference in an included file",
     "a.f",
     "      PROGRAM P\n      INCLUDE 'jump.inc'\n   99 CONTINUE\n      END\n",
     {{"jump.inc", "      X = 1\n      GO TO 99\n"}},
     RENUMBER_LABELS_IN_INCLUDED_TEXT,
     "*** Aborting::Label 99 referenced in Included File jump.inc at its Line (    2), included "
     "at Source Line (    2) ***"},
    {"definition in a file found in an include folder, free form",
     "a.f90",
     "program p\n  goto 10\n  include \"def.inc\"\nend program\n",
     {{"include/def.inc", "10 continue\n"}},
     RENUMBER_LABELS_IN_INCLUDED_TEXT,
     "*** Aborting::Label 10 defined in Included File def.inc at its Line (    1), included at "
     "Source Line (    3) ***"},
    {"a file included by an included file, named by the source's line",
     "a.f",
     "      PROGRAM P\n      INCLUDE 'outer.inc'\n   99 CONTINUE\n      END\n",
     {{"outer.inc", "      X = 1\n      INCLUDE 'inner.inc'\n"}, {"inner.inc", "      GO TO 99\n"}},
     RENUMBER_LABELS_IN_INCLUDED_TEXT,
     "*** Aborting::Label 99 referenced in Included File inner.inc at its Line (    1), "
     "included at Source Line (    2) ***"},
    {"#include and a reference in a #define body",
     "a.F",
     "#include \"plain.h\"\n#define JUMP GO TO 10\n#define N 10\n      PROGRAM P\n      JUMP\n"
     "   10 CONTINUE\n      END\n",
     {{"plain.h", "      X = 1\n"}},
     RENUMBER_LABELS_IN_INCLUDED_TEXT,
     "*** Aborting::Label 10 referenced in #define at Source Line (    2) ***"},
    {"no label in the included text, a #define without one",
     "a.f",
     "#define N 10\n      PROGRAM P\n      INCLUDE 'plain.inc'\n      GO TO 10\n"
     "   10 CONTINUE\n      END\n",
     {{"plain.inc", "      X = 10\n      CALL S(*)\n"}},
     RENUMBER_OK,
     ""},
    {"an included file found nowhere",
     "a.f",
     "      PROGRAM P\n      INCLUDE 'nowhere.inc'\n   10 CONTINUE\n      END\n",
     {},
     RENUMBER_OK,
     "*** Note: Included File nowhere.inc of Source Line (    2) not found: its Labels were not "
     "checked ***"},
};

TEST(IncludedText, LabelsInIncludedTextRefuseTheSource) {
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const fs::path source = folder.path() / c.file_name;
        write_file(source, c.source);
        // Made for every case, even one that puts nothing there, so that the folder exists before
        // "include/def.inc" is written and the setting below names a real folder.
        fs::create_directories(folder.path() / "include");
        for (const Included& included : c.included) {
            write_file(folder.path() / included.name, included.text);
        }
        // The output goes to a folder of its own because it keeps the source's file name: the
        // existence check below would otherwise find the source itself.
        const fs::path out = folder.path() / "out";
        fs::create_directories(out);
        renumber::ColumnReport report;
        // Only ".f90" means free form; "a.f" and "a.F" are both fixed.
        const int form =
            std::string(c.file_name).find(".f90") != std::string::npos ? FREE_FORM : FIXED_FORM;
        renumber::RenumberSettings settings;
        // The source's own folder is not listed, yet jump.inc and plain.h must be found there.
        settings.include_folders = {(folder.path() / "include").string()};
        const int result =
            renumber_file(settings, source.string(), out.string() + "/", form, false, &report);
        // The search below ends in a bare "\n", so the log's line ends are made the same on all
        // platforms first.
        const std::string log = test_support::lf_line_ends(read_file(out / "$_ERROR_$.log"));
        EXPECT_EQ(result, c.result) << log;
        if (!c.log_line.empty()) {
            // The added line end makes sure that nothing follows the closing "***".
            EXPECT_NE(log.find(c.log_line + "\n"), std::string::npos) << log;
        }
        // Refused before anything is written.
        EXPECT_EQ(fs::exists(out / c.file_name), c.result == RENUMBER_OK);
        // A source line of 0 means that no included text refused the job. A file that was not
        // found leaves it at 0 too, as that is only a note.
        EXPECT_EQ(report.included.source_line != 0, c.result != RENUMBER_OK);
    }
}

// Under a single-byte Turkish locale the C library lowers 'I' to a dotless
// i; the dialog takes the user's locale, and INCLUDE must still be read.
TEST(IncludedText, IncludeIsReadUnderATurkishLocale) {
#ifdef _WIN32
    GTEST_SKIP() << "locales are made with localedef";
#else
    const fs::path folder = fs::temp_directory_path() / "vornel-test-locale";
    fs::create_directories(folder);
    // The locale is built in a temporary folder, so none has to be installed. Error output is
    // dropped because a failed build only skips the test.
    const std::string make = "localedef -i tr_TR -f ISO-8859-9 '" +
                             (folder / "tr_TR.ISO-8859-9").string() + "' 2>/dev/null";
    // Must be set before setlocale, which looks in this folder for the locale just built.
    setenv("LOCPATH", folder.c_str(), 1);
    // The locale is selected only if the build succeeded. LC_CTYPE alone is enough, since it
    // governs tolower.
    const bool made =
        std::system(make.c_str()) == 0 && std::setlocale(LC_CTYPE, "tr_TR.ISO-8859-9") != nullptr;
    // Confirms the premise: where 'I' still lowers to 'i', a successful read would prove nothing.
    const bool dotless = made && std::tolower('I') != 'i';
    std::string name;
    const bool read = renumber::include_statement_name("      INCLUDE 'a.inc'", name);
    // The locale, the variable and the folder are put back before the first skip or check, because
    // a skip returns at once and later tests in this process would then run under the Turkish
    // locale.
    std::setlocale(LC_CTYPE, "C");
    unsetenv("LOCPATH");
    fs::remove_all(folder);
    if (!dotless)
        GTEST_SKIP() << "no Turkish single-byte locale can be made here";
    EXPECT_TRUE(read);
    EXPECT_EQ(name, "a.inc");
#endif
}

// Both readers are given the same text, and at most one of them may accept it. Blanks inside the
// word INCLUDE are allowed, but a longer word or an "=" after it makes the text something else.
TEST(IncludedText, DirectivesAreReadAsCompilersReadThem) {
    struct Directive {
        const char* text;
        bool include;      // include_statement_name
        bool preprocessor; // preprocessor_include_name
        const char* name;
    };
    // A doubled quote stands for one only when it is the delimiter: 'a''b.inc' gives a'b.inc,
    // while the two apostrophes in "it''s.h" are kept.
    const Directive directives[] = {
        {"INCLUDE 'a.inc'", true, false, "a.inc"},
        {"  include \"it''s.h\" ", true, false, "it''s.h"},
        {"IN CLUDE 'a''b.inc'", true, false, "a'b.inc"},
        {"INCLUDE = 'x'", false, false, ""},
        {"INCLUDES 'x'", false, false, ""},
        {"#include \"a.h\"", false, true, "a.h"},
        {"  #  include <b.h>", false, true, "b.h"},
        {"#included \"a.h\"", false, false, ""},
    };
    for (const Directive& d : directives) {
        SCOPED_TRACE(d.text);
        // Shared by the two calls, so for an INCLUDE row the second reader, which refuses the
        // text, must leave the name found by the first untouched.
        std::string name;
        EXPECT_EQ(renumber::include_statement_name(d.text, name), d.include);
        EXPECT_EQ(renumber::preprocessor_include_name(d.text, name), d.preprocessor);
        if (d.include || d.preprocessor) {
            EXPECT_EQ(name, d.name);
        }
    }
    std::string body;
    // The body begins after the macro's parameter list, so the (K) of JUMP(K) is not part of it,
    // while the parentheses of the GO TO list are.
    ASSERT_TRUE(renumber::define_body("#define JUMP(K) GO TO (10, 20), K", body));
    EXPECT_EQ(body, "GO TO (10, 20), K");
    EXPECT_FALSE(renumber::define_body("#undef JUMP", body));
}

} // namespace
} // namespace vornel::renumber_test
