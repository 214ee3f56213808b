#include "cli/command_line.h"

#include <gtest/gtest.h>
#include <sstream>
#include <vector>

namespace vornel::cli {
namespace {

struct Parsed {
    ParseOutcome outcome;
    std::string out;
    std::string err;
};

Parsed Parse(std::vector<const char*> arguments) {
    arguments.insert(arguments.begin(), "vornel");
    std::ostringstream out;
    std::ostringstream err;
    ParseOutcome outcome =
        ParseCommandLine(static_cast<int>(arguments.size()), arguments.data(), out, err);
    return Parsed{std::move(outcome), out.str(), err.str()};
}

TEST(CommandLine, RenumberDefaultsAreTheDialogs) {
    const Parsed parsed = Parse({"renumber", "a.f"});
    ASSERT_TRUE(parsed.outcome.command_line);
    const CommandLine& line = *parsed.outcome.command_line;
    EXPECT_EQ(line.command, Command::renumber);
    EXPECT_EQ(line.options.files, std::vector<std::string>{"a.f"});
    EXPECT_EQ(line.options.start_text, "100");
    EXPECT_EQ(line.options.increment_text, "10");
    EXPECT_EQ(line.options.form, FormOption::Auto);
    EXPECT_TRUE(line.options.debug_as_comment);
    EXPECT_TRUE(line.options.truncate_73_80);
    EXPECT_EQ(line.options.destination, "");
    EXPECT_EQ(line.options.max_labels, 1000);
    EXPECT_FALSE(line.options.per_unit);
    EXPECT_FALSE(line.options.assume_yes);
    EXPECT_EQ(line.options.fixed_line_length, 72);
    EXPECT_FALSE(line.options.compiler_flags); // VORNEL_FFLAGS, if set
}

TEST(CommandLine, LineLengthAndCompilerFlags) {
    const struct {
        const char* length;
        int expected;
    } lengths[] = {{"72", 72}, {"80", 80}, {"132", 132}, {"0", 0}, {"none", 0}};
    for (const auto& c : lengths) {
        const Parsed parsed = Parse({"renumber", "--fixed-line-length", c.length, "a.f"});
        ASSERT_TRUE(parsed.outcome.command_line) << parsed.err;
        EXPECT_EQ(parsed.outcome.command_line->options.fixed_line_length, c.expected) << c.length;
    }
    const struct {
        const char* flags;
        std::vector<std::string> expected;
    } flags[] = {
        {"", {}},
        {"  -O2\t-g  ", {"-O2", "-g"}},
        {"-I'/a b' -DNAME=\"x y\" ''", {"-I/a b", "-DNAME=x y", ""}},
        {"a\\ b \"q\\\"s\" 'it'\\''s'", {"a b", "q\"s", "it's"}},
    };
    for (const auto& c : flags) {
        const Parsed parsed = Parse({"renumber", "--compiler-flags", c.flags, "a.f"});
        ASSERT_TRUE(parsed.outcome.command_line) << parsed.err;
        EXPECT_EQ(parsed.outcome.command_line->options.compiler_flags, c.expected) << c.flags;
    }
}

TEST(CommandLine, RenumberOptionsAndFileNamesAsGiven) {
    const Parsed parsed = Parse({"renumber",        "--start", "  150xyz",      "--increment=abc",
                                 "--form",          "FREE",    "--debug-lines", "code",
                                 "--columns-73-80", "keep",    "--dest",        " out dir ",
                                 "--max-labels",    "2000",    "--per-unit",    "--yes",
                                 "a b.f",           "--",      "-dash.f",       "--start"});
    ASSERT_TRUE(parsed.outcome.command_line) << parsed.err;
    const ConsoleOptions& options = parsed.outcome.command_line->options;
    EXPECT_EQ(options.start_text, "  150xyz");
    EXPECT_EQ(options.increment_text, "abc");
    EXPECT_EQ(options.form, FormOption::Free);
    EXPECT_FALSE(options.debug_as_comment);
    EXPECT_FALSE(options.truncate_73_80);
    EXPECT_EQ(options.destination, " out dir ");
    EXPECT_EQ(options.max_labels, 2000);
    EXPECT_TRUE(options.per_unit);
    EXPECT_TRUE(options.assume_yes);
    EXPECT_EQ(options.files, (std::vector<std::string>{"a b.f", "-dash.f", "--start"}));
}

TEST(CommandLine, SplitTakesFormDestAndYes) {
    const Parsed parsed = Parse({"split", "--form", "fixed", "--dest", "out", "-y", "x.f90"});
    ASSERT_TRUE(parsed.outcome.command_line) << parsed.err;
    EXPECT_EQ(parsed.outcome.command_line->command, Command::split);
    EXPECT_EQ(parsed.outcome.command_line->options.form, FormOption::Fixed);
    EXPECT_EQ(parsed.outcome.command_line->options.destination, "out");
    EXPECT_TRUE(parsed.outcome.command_line->options.assume_yes);
}

TEST(CommandLine, UsageErrorsEndWithStatusTwo) {
    const std::vector<std::vector<const char*>> cases = {
        {},
        {"renumber"},
        {"rename", "a.f"},
        {"renumber", "--form", "tab", "a.f"},
        {"renumber", "--debug-lines", "maybe", "a.f"},
        {"renumber", "--columns-73-80", "cut", "a.f"},
        {"renumber", "--max-labels", "0", "a.f"},
        {"renumber", "--max-labels", "many", "a.f"},
        {"split", "--start", "10", "a.f"},
        {"renumber", "--unknown", "a.f"},
        {"renumber", "--fixed-line-length", "71", "a.f"},
        {"renumber", "--fixed-line-length", "132x", "a.f"},
        {"renumber", "--fixed-line-length", "-72", "a.f"},
        {"renumber", "--fixed-line-length", "1000001", "a.f"},
        {"renumber", "--compiler-flags", "-I'/a b", "a.f"},
        {"renumber", "--compiler-flags", "\"-O2", "a.f"},
        {"renumber", "--compiler-flags", "-O2 \\", "a.f"},
        {"split", "--fixed-line-length", "132", "a.f"},
    };
    for (const auto& arguments : cases) {
        std::string name;
        for (const char* argument : arguments) {
            name += std::string(argument) + " ";
        }
        SCOPED_TRACE(name);
        const Parsed parsed = Parse(arguments);
        EXPECT_FALSE(parsed.outcome.command_line);
        EXPECT_EQ(parsed.outcome.exit_status, 2);
        EXPECT_FALSE(parsed.err.empty());
        EXPECT_TRUE(parsed.out.empty());
    }
}

TEST(CommandLine, HelpAndVersionGoToStdoutWithStatusZero) {
    const struct {
        std::vector<const char*> arguments;
        const char* expected;
    } cases[] = {
        {{"--version"}, "Vornel Version 1.11\n"},
        {{"--help"}, "renumber"},
        {{"renumber", "--help"}, "--max-labels"},
        {{"split", "--help"}, "--dest"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        const Parsed parsed = Parse(c.arguments);
        EXPECT_FALSE(parsed.outcome.command_line);
        EXPECT_EQ(parsed.outcome.exit_status, 0);
        EXPECT_NE(parsed.out.find(c.expected), std::string::npos) << parsed.out;
    }
}

} // namespace
} // namespace vornel::cli
