// The split batch over the real engine and real files.
#include "batch/split_batch.h"
#include "real_engine_fixture.h"

#include <algorithm>

namespace vornel::testing {
namespace {

// Runs the split batch with the real engine over a small source written to disk, then checks the
// unit folder, the log and the summary text. SetUp writes the source and makes it the host's item;
// the tests vary the destination, repeat the run or replace the list, and look at the folders
// afterwards. The source holds three program units, a main program and two subroutines, hence the
// expected three unit files, or four entries with the log.
constexpr const char* kUnits = "      PROGRAM MAIN\n"
                               "      CALL FIRST\n"
                               "      END\n"
                               "      SUBROUTINE FIRST\n"
                               "      PRINT *, 'FIRST'\n"
                               "      END\n"
                               "      SUBROUTINE SECOND\n"
                               "      END\n";

class RealSplitTest : public RealEngineTest {
protected:
    void SetUp() override {
        RealEngineTest::SetUp();
        source = src + "prog.f";
        write_file(source, kUnits);
        host.items = {source};
    }
    // The unit files of a unit folder, the log set aside.
    static std::vector<std::string> unit_files(const std::string& unit_folder) {
        std::vector<std::string> names = entries(unit_folder);
        // remove only moves the kept names forward; erase then cuts the tail. Without a prog.log
        // in the folder nothing is cut.
        names.erase(std::remove(names.begin(), names.end(), "prog.log"), names.end());
        return names;
    }
    std::string source;
};

TEST_F(RealSplitTest, UnitsGoIntoAFolderNamedAfterTheSource) {
    // An empty destination puts the unit folder beside the source. The last row spells that same
    // folder with "./" and must give the same result.
    const struct {
        std::string destination;
        std::string unit_folder;
    } cases[] = {
        {"", src + "prog/"},
        {out, out + "prog/"},
        {src + "./", src + "prog/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("[" + c.destination + "]");
        host.messages.clear();
        host.destination = c.destination;
        outcome = RunSplitBatch(host, session);
        ASSERT_EQ(host.messages.size(), 1u) << host.messages[0].text;
        EXPECT_EQ(host.messages[0].text, "1 Files Completed ! (Error on 0 files)");
        ASSERT_TRUE(std::filesystem::is_directory(c.unit_folder));
        EXPECT_EQ(unit_files(c.unit_folder).size(), 3u);
        const std::string log = read_file(c.unit_folder + "prog.log");
        EXPECT_NE(log.find(" *** Sucessfully Completed ***"), std::string::npos) << log;
        EXPECT_EQ(read_file(source), kUnits);
        // The first and last rows share src + "prog/", so files left from one would satisfy the
        // checks of the other.
        std::filesystem::remove_all(c.unit_folder);
    }
}

TEST_F(RealSplitTest, SplittingAgainWritesIntoTheExistingFolder) {
    outcome = RunSplitBatch(host, session);
    const std::vector<std::string> first = unit_files(src + "prog/");
    host.messages.clear();
    outcome = RunSplitBatch(host, session);
    ASSERT_EQ(host.messages.size(), 1u) << host.messages[0].text;
    EXPECT_EQ(host.messages[0].text, "1 Files Completed ! (Error on 0 files)");
    // Equal counts show that the second run added no files under new names.
    EXPECT_EQ(unit_files(src + "prog/").size(), first.size());
}

TEST_F(RealSplitTest, FileNamedOnlyByItsExtensionWritesNothingBesideIt) {
    write_file(src + ".f", kUnits);
    host.items = {src + ".f"};
    outcome = RunSplitBatch(host, session);
    ASSERT_EQ(host.messages.size(), 1u) << host.messages[0].text;
    // prog.f is the file SetUp wrote. With no base name before the dot, the unit folder takes the
    // whole file name plus ".units".
    EXPECT_EQ(entries(src), (std::vector<std::string>{".f", ".f.units", "prog.f"}));
    EXPECT_EQ(entries(src + ".f.units").size(), 4u); // three units and the log
    host.messages.clear();
    host.destination = out;
    outcome = RunSplitBatch(host, session);
    ASSERT_EQ(host.messages.size(), 1u) << host.messages[0].text;
    EXPECT_EQ(entries(out + ".f.units").size(), 4u);
}

TEST_F(RealSplitTest, MissingSourceIsReportedAndTheRunGoesOn) {
    // The missing file comes first, so the units of the second show that the run went on.
    host.items = {src + "missing.f", source};
    outcome = RunSplitBatch(host, session);
    ASSERT_EQ(host.messages.size(), 2u);
    EXPECT_EQ(host.messages[0].text, "Error: missing.f :\nSource file cannot be opened.");
    EXPECT_EQ(host.messages[1].text, "1 Files Completed ! (Error on 1 files)");
    EXPECT_EQ(unit_files(src + "prog/").size(), 3u);
}

} // namespace
} // namespace vornel::testing
