/*
 * Runs the unit scanner directly on free-form text, without writing unit files. A helper puts the
 * text in a temporary file and then takes turns reading a unit's header and scanning its body,
 * until no further header can be read. The tests check what it gathers: the kind and name of the
 * units, whether their END was found, and the interface and procedure depths left at that point. A
 * unit that ended properly leaves both depths at zero.
 */
#include "fortran/unit_classifiers.h"
#include "split/unit_scanner.h"
#include "tests/split/split_test_files.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using namespace vornel::split;
using namespace vornel::fortran;
using namespace vornel::split_test;

struct ScannedUnit {
    HeaderKind kind;
    std::string name;
    ScanResult scan_result;
    ScanDepths depths;
};

// Scans every unit of the source as the split job does.
std::vector<ScannedUnit> scan_all(const std::string& text, std::string* log_text = nullptr) {
    // Declared first, so it is destroyed last, after the source and the log opened inside it.
    TempFolder folder;
    const fs::path source_path = folder.path() / "source.f90";
    write_file(source_path, text);
    SourceLines source;
    EXPECT_TRUE(source.open(source_path.string()));
    ScratchFile scratch;
    EXPECT_TRUE(scratch.create(""));
    SplitLog log;
    EXPECT_TRUE(log.create((folder.path() / "source.log").string()));
    StatementReader reader(source, scratch, log, vornel::SourceForm::free);
    std::vector<ScannedUnit> units;
    for (;;) {
        // The reader does not start a new count by itself here; the caller sets it to zero before
        // each header.
        reader.lines_in_unit = 0;
        UnitStart start = read_unit_header(reader, log, vornel::SourceForm::free);
        // Every status but ok ends the loop, a failure as well as the end of the source, so the
        // tests check the number of units before they look at one.
        if (start.status != ReadStatus::ok) {
            break;
        }
        // A header that comes back closed gets no body scan and keeps the end_found given here.
        ScannedUnit unit{start.kind, start.name, ScanResult::end_found, start.depths};
        if (!start.closed) {
            // The scan goes on from the depths the header left and updates them in place, which is
            // how the tests see them.
            unit.scan_result = scan_unit_body(reader, log, vornel::SourceForm::free, unit.depths);
        }
        units.push_back(unit);
        scratch.clear();
    }
    // Closed before it is read back, so that all its text is in the file.
    log.close();
    if (log_text != nullptr) {
        *log_text = read_file(folder.path() / "source.log");
    }
    return units;
}

TEST(UnitScanner, ContainedProceduresAndInterfaceBodiesDoNotEndTheUnit) {
    // "module procedure p" in the interface has no END of its own; counted as an opened procedure,
    // it would leave the depth one too high at END MODULE. The bare "end" of s2 must close s2 and
    // not the module.
    const std::string text = "module m\n"
                             "interface\n"
                             "  subroutine s1(x)\n"
                             "  end subroutine\n"
                             "  function f1(x)\n"
                             "  end function\n"
                             "end interface\n"
                             "interface g\n"
                             "  module procedure p\n"
                             "  subroutine s2\n"
                             "  end\n"
                             "end interface\n"
                             "contains\n"
                             "  subroutine p\n"
                             "  contains\n"
                             "    subroutine inner\n"
                             "    end subroutine inner\n"
                             "  end subroutine p\n"
                             "  function q()\n"
                             "  end function q\n"
                             "end module m\n"
                             "program main\n"
                             "end\n";
    const std::vector<ScannedUnit> units = scan_all(text);
    ASSERT_EQ(units.size(), 2u);
    EXPECT_EQ(units[0].kind, HeaderKind::module);
    EXPECT_EQ(units[0].name, "m");
    EXPECT_EQ(units[0].scan_result, ScanResult::end_found);
    EXPECT_EQ(units[0].depths.interface_depth, 0);
    EXPECT_EQ(units[0].depths.contained_depth, 0);
    EXPECT_EQ(units[1].kind, HeaderKind::main_program);
    EXPECT_EQ(units[1].name, "main");
}

TEST(UnitScanner, SourceEndingInsideAnInterfaceLeavesTheNextJobAtZero) {
    const std::vector<ScannedUnit> cut = scan_all("module m\ninterface\nsubroutine s\n");
    ASSERT_EQ(cut.size(), 1u);
    // The text stops after "subroutine s", with one interface and one procedure in it still open,
    // hence a depth of 1 for both.
    EXPECT_EQ(cut[0].scan_result, ScanResult::end_missing);
    EXPECT_EQ(cut[0].depths.interface_depth, 1);
    EXPECT_EQ(cut[0].depths.contained_depth, 1);

    // scan_all builds all its objects anew, so depths from the cut source could reach this scan
    // only through state kept outside them.
    const std::vector<ScannedUnit> next = scan_all("subroutine t\nend\n");
    ASSERT_EQ(next.size(), 1u);
    EXPECT_EQ(next[0].scan_result, ScanResult::end_found);
}

TEST(UnitScanner, StrayEndInterfaceIsLoggedAndTheScanGoesOn) {
    std::string log;
    const std::vector<ScannedUnit> units =
        scan_all("subroutine s\nend interface\nx = 1\nend\n", &log);
    ASSERT_EQ(units.size(), 1u);
    EXPECT_EQ(units[0].scan_result, ScanResult::end_found);
    // The whole log is compared, so the stray statement must be reported once and nothing else
    // with it.
    EXPECT_EQ(vornel::test_support::lf_line_ends(log), "  END INTERFACE out of place\n");
}

TEST(UnitScanner, HeadersCountOnlyWhereAHeaderMayStand) {
    // FUNCTION inside a procedure's body is no header: the unit ends at its END.
    const std::vector<ScannedUnit> units =
        scan_all("subroutine s\nprint *, ' function f'\nend\nsubroutine t\nend\n");
    // Had the quoted text counted as a header, the first END would have closed it, and t would
    // have been taken as part of s.
    ASSERT_EQ(units.size(), 2u);
    EXPECT_EQ(units[0].depths.contained_depth, 0);
    EXPECT_EQ(units[1].name, "t");
}

} // namespace
