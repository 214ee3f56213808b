/*
 * Checks the names that unit files may get. NumberedNames builds a name from a four-letter stem
 * and a four-digit number, using a counter for each stem and stepping over files that already
 * exist; is_ordinary_file_name decides whether a unit's own name can serve as a file name. The
 * counters live on between calls, so within a test the order of the calls decides the numbers.
 */
#include "fortran/unit_classifiers.h"
#include "split/unit_files.h"
#include "tests/split/split_test_files.h"

#include <gtest/gtest.h>

namespace {

using namespace vornel::split;
using namespace vornel::fortran;
using namespace vornel::split_test;

// Each test starts with fresh counters.
class NumberedNamesTest : public ::testing::Test {
protected:
    std::string make_numbered_name(HeaderKind kind, const std::string& unit_folder,
                                   const std::string& extension, bool& exhausted) {
        return names.make_numbered_name(kind, unit_folder, extension, exhausted);
    }
    NumberedNames names;
    // An alias into names, which is declared before it because members are initialised in that
    // order. It lets tests preset and read the counters: index 0 belongs to main programs and
    // index 1 to block data.
    std::array<int, 4>& numbered_name_counters = names.counters;
    TempFolder folder;
};

TEST_F(NumberedNamesTest, EachStemCountsOnItsOwn) {
    struct NameCase {
        HeaderKind kind;
        const char* name;
    };
    // Subroutines and functions draw on one counter, hence dupl0001 and then dupl0002. No file is
    // written here, so it is the counter alone that moves main on to 0002.
    const NameCase cases[] = {
        {HeaderKind::main_program, "main0001"}, {HeaderKind::main_program, "main0002"},
        {HeaderKind::block_data, "bdta0001"},   {HeaderKind::subroutine, "dupl0001"},
        {HeaderKind::function, "dupl0002"},     {HeaderKind::module, "modl0001"},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts out true so that the check below proves the call itself clears it.
        bool exhausted = true;
        EXPECT_EQ(make_numbered_name(c.kind, folder.folder(), ".f", exhausted), c.name);
        EXPECT_FALSE(exhausted);
    }
}

TEST_F(NumberedNamesTest, ProbingStepsOverFilesWithoutMovingTheCounterFurther) {
    for (const char* taken : {"main0001.f", "main0002.f", "main0003.f"}) {
        write_file(folder.path() / taken, "");
    }
    bool exhausted = false;
    EXPECT_EQ(make_numbered_name(HeaderKind::main_program, folder.folder(), ".f", exhausted),
              "main0004");
    write_file(folder.path() / "main0004.f", "");
    // The counter goes up by one for each call, however far the probing went: it is 1 although the
    // name was main0004.
    EXPECT_EQ(numbered_name_counters[0], 1);
    // The next call starts at 2 and probes on to the first free number.
    EXPECT_EQ(make_numbered_name(HeaderKind::main_program, folder.folder(), ".f", exhausted),
              "main0005");
    EXPECT_EQ(numbered_name_counters[0], 2);
    // A file of another extension does not take the name.
    EXPECT_EQ(make_numbered_name(HeaderKind::main_program, folder.folder(), ".f90", exhausted),
              "main0003");
}

TEST_F(NumberedNamesTest, NameSpaceEndsAt9999) {
    // The counter holds the last number a call started from, so 9998 leaves exactly one name,
    // 9999.
    numbered_name_counters[1] = 9998;
    bool exhausted = true;
    EXPECT_EQ(make_numbered_name(HeaderKind::block_data, folder.folder(), ".f", exhausted),
              "bdta9999");
    EXPECT_FALSE(exhausted);
    EXPECT_EQ(make_numbered_name(HeaderKind::block_data, folder.folder(), ".f", exhausted), "");
    EXPECT_TRUE(exhausted);

    // The probe starts at 9999, finds it taken and gives up with an empty name. It does not wrap
    // round, although main0001 is free.
    numbered_name_counters[0] = 9998;
    write_file(folder.path() / "main9999.f", "");
    EXPECT_EQ(make_numbered_name(HeaderKind::main_program, folder.folder(), ".f", exhausted), "");
    EXPECT_TRUE(exhausted);
}

TEST(OrdinaryFileName, HostRulesForUnitNames) {
    struct NameCase {
        const char* name;
        bool ordinary;
    };
    // Control characters, DEL, a leading dot or slash and the empty name are refused on both
    // hosts. On Windows a device name counts in either case but only as a whole, so CONX passes,
    // and a number has to be one that is reserved, so COM0 passes too.
    const NameCase cases[] = {
        {"Solve", true},  {"9X", true},    {"A_B", true},  {".HIDDEN", false}, {"/ROOT", false},
        {"A\x01", false}, {"\x7f", false}, {"", false},
#ifdef _WIN32
        {"\\X", false},   {"A:B", false},  {"*X", false},  {"CON", false},     {"nul", false},
        {"COM1", false},  {"LPT9", false}, {"COM0", true}, {"CONX", true},
#else
        {"CON", true},    {"*X", true},
#endif
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(is_ordinary_file_name(c.name), c.ordinary);
    }
}

} // namespace
