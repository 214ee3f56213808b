// The strongest check of a renumbered file: it compiles to the same program as
// its source.  Both are compiled under the same file name and their tree dumps
// compared once labels are renamed by order of appearance and line numbers
// blanked.
#include "tests/renumber/renumber_test_support.h"
#include "tests/support/normalized_tree_dump.h"

#include <gtest/gtest.h>

namespace vornel::renumber_test {
namespace {

struct Fixture {
    const char* file;
    int form;
    bool debug_lines_as_comments;
    std::vector<std::string> flags;
};

struct Numbering {
    int start;
    int increment;
};

// Small, large and five-digit numbers: labels shrink, grow and reach 5 digits.
const Numbering NUMBERINGS[] = {{1, 1}, {100, 10}, {10000, 10}, {90000, 7}};

TEST(GfortranEquivalence, RenumberedFixturesCompileToTheSameProgram) {
    if (!test_support::gfortran_available()) {
        GTEST_SKIP() << "gfortran is not installed";
    }
    const Fixture fixtures[] = {
        {"references.f", FIXED_FORM, true, {}},
        {"free_form.f90", FREE_FORM, true, {}},
        {"tabs.f", FIXED_FORM, true, {}},
        {"debug_lines.f", FIXED_FORM, true, {"-fd-lines-as-comments"}},
        {"debug_lines.f", FIXED_FORM, false, {"-fd-lines-as-code"}},
        {"type_statement.f", FIXED_FORM, true, {"-fdec"}},
    };
    for (const Fixture& fixture : fixtures) {
        const fs::path source = fs::path(VORNEL_RENUMBER_FIXTURES) / fixture.file;
        test_support::CompileOptions compile;
        compile.fixed_form = fixture.form == FIXED_FORM;
        compile.extra_flags = fixture.flags;
        std::string error;
        const auto expected = test_support::normalized_tree_dump(source, "unit.f", compile, &error);
        ASSERT_TRUE(expected.has_value()) << error;
        for (const Numbering& numbering : NUMBERINGS) {
            for (const bool truncate : {true, false}) {
                SCOPED_TRACE(std::string(fixture.file) + " from " +
                             std::to_string(numbering.start) + " by " +
                             std::to_string(numbering.increment) +
                             (truncate ? ", columns 73-80 cut" : ", columns 73-80 kept") +
                             (fixture.debug_lines_as_comments ? "" : ", debug lines as code"));
                TempFolder folder;
                max_labels = 1000;
                in_place = false;
                const int result = renumber_source_file(
                    source.string(), folder.destination(), numbering.start, numbering.increment,
                    fixture.form, fixture.debug_lines_as_comments, truncate);
                close_renumbering_log();
                EXPECT_EQ(result, RENUMBER_OK);
                const auto actual = test_support::normalized_tree_dump(folder.path() / fixture.file,
                                                                       "unit.f", compile, &error);
                ASSERT_TRUE(actual.has_value()) << error;
                EXPECT_TRUE(*actual == *expected) << "renumbered file:\n"
                                                  << read_file(folder.path() / fixture.file);
            }
        }
    }
}

TEST(TreeDumpNormalisation, RenamesLabelsByFirstAppearanceAndBlanksLines) {
    const std::string dump = "goto __label_000020;\n__label_000010:;\n__label_000020:;\n"
                             "D.4321 = 1;\ndt_parm.1.common.line = 12;\nAt line 7 of file";
    EXPECT_EQ(test_support::normalize_tree_dump(dump),
              "goto __label_1;\n__label_2:;\n__label_1:;\n"
              "D.1 = 1;\ndt_parm.1.common.line = ?;\nAt line ? of file");
}

} // namespace
} // namespace vornel::renumber_test
