// Unit file names on Windows: units named after reserved device names get
// numbered names, with or without an extension, and a unit whose name
// differs from an earlier one's only in letter case does not overwrite it.
#include "split/split_engine.h"
#include "split/unit_files.h"
#include "tests/windows/windows_test_support.h"

#include <gtest/gtest.h>

namespace vornel::windows_test {
namespace {

TEST(WindowsUnitNames, ReservedDeviceNamesAreNoOrdinaryFileNames) {
    for (const char* name : {"CON", "con", "Nul", "PRN", "AUX", "COM1", "com9", "LPT1", "lpt5",
                             "CON.f90", "nul.f", "COM1.for", "lpt1.txt"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(split::is_ordinary_file_name(name));
    }
    for (const char* name :
         {"CONSOLE", "CONX.f", "NULL", "COM", "COM10", "LPT", "LPTX1", "AUXIL"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(split::is_ordinary_file_name(name));
    }
}

class WindowsSplitTest : public ::testing::Test {
protected:
    // Splits `text` as prog.f90 into the unit folder prog\ and returns the
    // names of the files there.
    std::vector<std::string> split(const std::string& text) {
        write_file(folder_ / "prog.f90", text);
        fs::create_directory(units());
        EXPECT_EQ(engine_.split_source_file(utf8(folder_ / "prog.f90"), utf8(units()) + "\\",
                                            SourceForm::free),
                  SPLIT_OK);
        return names_in(units());
    }
    fs::path units() const { return folder_ / "prog"; }

    split::SplitEngine engine_; // numbered names from 0001
    TempFolder folder_{"vornel-split-names-"};
};

TEST_F(WindowsSplitTest, UnitsNamedAfterDevicesGetNumberedNames) {
    const std::vector<std::string> names = split("subroutine con\nend\n"
                                                 "subroutine Nul\nend\n"
                                                 "function com1()\nend\n"
                                                 "subroutine LPT1\nend\n"
                                                 "subroutine console\nend\n");
    EXPECT_EQ(names, (std::vector<std::string>{"console.f90", "dupl0001.f90", "dupl0002.f90",
                                               "dupl0003.f90", "dupl0004.f90", "prog.log"}));
    EXPECT_EQ(read_file(units() / "dupl0001.f90"), "subroutine con\nend\n");
    EXPECT_EQ(read_file(units() / "dupl0004.f90"), "subroutine LPT1\nend\n");
}

TEST_F(WindowsSplitTest, NamesDifferingOnlyInCaseKeepBothUnits) {
    const std::vector<std::string> names = split("subroutine alpha\n  x = 1\nend\n"
                                                 "subroutine ALPHA\n  x = 2\nend\n"
                                                 "module Alpha\nend module\n");
    EXPECT_EQ(names,
              (std::vector<std::string>{"alpha.f90", "dupl0001.f90", "dupl0002.f90", "prog.log"}));
    EXPECT_EQ(read_file(units() / "alpha.f90"), "subroutine alpha\n  x = 1\nend\n");
    EXPECT_EQ(read_file(units() / "dupl0001.f90"), "subroutine ALPHA\n  x = 2\nend\n");
    EXPECT_EQ(read_file(units() / "dupl0002.f90"), "module Alpha\nend module\n");
}

} // namespace
} // namespace vornel::windows_test
