// The strongest check of a renumbered file: it compiles to the same program as
// its source.  Both are compiled under the same file name, each in a folder of
// its own, and their tree dumps compared through the normaliser that
// `--verify` uses (compiler names and line numbers set aside).
#include "support/fortran_compiler.h"
#include "tests/renumber/renumber_test_support.h"

#include <gtest/gtest.h>
#include <optional>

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

// The normalised dump of `source` compiled as unit.f in `folder`.
std::optional<std::string> normalised_dump(const fs::path& source, const fs::path& folder,
                                           bool fixed_form, const std::vector<std::string>& flags,
                                           std::string& error) {
    std::vector<std::string> all_flags{fixed_form ? "-ffixed-form" : "-ffree-form"};
    all_flags.insert(all_flags.end(), flags.begin(), flags.end());
    return test_support::normalised_tree_dump(source, folder, "unit.f", all_flags, error);
}

// Small, large and five-digit numbers: labels shrink, grow and reach 5 digits.
const Numbering NUMBERINGS[] = {{1, 1}, {100, 10}, {10000, 10}, {90000, 7}};

TEST(GfortranEquivalence, RenumberedFixturesCompileToTheSameProgram) {
    if (test_support::gfortran_path().empty()) {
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
    const TempFolder compiled("vornel-gfortran-");
    for (const Fixture& fixture : fixtures) {
        const fs::path source = fs::path(VORNEL_RENUMBER_FIXTURES) / fixture.file;
        const bool fixed_form = fixture.form == FIXED_FORM;
        std::string error;
        const auto expected =
            normalised_dump(source, compiled / "1", fixed_form, fixture.flags, error);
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
                const auto actual = normalised_dump(folder.path() / fixture.file, compiled / "2",
                                                    fixed_form, fixture.flags, error);
                ASSERT_TRUE(actual.has_value()) << error;
                EXPECT_TRUE(*actual == *expected) << "renumbered file:\n"
                                                  << read_file(folder.path() / fixture.file);
            }
        }
    }
}

} // namespace
} // namespace vornel::renumber_test
