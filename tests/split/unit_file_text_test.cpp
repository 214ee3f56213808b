// The text of the unit files: a unit without TABs keeps its lines as they
// are (trailing blanks cut, also where a cut leaves a line its indent alone;
// the source's line end), a unit with TABs widens them with the state of
// every line before (a string or a continued line that began without a TAB),
// and a unit longer than the buffers it passes through is written whole.
#include "split/scratch_file.h"
#include "split/split_engine.h"
#include "tests/split/split_test_files.h"

#include <gtest/gtest.h>

namespace {

using namespace vornel;
using namespace vornel::split;
using namespace vornel::split_test;

class UnitFileText : public ::testing::Test {
protected:
    // Splits `text` and returns the text of the unit file `unit`.
    std::string split_and_read(const std::string& text, const std::string& name, SourceForm form,
                               const std::string& unit) {
        const fs::path source = root.path() / name;
        write_file(source, text);
        const fs::path units = root.path() / "prog";
        fs::create_directories(units);
        EXPECT_EQ(engine.split_source_file(source.string(), (units / "").string(), form), SPLIT_OK)
            << read_file(units / "prog.log");
        return read_file(units / unit);
    }
    TempFolder root;
    SplitEngine engine;
};

TEST_F(UnitFileText, LinesAreCutAndWidenedAsTheirUnitAsks) {
    const struct {
        const char* name;
        const char* file;
        SourceForm form;
        std::string text;
        std::string unit;
        const char* unit_name = nullptr; // a.f or a.f90 when not given
    } cases[] = {
        {"no TAB: trailing blanks cut, CR LF kept", "prog.f", SourceForm::fixed,
         "      subroutine a   \r\n      x = 'a  '  \r\n   \r\n      end\r\n",
         "      subroutine a\r\n      x = 'a  '\r\n\r\n      end\r\n"},
        {"fixed form: a string opened on a line without TAB", "prog.f", SourceForm::fixed,
         "      subroutine a\n      x = 'open\n     1\tclosed'\n\ty = 1\n      end\n",
         "      subroutine a\n      x = 'open\n     1\tclosed'\n      y = 1\n      end\n"},
        {"free form: a string continued from a line without TAB", "prog.f90", SourceForm::free,
         "subroutine a\n  print *, 'a&\n&\tb'\n\ty = 1\nend\n",
         "subroutine a\n  print *, 'a&\n&\tb'\n      y = 1\nend\n"},
        // The lines after a unit's END are read ahead and taken again by the
        // next unit, whose tab stops they must set: 45 TABs fit in 132
        // columns only at stops every 2 columns.
        {"a line read ahead sets the tab stops of the unit that takes it", "prog.f",
         SourceForm::fixed,
         "\tsubroutine a\n\tend\nC" + std::string(45, '\t') + "x\n\tsubroutine b\n\tend\n",
         "C" + std::string(93, ' ') + "x\n      subroutine b\n      end\n", "b.f"},
        {"a cut that leaves only the continuation mark: the next line's \"&\" joins nothing",
         "prog.f90", SourceForm::free, "  subroutine a; end; &\n  & subroutine b\n  end\n",
         "   subroutine b\n  end\n", "b.f90"},
        // A compiler reads a line of only "&" as continuing nothing: the
        // statement ends there, and the line after it begins the next unit.
        {"a line of only \"&\" ends the statement", "prog.f90", SourceForm::free,
         "  subroutine a; end; &\n  &\n  & subroutine b\n  end\n", "  & subroutine b\n  end\n",
         "b.f90"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const char* unit_name = c.unit_name != nullptr        ? c.unit_name
                                : c.form == SourceForm::fixed ? "a.f"
                                                              : "a.f90";
        EXPECT_EQ(split_and_read(c.text, c.file, c.form, unit_name), c.unit);
    }
}

TEST_F(UnitFileText, AUnitLongerThanItsBuffersIsWrittenWhole) {
    // Lines longer than the scratch buffer, in a unit longer than one write.
    std::string comments;
    for (int i = 0; comments.size() < (std::size_t(9) << 20) / 2; ++i)
        comments += "! " + std::string(SCRATCH_MEMORY_LIMIT + 1000 + i, char('a' + i % 26)) + "\n";
    for (const std::string& statement : {std::string("  x = 1\n"), std::string("  x = '\t'\n")}) {
        SCOPED_TRACE(statement);
        const std::string text = "subroutine a\n" + comments + statement + "end\n";
        EXPECT_EQ(split_and_read(text, "prog.f90", SourceForm::free, "a.f90"), text);
    }
}

} // namespace
