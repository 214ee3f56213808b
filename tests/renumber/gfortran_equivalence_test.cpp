// The strongest check of a renumbered file: it compiles to the same program as
// its source.  Both are compiled under the same file name, each in a folder of
// its own, and their tree dumps compared through the normaliser that
// `--verify` uses (compiler names and line numbers set aside, labels numbered
// afresh in each procedure).  Every fixture is renumbered with the whole file
// one numbering space and with each unit numbered on its own.
#include "support/fortran_compiler.h"
#include "tests/renumber/renumber_test_support.h"

#include <cctype>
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

// Small, large and five-digit numbers: labels shrink, grow and reach 5 digits.
const Numbering NUMBERINGS[] = {{1, 1}, {100, 10}, {10000, 10}, {90000, 7}, {90000, 1}};

const Fixture FIXTURES[] = {
    {"references.f", FIXED_FORM, true, {}},
    {"free_form.f90", FREE_FORM, true, {}},
    {"tabs.f", FIXED_FORM, true, {}},
    {"debug_lines.f", FIXED_FORM, true, {"-fd-lines-as-comments"}},
    {"debug_lines.f", FIXED_FORM, false, {"-fd-lines-as-code"}},
    {"type_statement.f", FIXED_FORM, true, {"-fdec"}},
    {"comment_lines.f", FIXED_FORM, true, {"-fd-lines-as-comments"}},
    {"column_one_letters.f90", FREE_FORM, true, {}},
    {"tabs_free.f90", FREE_FORM, true, {}},
    {"preprocessor.F", FIXED_FORM, true, {"-cpp"}},
    {"form_feed.f90", FREE_FORM, true, {}},
    {"short_continuation.f90", FREE_FORM, true, {}},
    {"byte_order_mark.f", FIXED_FORM, true, {}},
    {"byte_order_mark.f90", FREE_FORM, true, {}},
    {"constants_at_column_72.f", FIXED_FORM, true, {}},
    {"long_lines.f90", FREE_FORM, true, {}},
};

class GfortranEquivalence : public ::testing::TestWithParam<Fixture> {};

TEST_P(GfortranEquivalence, RenumberedFixtureCompilesToTheSameProgram) {
    if (test_support::gfortran_path().empty()) {
        GTEST_SKIP() << "gfortran is not installed";
    }
    const Fixture& fixture = GetParam();
    const bool fixed = fixture.form == FIXED_FORM;
    const fs::path source = fs::path(VORNEL_RENUMBER_FIXTURES) / fixture.file;
    // Free form at the compiler's default line length, 132, and without a limit.
    std::vector<std::vector<std::string>> compiles(1, {fixed ? "-ffixed-form" : "-ffree-form"});
    compiles[0].insert(compiles[0].end(), fixture.flags.begin(), fixture.flags.end());
    if (!fixed) {
        compiles.push_back(compiles[0]);
        compiles[1].push_back("-ffree-line-length-none");
    }
    const TempFolder compiled("vornel-gfortran-");
    std::vector<std::string> expected;
    for (const std::vector<std::string>& flags : compiles) {
        std::string error;
        const auto dump =
            test_support::normalised_tree_dump(source, compiled / "1", "unit.f", flags, error);
        ASSERT_TRUE(dump.has_value()) << error;
        expected.push_back(*dump);
    }
    for (const bool each_unit : {false, true}) {
        for (const Numbering& numbering : NUMBERINGS) {
            for (const bool truncate : {true, false}) {
                if (!fixed && !truncate) {
                    continue; // columns 73 to 80 are a fixed-form matter
                }
                SCOPED_TRACE(std::string(fixture.file) + " from " +
                             std::to_string(numbering.start) + " by " +
                             std::to_string(numbering.increment) +
                             (truncate ? ", columns 73-80 cut" : ", columns 73-80 kept") +
                             (fixture.debug_lines_as_comments ? "" : ", debug lines as code") +
                             (each_unit ? ", each unit on its own" : ""));
                TempFolder folder;
                renumber::RenumberSettings settings =
                    numbered_from(numbering.start, numbering.increment,
                                  fixture.debug_lines_as_comments, truncate);
                settings.per_unit = each_unit;
                const int result =
                    renumber_file(settings, source.string(), folder.destination(), fixture.form);
                EXPECT_EQ(result, RENUMBER_OK) << read_file(folder.path() / "$_ERROR_$.log");
                const fs::path renumbered = folder.path() / fixture.file;
                for (size_t i = 0; i < compiles.size(); ++i) {
                    std::string error;
                    const auto actual = test_support::normalised_tree_dump(
                        renumbered, compiled / "2", "unit.f", compiles[i], error);
                    ASSERT_TRUE(actual.has_value()) << error;
                    EXPECT_TRUE(*actual == expected[i]) << "renumbered file:\n"
                                                        << read_file(renumbered);
                }
            }
        }
    }
}

std::string fixture_name(const ::testing::TestParamInfo<Fixture>& info) {
    std::string name = info.param.file;
    for (const std::string& flag : info.param.flags) {
        name += flag;
    }
    for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) {
            c = '_';
        }
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(Fixtures, GfortranEquivalence, ::testing::ValuesIn(FIXTURES),
                         fixture_name);

} // namespace
} // namespace vornel::renumber_test
