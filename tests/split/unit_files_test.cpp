#include "fortran/unit_classifiers.h"
#include "split/unit_files.h"
#include "tests/split/split_test_files.h"

#include <gtest/gtest.h>

namespace {

using namespace vornel::split;
using namespace vornel::fortran;
using namespace vornel::split_test;

// The counters are process-wide; each test starts them where it needs them.
class NumberedNames : public ::testing::Test {
protected:
    void SetUp() override {
        saved = numbered_name_counters;
        numbered_name_counters = {};
    }
    void TearDown() override { numbered_name_counters = saved; }
    std::array<int, 4> saved{};
    TempFolder folder;
};

TEST_F(NumberedNames, EachStemCountsOnItsOwn) {
    struct NameCase {
        int kind;
        const char* name;
    };
    const NameCase cases[] = {
        {HEADER_MAIN_PROGRAM, "main0001"}, {HEADER_MAIN_PROGRAM, "main0002"},
        {HEADER_BLOCK_DATA, "bdta0001"},   {HEADER_SUBROUTINE, "dupl0001"},
        {HEADER_FUNCTION, "dupl0002"},     {HEADER_MODULE, "modl0001"},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.name);
        bool exhausted = true;
        EXPECT_EQ(make_numbered_name(c.kind, folder.folder(), ".f", exhausted), c.name);
        EXPECT_FALSE(exhausted);
    }
}

TEST_F(NumberedNames, ProbingStepsOverFilesWithoutMovingTheCounterFurther) {
    for (const char* taken : {"main0001.f", "main0002.f", "main0003.f"}) {
        write_file(folder.path() / taken, "");
    }
    bool exhausted = false;
    EXPECT_EQ(make_numbered_name(HEADER_MAIN_PROGRAM, folder.folder(), ".f", exhausted),
              "main0004");
    write_file(folder.path() / "main0004.f", "");
    EXPECT_EQ(numbered_name_counters[0], 1);
    // The next call starts at 2 and probes on to the first free number.
    EXPECT_EQ(make_numbered_name(HEADER_MAIN_PROGRAM, folder.folder(), ".f", exhausted),
              "main0005");
    EXPECT_EQ(numbered_name_counters[0], 2);
    // A file of another extension does not take the name.
    EXPECT_EQ(make_numbered_name(HEADER_MAIN_PROGRAM, folder.folder(), ".f90", exhausted),
              "main0003");
}

TEST_F(NumberedNames, NameSpaceEndsAt9999) {
    numbered_name_counters[1] = 9998;
    bool exhausted = true;
    EXPECT_EQ(make_numbered_name(HEADER_BLOCK_DATA, folder.folder(), ".f", exhausted), "bdta9999");
    EXPECT_FALSE(exhausted);
    EXPECT_EQ(make_numbered_name(HEADER_BLOCK_DATA, folder.folder(), ".f", exhausted), "");
    EXPECT_TRUE(exhausted);

    numbered_name_counters[0] = 9998;
    write_file(folder.path() / "main9999.f", "");
    EXPECT_EQ(make_numbered_name(HEADER_MAIN_PROGRAM, folder.folder(), ".f", exhausted), "");
    EXPECT_TRUE(exhausted);
}

TEST(OrdinaryFileName, HostRulesForUnitNames) {
    struct NameCase {
        const char* name;
        bool ordinary;
    };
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
