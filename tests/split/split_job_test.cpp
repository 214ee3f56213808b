#include "split/split_engine.h"
#include "tests/split/split_test_files.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using namespace vornel;
using namespace vornel::split_test;

// A source file beside its unit folder, and the split of it.
class SplitJob : public ::testing::Test {
protected:
    void SetUp() override { fs::create_directories(units_path()); }

    fs::path units_path() const { return root.path() / "prog"; }
    std::string units() const { return (units_path() / "").string(); }
    std::string unit(const std::string& file) const { return units() + file; }

    int split(const std::string& source_text, const std::string& source_name = "prog.f90",
              int form = FREE_FORM) {
        source = root.path() / source_name;
        write_file(source, source_text);
        return split_file(source.string(), units(), form);
    }
    std::string log(const std::string& base = "prog") const {
        return test_support::lf_line_ends(read_file(units_path() / (base + ".log")));
    }
    std::string unit_text(const std::string& file) const { return read_file(units_path() / file); }

    TempFolder root;
    fs::path source;
};

// The log's note on a unit whose name was taken.
std::string taken(const std::string& path, const std::string& name, const std::string& wanted) {
    return "*** " + path + " : unit " + name + " (" + wanted + " is taken) ***";
}

// Puts a space before each message and a line feed after it. A message that starts with a space of
// its own therefore shows two in the log.
std::string log_lines(const std::vector<std::string>& messages) {
    std::string text;
    for (const std::string& m : messages) {
        text += " " + m + "\n";
    }
    return text;
}

TEST_F(SplitJob, EmptySourceAndCommentsOnly) {
    EXPECT_EQ(split(""), SPLIT_OK);
    EXPECT_EQ(log(), log_lines({"*** Sucessfully Completed ***"}));
    EXPECT_EQ(file_names(units_path()), std::vector<std::string>{"prog.log"});

    // A source of no unit is kept whole in one file, with a warning.
    const std::string no_unit[] = {"! only a comment\n\n   \n",
                                   "#define N 10\n#include \"code.h\"\n",
                                   "include 'code.h'\n! history\n"};
    for (const std::string& text : no_unit) {
        SCOPED_TRACE(text);
        fs::remove_all(units_path());
        fs::create_directories(units_path());
        EXPECT_EQ(split(text), SPLIT_NO_UNIT_FOUND);
        EXPECT_EQ(log(), log_lines({"*** No program unit found: all lines kept in " +
                                        unit("main0001.f90") + " ***",
                                    unit("main0001.f90"), "*** Sucessfully Completed ***"}));
        EXPECT_EQ(unit_text("main0001.f90"),
                  text.substr(0, text.find("   \n")) +
                      (text.find("   \n") != std::string::npos ? "\n" : ""));
    }
}

TEST_F(SplitJob, EachUnitToItsFileCommentsGoWithTheNextUnit) {
    const std::string text = "subroutine solve(x)\n"
                             "  x = 1\n"
                             "end subroutine solve\n"
                             "! the set-up\n"
                             "\n"
                             "subroutine setup\n"
                             "end\n"
                             "! trailing\n";
    EXPECT_EQ(split(text), SPLIT_OK);
    EXPECT_EQ(log(), log_lines({unit("solve.f90"), unit("setup.f90"),
                                "*** Trailing comments kept with the last unit ***",
                                "*** Sucessfully Completed ***"}));
    EXPECT_EQ(unit_text("solve.f90"), "subroutine solve(x)\n  x = 1\nend subroutine solve\n");
    EXPECT_EQ(unit_text("setup.f90"), "! the set-up\n\nsubroutine setup\nend\n! trailing\n");
}

TEST_F(SplitJob, ModuleWithContainedProceduresAndInterfacesIsOneUnit) {
    // Only the END that matches the module may close it. The interface bodies, the contained
    // procedures and the one nested inside a all have ENDs of their own, and a cut at any of these
    // would leave m.f90 short.
    const std::string text = "module m\n"
                             "  interface swap\n"
                             "    subroutine swap_i(a, b)\n"
                             "      integer a, b\n"
                             "    end subroutine\n"
                             "    subroutine swap_r(a, b)\n"
                             "      real a, b\n"
                             "    end subroutine\n"
                             "  end interface\n"
                             "  interface\n"
                             "    function f(x)\n"
                             "    end function\n"
                             "  end interface\n"
                             "contains\n"
                             "  subroutine a\n"
                             "  contains\n"
                             "    subroutine inner\n"
                             "    end subroutine inner\n"
                             "  end subroutine a\n"
                             "  function g(x)\n"
                             "    g = x\n"
                             "  end function g\n"
                             "end module m\n"
                             "program p\n"
                             "end program\n";
    EXPECT_EQ(split(text), SPLIT_OK);
    EXPECT_EQ(log(), log_lines({unit("m.f90"), unit("p.f90"), "*** Sucessfully Completed ***"}));
    // The expected text runs up to the first "program p", so the module has to come out byte for
    // byte.
    EXPECT_EQ(unit_text("m.f90"), text.substr(0, text.find("program p")));
}

TEST_F(SplitJob, MissingEndStrayEndsAndUnnamedUnits) {
    const std::string text = "x = 1\n"
                             "end interface\n"
                             "subroutine s\n" // no END between: part of the main program
                             "end\n"
                             "end\n" // a stray END is a unit of its own
                             "y = 2\n"
                             "end\n"
                             "block data\n"
                             "end\n"
                             "function f(x)\n"
                             "  f = x\n";
    // A unit missing its END, or an END INTERFACE out of place, make the split
    // an error of the file; the units are written all the same.
    EXPECT_EQ(split(text, "PROG.F"), SPLIT_UNITS_INCOMPLETE);
    EXPECT_EQ(log("PROG"), log_lines({" END INTERFACE out of place", unit("main0001.F"),
                                      unit("main0002.F"), unit("main0003.F"), unit("bdta0001.F"),
                                      "*** " + unit("f.F") + " : Missing END statement ***",
                                      unit("f.F"), "*** Sucessfully Completed ***"}));
    EXPECT_EQ(unit_text("main0001.F"), "x = 1\nend interface\nsubroutine s\nend\n");
    EXPECT_EQ(unit_text("main0002.F"), "end\n");
    EXPECT_EQ(unit_text("main0003.F"), "y = 2\nend\n");
    EXPECT_EQ(unit_text("f.F"), "function f(x)\n  f = x\n");

    // The next job counts from the first name free in the unit folder.
    EXPECT_EQ(split("z = 3\nend\n", "other.F"), SPLIT_OK);
    EXPECT_EQ(log("other"), log_lines({unit("main0004.F"), "*** Sucessfully Completed ***"}));
    EXPECT_EQ(split("z = 3\nend\n", "other.f"), SPLIT_OK);
    EXPECT_EQ(log("other"), log_lines({unit("main0001.f"), "*** Sucessfully Completed ***"}));

    // A missing END alone is enough.
    EXPECT_EQ(split("subroutine t\n  x = 1\n", "open.f"), SPLIT_UNITS_INCOMPLETE);
}

TEST_F(SplitJob, ALineHoldingTwoUnitsIsCutBetweenThem) {
    // The cut falls at the semicolon after END. That semicolon and the blank after it go, a line
    // end is added to a, and the comment at the end of the line stays with b.
    EXPECT_EQ(split("subroutine a; x = 1; end; subroutine b ! b\nend\n"), SPLIT_OK);
    EXPECT_EQ(unit_text("a.f90"), "subroutine a; x = 1; end\n");
    EXPECT_EQ(unit_text("b.f90"), "subroutine b ! b\nend\n");
}

TEST_F(SplitJob, UnitFilesEndLinesAsTheSourceDoes) {
    // The tab becomes six blanks and the blanks at the end of the line are dropped, yet CR LF is
    // kept. The log uses LF whatever the source does.
    EXPECT_EQ(split("subroutine s\r\n\tx = 1   \r\nend\r\n", "prog.f", FIXED_FORM), SPLIT_OK);
    EXPECT_EQ(unit_text("s.f"), "subroutine s\r\n      x = 1\r\nend\r\n");
    EXPECT_EQ(log(), log_lines({unit("s.f"), "*** Sucessfully Completed ***"}));
}

// Fault: names were read with the blanks of fixed form counting, and INCLUDE
// or form-feed lines before a header opened an unnamed unit.
TEST_F(SplitJob, UnitNamesReadAsTheCompilerReadsTheHeader) {
    const struct {
        const char* text;
        const char* file;
    } cases[] = {
        {"      SUBROUTINE MY SUB(X)\n      END\n", "MYSUB.f"},
        {"      REALFUNCTIONNOSP(X)\n      NOSP = X\n      END\n", "NOSP.f"},
        {"      INTEGER\n     *FUNCTION\n     *IFC(K)\n      IFC = K\n      END\n", "IFC.f"},
        {"      PROGRAM MY PROG\n      END\n", "MYPROG.f"},
        {"      DOUBLE PRECISION FUNCTION D P(X) RESULT(Y)\n      Y = X\n      END\n", "DP.f"},
        {"      CHARACTER*(*) FUNCTION CF(X)\n      CF = X\n      END\n", "CF.f"},
        {"      BLOCK DATA B D\n      END\n", "BD.f"},
        {"\f\n      SUBROUTINE AFTERFF\n      END\n", "AFTERFF.f"},
        {"      INCLUDE 'defs.h'\n      SUBROUTINE INC\n      END\n", "INC.f"},
        // Statements that only look like headers once blanks are gone.
        {"      REALFUNCTIONX = 1\n      END\n", "main0001.f"},
        {"      PROGRAMX = 2\n      END\n", "main0001.f"},
        {"      SUBROUTINEX(I) = 2\n      END\n", "main0001.f"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        fs::remove_all(units_path());
        fs::create_directories(units_path());
        EXPECT_EQ(split(c.text, "prog.f", FIXED_FORM), SPLIT_OK);
        EXPECT_EQ(unit_text(c.file), c.text);
    }
}

// Fault: an INCLUDE line after the last unit opened a unit of its own, with
// no END, where a trailing #include went with the last unit.
TEST_F(SplitJob, TrailingIncludeLinesGoWithTheLastUnit) {
    for (const char* tail : {"      INCLUDE 'extra.f'\n", "#include \"extra.f\"\n",
                             "!$    CALL OMP_SET_NUM_THREADS(2)\nC the end\n"}) {
        SCOPED_TRACE(tail);
        const std::string text = std::string("      SUBROUTINE LAST\n      END\n") + tail;
        EXPECT_EQ(split(text, "prog.f", FIXED_FORM), SPLIT_OK);
        EXPECT_EQ(unit_text("LAST.f"), text);
    }
}

// Fault: a second split into the same folder left the first one's units
// beside the new ones.  Only plain files the earlier log names directly in
// the folder go; links, files outside it and files it does not list stay.
TEST_F(SplitJob, SplittingAgainReplacesTheUnitsTheEarlierLogLists) {
    ASSERT_EQ(split("subroutine a\nend\nsubroutine b\nend\n"), SPLIT_OK);
    write_file(root.path() / "outside.f90", "outside\n");
    write_file(units_path() / "kept.f90", "kept\n");
    write_file(units_path() / "target.f90", "target\n");
    fs::create_symlink("target.f90", units_path() / "link.f90");
    write_file(units_path() / "prog.log", read_file(units_path() / "prog.log") +
                                              log_lines({unit("link.f90"), unit("../outside.f90"),
                                                         units() + "sub/x.f90", unit("prog.log")}));
    EXPECT_EQ(split("z = 1\nend\n"), SPLIT_OK);
    EXPECT_EQ(file_names(units_path()),
              (std::vector<std::string>{"kept.f90", "link.f90", "main0001.f90", "prog.log",
                                        "target.f90"}));
    EXPECT_EQ(read_file(root.path() / "outside.f90"), "outside\n");
    EXPECT_EQ(log(), log_lines({unit("main0001.f90"), "*** Sucessfully Completed ***"}));
}

// Fault: a later unit of the same name replaced the earlier unit's file.
TEST_F(SplitJob, ASecondUnitOfTheSameNameGetsANumberedName) {
    EXPECT_EQ(
        split("subroutine s\nx = 1\nend\nsubroutine s\nx = 2\nend\nsubroutine dupl0001\nend\n"),
        SPLIT_OK);
    EXPECT_EQ(log(), log_lines({unit("s.f90"), taken(unit("dupl0001.f90"), "s", unit("s.f90")),
                                unit("dupl0001.f90"),
                                taken(unit("dupl0002.f90"), "dupl0001", unit("dupl0001.f90")),
                                unit("dupl0002.f90"), "*** Sucessfully Completed ***"}));
    EXPECT_EQ(unit_text("s.f90"), "subroutine s\nx = 1\nend\n");
    EXPECT_EQ(unit_text("dupl0001.f90"), "subroutine s\nx = 2\nend\n");
    EXPECT_EQ(unit_text("dupl0002.f90"), "subroutine dupl0001\nend\n");
}

// The same file on disk under another spelling (as letter case is on a file
// system that ignores it) counts as taken; an older file of the name is replaced.
TEST_F(SplitJob, AnotherSpellingOfAnEarlierUnitsFileIsTaken) {
    fs::create_symlink("first.f90", units_path() / "alias.f90");
    write_file(units_path() / "old.f90", "stale\n");
    EXPECT_EQ(split("subroutine first\nend\nsubroutine alias\nend\nsubroutine old\nend\n"),
              SPLIT_OK);
    EXPECT_EQ(log(),
              log_lines({unit("first.f90"), taken(unit("dupl0001.f90"), "alias", unit("alias.f90")),
                         unit("dupl0001.f90"), unit("old.f90"), "*** Sucessfully Completed ***"}));
    EXPECT_EQ(unit_text("first.f90"), "subroutine first\nend\n");
    EXPECT_EQ(unit_text("old.f90"), "subroutine old\nend\n");
}

// Fault: a unit file or the log could be the source itself.
TEST_F(SplitJob, NothingIsWrittenOverTheSource) {
    const std::string text = "subroutine prog\nend\n";
    const fs::path inside = units_path() / "prog.f90";
    write_file(inside, text);
    EXPECT_EQ(split_file(inside.string(), units(), FREE_FORM), SPLIT_OK);
    EXPECT_EQ(read_file(inside), text);
    EXPECT_EQ(log(), log_lines({taken(unit("dupl0001.f90"), "prog", unit("prog.f90")),
                                unit("dupl0001.f90"), "*** Sucessfully Completed ***"}));

    // A unit whose file would be the job's own log.
    EXPECT_EQ(split("subroutine notes\nend\n", "notes.log"), SPLIT_OK);
    EXPECT_EQ(log("notes"), log_lines({taken(unit("dupl0001.log"), "notes", unit("notes.log")),
                                       unit("dupl0001.log"), "*** Sucessfully Completed ***"}));

    const fs::path log_named = units_path() / "notes.log";
    write_file(log_named, text);
    EXPECT_EQ(split_file(log_named.string(), units(), FREE_FORM), SPLIT_LOG_NOT_CREATED);
    EXPECT_EQ(read_file(log_named), text);
}

// Fault: unit names were used as file names whatever they held.
TEST_F(SplitJob, NamesThatAreNoOrdinaryFileNamesGetNumberedNames) {
    // A leading dot, a path separator and a control character each rule a name out. The prefix
    // depends on the kind of unit, and each prefix has its own count: the last subroutine is
    // dupl0002 although a program and a module came between. The escape \x01 ends before the x,
    // which is a plain letter.
    EXPECT_EQ(split("subroutine .hidden\nend\nprogram /root\nend\nmodule .m\nend\n"
                    "subroutine \x01x\nend\n"),
              SPLIT_OK);
    EXPECT_EQ(log(), log_lines({unit("dupl0001.f90"), unit("main0001.f90"), unit("modl0001.f90"),
                                unit("dupl0002.f90"), "*** Sucessfully Completed ***"}));
    EXPECT_EQ(file_names(units_path()),
              (std::vector<std::string>{"dupl0001.f90", "dupl0002.f90", "main0001.f90",
                                        "modl0001.f90", "prog.log"}));
}

TEST_F(SplitJob, SourceThatCannotBeReadWritesNothing) {
    EXPECT_EQ(split_file((root.path() / "missing.f").string(), units(), FREE_FORM),
              SPLIT_SOURCE_NOT_OPENED);
    EXPECT_EQ(split_file(units_path().string(), units(), FREE_FORM), SPLIT_SOURCE_NOT_OPENED);
    EXPECT_TRUE(file_names(units_path()).empty());
}

TEST_F(SplitJob, VanishedOrUnwritableDestination) {
    fs::remove_all(units_path());
    // The split does not create a missing destination folder; it stops at the log.
    EXPECT_EQ(split("subroutine s\nend\n"), SPLIT_LOG_NOT_CREATED);
    EXPECT_FALSE(fs::exists(units_path()));
    EXPECT_EQ(read_file(source), "subroutine s\nend\n");

    // A unit file that cannot be created stops the job; earlier units stay.
    fs::create_directories(units_path() / "b.f90");
    EXPECT_EQ(split("subroutine a\nend\nsubroutine b\nend\nsubroutine c\nend\n"),
              SPLIT_UNIT_FILE_NOT_WRITTEN);
    // Neither c nor the closing success message appears, since the job ends at b.
    EXPECT_EQ(log(), log_lines({unit("a.f90"), "*** Unable to open final file ***",
                                "*** " + unit("b.f90") + " : Unable to write ***"}));
    EXPECT_EQ(unit_text("a.f90"), "subroutine a\nend\n");
}

TEST_F(SplitJob, BinaryTextWithNulBytesLosesNothing) {
    std::string text;
    // A fixed start value and unsigned arithmetic, which wraps without undefined behaviour, give
    // the same noise on every run.
    unsigned state = 12345;
    for (int i = 0; i < 4000; ++i) {
        state = state * 1103515245u + 12345u;
        char c = static_cast<char>((state >> 16) & 0xff);
        // Line ends, blanks, tabs and semicolons are bytes at which the splitter may cut, trim or
        // expand. Turning them into NUL lets the output be compared with the source byte for byte.
        if (c == '\n' || c == '\r' || c == ' ' || c == '\t' || c == ';') {
            c = '\0';
        }
        text += c;
        // A line feed after every 61 bytes makes 65 full lines out of 4000 bytes; the 35 bytes
        // left over get theirs after the loop.
        if (i % 61 == 60) {
            text += '\n';
        }
    }
    text += '\n';
    // Noise has no END: every unit is written, and the split is reported.
    EXPECT_EQ(split(text), SPLIT_UNITS_INCOMPLETE);
    std::string joined;
    // The units are joined in the order of their names, so the comparison fails if a byte is lost,
    // repeated or out of place. The log is left out because its text is not from the source.
    for (const std::string& name : file_names(units_path())) {
        if (name != "prog.log") {
            joined += unit_text(name);
        }
    }
    EXPECT_EQ(joined, text);
}

TEST_F(SplitJob, AMegabyteLineIsWrittenWhole) {
    // 1048576 letters and 6 other characters make a line far longer than what the reader takes at
    // a time.
    const std::string line = "x = '" + std::string(1 << 20, 'a') + "'";
    EXPECT_EQ(split("program big\n" + line + "\nend\n"), SPLIT_OK);
    EXPECT_EQ(unit_text("big.f90"), "program big\n" + line + "\nend\n");
}

TEST_F(SplitJob, TenThousandUnnamedUnitsExhaustTheNameSpace) {
    std::string text;
    // Numbers have four digits and start at 0001, so 9999 units get a name and the last one finds
    // none left.
    for (int i = 0; i < 10000; ++i) {
        text += "x = 1\nend\n";
    }
    EXPECT_EQ(split(text), SPLIT_NAME_SPACE_EXHAUSTED);
    const std::string written = log();
    const std::string tail = log_lines({unit("main9999.f90"), "*** Name space exhausted ***"});
    // Fatal on purpose: with a shorter log the subtraction below would wrap around and substr
    // would throw.
    ASSERT_GE(written.size(), tail.size());
    EXPECT_EQ(written.substr(written.size() - tail.size()), tail);
    EXPECT_EQ(file_names(units_path()).size(), 10000u); // 9999 units and the log
}

} // namespace
