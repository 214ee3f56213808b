// What modern and preprocessed sources split into, byte for byte: names
// found on continuation lines, lines cut only where a unit ends inside them,
// and preprocessor lines carried into every unit file that needs them.
#include "split/split_engine.h"
#include "tests/split/split_test_files.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using namespace vornel;
using namespace vornel::split;
using namespace vornel::split_test;

// Each test has a folder of its own: the source and the files it includes go into the root, the
// unit files and the log into the subfolder units. One engine serves all splits of a test, so a
// second split runs on an engine already used.
class UnitBoundaries : public ::testing::Test {
protected:
    // Returns the engine's status for the caller to compare with SPLIT_OK. Unit files of an
    // earlier split stay where they are, so a test that lists the folder after several splits must
    // remove it in between.
    int split(const std::string& text, const std::string& name,
              SourceForm form = SourceForm::free) {
        const fs::path source = root.path() / name;
        write_file(source, text);
        // Does nothing when the folder exists; the tests that loop over cases remove it and rely
        // on it being made again here.
        fs::create_directories(units_path());
        // Appending an empty path ends the folder name with a separator, so the engine is handed
        // "units/" and not "units".
        return engine.split_source_file(source.string(), (units_path() / "").string(), form);
    }
    fs::path units_path() const { return root.path() / "units"; }
    // The log lies beside the unit files and is left out here, so a list compared with this one
    // names unit files alone, in sorted order.
    std::vector<std::string> units() const {
        std::vector<std::string> names = file_names(units_path());
        names.erase(std::remove_if(names.begin(), names.end(),
                                   [](const std::string& n) {
                                       // The size test comes first because substr throws when its
                                       // start lies past the end of a short name. "p.log" has 5
                                       // characters and ends in ".log", so it is dropped.
                                       return n.size() > 4 && n.substr(n.size() - 4) == ".log";
                                   }),
                    names.end());
        return names;
    }
    std::string unit_text(const std::string& file) const { return read_file(units_path() / file); }

    TempFolder root;
    SplitEngine engine;
};

TEST_F(UnitBoundaries, HeadersNamedOnContinuationLinesAndLongNames) {
    // The second header spreads its name over two lines: 40 letters, then the other 23 and an "x",
    // 64 characters in all. The expected file name has 63, the longest name standard Fortran
    // allows, so the "x" must be gone.
    const std::string long_name(63, 'n');
    ASSERT_EQ(split("      DOUBLE PRECISION\n"
                    "     +FUNCTION MXDPGP(N)\n"
                    "      MXDPGP = N\n"
                    "      END\n"
                    "      SUBROUTINE " +
                        long_name.substr(0, 40) +
                        "\n"
                        "     &" +
                        long_name.substr(40) +
                        "x\n"
                        "      END\n",
                    "p.f", SourceForm::fixed),
              SPLIT_OK);
    // Upper case sorts before lower case in ASCII, which puts MXDPGP.f first.
    EXPECT_EQ(units(), (std::vector<std::string>{"MXDPGP.f", long_name + ".f"}));
    EXPECT_EQ(unit_text("MXDPGP.f"),
              "      DOUBLE PRECISION\n     +FUNCTION MXDPGP(N)\n      MXDPGP = N\n      END\n");
}

TEST_F(UnitBoundaries, ALineIsCutOnlyWhereAUnitEndsInIt) {
    struct CutCase {
        const char* name;
        std::string source;
        std::vector<std::pair<std::string, std::string>> units;
    };
    // In the second case the cut line is indented by four blanks, but b starts with two, like the
    // line on which the statement x = 1 + 2 begins. In the third, the "; &" after a's END and the
    // "&" that opens the next line both vanish, as neither unit has anything left to continue. In
    // the last, 5H takes the five characters "end;b" as text, so neither that semicolon nor the
    // one in the quoted string may end a statement.
    const CutCase cases[] = {
        {"statements of one unit stay on their line",
         "subroutine a; x = 1; y = 2\nend; subroutine b; end\n",
         {{"a.f90", "subroutine a; x = 1; y = 2\nend\n"}, {"b.f90", "subroutine b; end\n"}}},
        {"a continued line holding the next header",
         "subroutine a\n  x = 1 + &\n    2; end subroutine a; subroutine b(y, &\n    z)\nend\n",
         {{"a.f90", "subroutine a\n  x = 1 + &\n    2; end subroutine a\n"},
          {"b.f90", "  subroutine b(y, &\n    z)\nend\n"}}},
        {"only the continuation mark after the cut",
         "subroutine a; end; &\n & subroutine b\nend\n",
         {{"a.f90", "subroutine a; end\n"}, {"b.f90", " subroutine b\nend\n"}}},
        {"; inside a string or Hollerith field is no separator",
         "subroutine a\nprint *, 'end; subroutine x'\nprint 1\n1 format (5Hend;b)\nend\n",
         {{"a.f90",
           "subroutine a\nprint *, 'end; subroutine x'\nprint 1\n1 format (5Hend;b)\nend\n"}}},
    };
    for (const CutCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, the b.f90 of the third case would still be listed in the fourth, which
        // expects a.f90 alone.
        fs::remove_all(units_path());
        ASSERT_EQ(split(c.source, "p.f90"), SPLIT_OK);
        std::vector<std::string> expected_names;
        for (const auto& [file, text] : c.units) {
            expected_names.push_back(file);
            EXPECT_EQ(unit_text(file), text) << file;
        }
        std::sort(expected_names.begin(), expected_names.end());
        // The loop above finds a missing or wrong unit file; comparing the whole list also finds
        // one too many.
        EXPECT_EQ(units(), expected_names);
    }
}

TEST_F(UnitBoundaries, PreprocessorLinesAreCarriedIntoEveryUnitThatNeedsThem) {
    // The file holds nothing but a definition, so its #include line is expected in all three unit
    // files.
    write_file(root.path() / "defs.h", "#define K 1\n");
    ASSERT_EQ(split("#define N 2\n"
                    "#include \"defs.h\"\n"
                    "#ifdef N\n"
                    "subroutine a\n"
                    "#define M 3\n"
                    "end\n"
                    "! about b\n"
                    "subroutine b\n"
                    "end\n"
                    "#else\n"
                    "subroutine c\n"
                    "end\n"
                    "#endif\n"
                    "! after the last unit\n",
                    "p.F90"),
              SPLIT_OK);
    // The source closes #ifdef N only after c, so a.F90 needs an #endif added at its end. The
    // #define M inside a stays where it stood.
    EXPECT_EQ(
        unit_text("a.F90"),
        "#define N 2\n#include \"defs.h\"\n#ifdef N\nsubroutine a\n#define M 3\nend\n#endif\n");
    // A definition made inside a conditional is repeated inside it.
    EXPECT_EQ(unit_text("b.F90"),
              "#define N 2\n#include \"defs.h\"\n#ifdef N\n#define M 3\n#endif\n"
              "#ifdef N\n! about b\nsubroutine b\nend\n#endif\n");
    // The trailing #endif and the comment among the trailing lines go with
    // the last unit, which starts in the #else branch.
    EXPECT_EQ(unit_text("c.F90"),
              "#define N 2\n#include \"defs.h\"\n#ifdef N\n#define M 3\n#endif\n"
              "#ifdef N\n#else\nsubroutine c\nend\n#endif\n"
              "! after the last unit\n");
    // The log is compared whole: one line with the path of each unit file, in source order, then
    // the closing message.
    EXPECT_EQ(read_file(units_path() / "p.log"),
              " " + (units_path() / "a.F90").string() + "\n " + (units_path() / "b.F90").string() +
                  "\n " + (units_path() / "c.F90").string() + "\n *** Sucessfully Completed ***\n");
}

// Fault: an #include inside a unit was not repeated in later unit files, and
// one of a file of code before the first unit was repeated in every one.
TEST_F(UnitBoundaries, AnIncludeIsRepeatedOnlyWhenItsFileHoldsDefinitionsOnly) {
    // This file exists, so the case that includes it is decided by the declaration it holds, not
    // by a failed lookup as with defs2.h.
    write_file(root.path() / "nested.h", "      integer k\n");
    const struct {
        const char* file; // what "inc.h" holds; none when null
        bool repeated;
    } cases[] = {
        {"#define NVAL 10.0\n! a comment\n/* a C comment\n   over lines */\n#define LONG \\\n  1\n",
         true},
        {"#include \"defs2.h\"\n", false}, // missing nested file
        {"      subroutine util\n      end\n", false},
        {"#include \"nested.h\"\n", false},
        {nullptr, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file == nullptr ? "missing" : c.file);
        fs::remove_all(units_path());
        // The last case needs inc.h to be absent, and the case before it has written one.
        fs::remove(root.path() / "inc.h");
        if (c.file != nullptr) {
            write_file(root.path() / "inc.h", c.file);
        }
        ASSERT_EQ(split("subroutine a\n#include \"inc.h\"\nend\nsubroutine b\nend\n", "p.F90"),
                  SPLIT_OK);
        // The unit that holds the #include keeps it in every case, even when the file is missing;
        // what varies is whether b.F90 repeats it.
        EXPECT_EQ(unit_text("a.F90"), "subroutine a\n#include \"inc.h\"\nend\n");
        EXPECT_EQ(unit_text("b.F90"),
                  std::string(c.repeated ? "#include \"inc.h\"\n" : "") + "subroutine b\nend\n");
        // The note is expected when inc.h itself is missing and at no other time: a missing
        // defs2.h nested in it must not produce this message.
        const bool noted = read_file(units_path() / "p.log")
                               .find(" *** #include inc.h not found beside the source: kept "
                                     "with its unit only ***\n") != std::string::npos;
        EXPECT_EQ(noted, c.file == nullptr);
    }
}

// Fault: a conditional opened inside a unit and closed after later units
// was cut at the END inside it, leaving files that do not preprocess.
TEST_F(UnitBoundaries, AConditionalHoldingAUnitBoundaryKeepsItsUnitsTogether) {
    // The #ifdef OLD opens inside a and closes inside a_old, so their boundary lies within it; the
    // #if 1 does the same to b and c. Cutting at either boundary would leave one file without its
    // #endif and the other without its opening line.
    const std::string joined = "subroutine a\n"
                               "#ifdef OLD\n"
                               "end\n"
                               "subroutine a_old\n"
                               "#endif\n"
                               "x = 1\n"
                               "end\n"
                               "! about b\n"
                               "subroutine b\n"
                               "#if 1\n"
                               "end\n"
                               "subroutine c\n"
                               "end\n"
                               "#endif\n";
    ASSERT_EQ(split(joined + "subroutine d\nend\n", "p.F90"), SPLIT_OK);
    // Five headers give three files, each named after the first unit in it.
    EXPECT_EQ(units(), (std::vector<std::string>{"a.F90", "b.F90", "d.F90"}));
    EXPECT_EQ(unit_text("a.F90"), joined.substr(0, joined.find("! about b")));
    // The comment line before b belongs to b, so the first group stops just ahead of it.
    EXPECT_EQ(unit_text("b.F90"), joined.substr(joined.find("! about b")));
    EXPECT_EQ(unit_text("d.F90"), "subroutine d\nend\n");
    const std::string log = read_file(units_path() / "p.log");
    EXPECT_NE(log.find(" *** " + (units_path() / "b.F90").string() +
                       " : units b, c kept together: a preprocessor conditional holds their "
                       "boundary ***\n"),
              std::string::npos)
        << log;
    // A conditional around whole units is opened again in each unit file.
    ASSERT_EQ(split("#ifdef X\nsubroutine e\nend\nsubroutine f\nend\n#endif\n", "q.F90"), SPLIT_OK);
    // Here the conditional opens before e, outside any unit, so the boundary between e and f may
    // be cut although it lies inside: e.F90 gains an #endif and f.F90 an #ifdef.
    EXPECT_EQ(unit_text("e.F90"), "#ifdef X\nsubroutine e\nend\n#endif\n");
    EXPECT_EQ(unit_text("f.F90"), "#ifdef X\nsubroutine f\nend\n#endif\n");
}

TEST_F(UnitBoundaries, SubmodulesAndSeparateModuleProcedures) {
    // The END statements of p and s must not end impl, and the bare END must end deeper.
    ASSERT_EQ(split("submodule (m) impl\n"
                    "contains\n"
                    "  module procedure p\n"
                    "  end procedure p\n"
                    "  module subroutine s\n"
                    "  end subroutine s\n"
                    "end submodule impl\n"
                    "submodule (m:impl) deeper\n"
                    "end\n",
                    "p.f90"),
              SPLIT_OK);
    // A submodule's file takes its own name, not that of the parent in parentheses, whether
    // written "m" or "m:impl".
    EXPECT_EQ(units(), (std::vector<std::string>{"deeper.f90", "impl.f90"}));
}

} // namespace

namespace {

// The source reader's reading decides where statements end: a ";" or "!"
// inside a Hollerith constant (after ")" too, as a compiler reads it) ends
// none, and a debug line read as code whose rest is a comment holds no
// statement.
TEST_F(UnitBoundaries, ConstantsAndDebugLinesAsACompilerReadsThem) {
    // 4H takes the next four characters, ";END", as text. Read as a separator and an END, they
    // would close P one line before its FORMAT.
    ASSERT_EQ(split("      PROGRAM P\n"
                    "      WRITE (6,100) 4H;END\n"
                    "  100 FORMAT (A4)\n"
                    "      END\n"
                    "d ! a debug line\n"
                    "      SUBROUTINE S\n"
                    "      END\n",
                    "p.f", SourceForm::fixed),
              SPLIT_OK);
    EXPECT_EQ(units(), (std::vector<std::string>{"P.f", "S.f"}));
    // P.f stops at its END, so the debug line that follows is not part of it.
    EXPECT_EQ(unit_text("P.f"),
              "      PROGRAM P\n      WRITE (6,100) 4H;END\n  100 FORMAT (A4)\n      END\n");
}

} // namespace
