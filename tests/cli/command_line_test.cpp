/*
 * Checks how a list of arguments becomes options, a usage error or a help text, by calling the
 * parser inside the test process. Each test hands its words to Parse, which adds the program name,
 * collects both output streams and returns them with the outcome. The outcome either holds a
 * command line, whose options are then compared, or holds none and carries an exit status: 0 after
 * help or version, 2 after a usage error. The tests therefore assert that a command line is
 * present before they dereference it. They share no state and can run in any order.
 */
#include "batch/batch_steps.h"
#include "cli/command_line.h"
#include "cli/option_table.h"
#include "cli/source_tree.h"
#include "fortran/source_form.h"
#include "platform/version.h"

#include <gtest/gtest.h>
#include <sstream>
#include <vector>

namespace vornel::cli {
namespace {

// One parse with all it wrote. The texts are copies, so they stay valid after the streams in Parse
// are gone.
struct Parsed {
    ParseOutcome outcome;
    std::string out;
    std::string err;
};

// Takes the list by value because it puts the program name in front, as main would receive it:
// {"renumber", "a.f"} is parsed with a count of 3, and an empty list with a count of 1. No null
// pointer follows the last argument, so the count alone marks the end.
Parsed Parse(std::vector<const char*> arguments) {
    arguments.insert(arguments.begin(), "vornel");
    std::ostringstream out;
    std::ostringstream err;
    ParseOutcome outcome =
        ParseCommandLine(static_cast<int>(arguments.size()), arguments.data(), out, err);
    return Parsed{std::move(outcome), out.str(), err.str()};
}

// Only the command and one file are given, so each value checked after those two is a default. A
// change to a default in the option table has to be made here as well.
TEST(CommandLine, RenumberDefaultsAreTheDialogs) {
    const Parsed parsed = Parse({"renumber", "a.f"});
    ASSERT_TRUE(parsed.outcome.command_line);
    const CommandLine& line = *parsed.outcome.command_line;
    EXPECT_EQ(line.command, Command::renumber);
    EXPECT_EQ(line.options.files, std::vector<std::string>{"a.f"});
    // Start and increment are kept as text, not as numbers, hence the comparison with strings.
    EXPECT_EQ(line.options.start_text, "100");
    EXPECT_EQ(line.options.increment_text, "10");
    EXPECT_EQ(line.options.form, FormOption::Auto);
    EXPECT_TRUE(line.options.renumbering.debug_lines_as_comments);
    EXPECT_TRUE(line.options.renumbering.truncate_73_80);
    EXPECT_EQ(line.options.destination, "");
    EXPECT_EQ(line.options.renumbering.max_labels, 1000);
    EXPECT_FALSE(line.options.renumbering.per_unit);
    EXPECT_FALSE(line.options.assume_yes);
    EXPECT_EQ(line.options.backup, BackupChoice::simple);
    // In fixed form the statement ends at column 72; columns 73 to 80 are the old sequence field.
    EXPECT_EQ(line.options.renumbering.fixed_line_length, 72);
    EXPECT_FALSE(line.options.compiler_flags); // VORNEL_FFLAGS, if set
}

// modernize takes the table's shared lines and its own; a changed line keeps
// its sequence field unless asked, and --verify is left to the run's default.
TEST(CommandLine, ModernizeOptions) {
    const Parsed plain = Parse({"modernize", "a.f"});
    ASSERT_TRUE(plain.outcome.command_line);
    const ConsoleOptions& defaults = plain.outcome.command_line->options;
    EXPECT_EQ(plain.outcome.command_line->command, Command::modernize);
    EXPECT_TRUE(defaults.do_loops);
    EXPECT_FALSE(defaults.keep_unused_labels);
    EXPECT_FALSE(defaults.renumber_after);
    // The opposite of renumber, whose default is to truncate.
    EXPECT_FALSE(defaults.renumbering.truncate_73_80);
    // Two flags keep three states apart: asked for, forbidden, and not mentioned. With both false
    // the run can still choose its own default.
    EXPECT_FALSE(defaults.verify);
    EXPECT_FALSE(defaults.no_verify);

    // --start and --per-unit are accepted here only because --renumber is present; without it they
    // are usage errors, as the list of those shows. The arguments also mix both spellings of a
    // value, --backup=numbered and -j 3.
    const Parsed given =
        Parse({"modernize", "--no-do-loops", "--keep-unused-labels", "--renumber", "--start", "500",
               "--per-unit", "--columns-73-80", "truncate", "--fixed-line-length", "none",
               "--compiler-flags", "-O1 -g", "--backup=numbered", "--no-verify", "-j", "3", "a.f"});
    ASSERT_TRUE(given.outcome.command_line) << given.err;
    const ConsoleOptions& options = given.outcome.command_line->options;
    EXPECT_FALSE(options.do_loops);
    EXPECT_TRUE(options.keep_unused_labels);
    EXPECT_TRUE(options.renumber_after);
    EXPECT_EQ(options.start_text, "500");
    EXPECT_TRUE(options.renumbering.per_unit);
    EXPECT_TRUE(options.renumbering.truncate_73_80);
    // The word none is stored as 0, the same value that a plain 0 gives.
    EXPECT_EQ(options.renumbering.fixed_line_length, 0);
    // One argument holds both flags; it is split at the blank.
    EXPECT_EQ(options.compiler_flags, (std::vector<std::string>{"-O1", "-g"}));
    EXPECT_EQ(options.backup, BackupChoice::numbered);
    EXPECT_TRUE(options.no_verify);
    EXPECT_EQ(options.jobs, 3);

    // The help shows the default in square brackets, so this text has to agree with the unset
    // truncation checked above.
    const Parsed help = Parse({"modernize", "--help"});
    EXPECT_TRUE(help.out.find("truncate|keep [keep]") != std::string::npos) << help.out;
    EXPECT_TRUE(help.out.find("compile it and the modernized file") != std::string::npos);
}

TEST(CommandLine, LineLengthAndCompilerFlags) {
    // The lengths that are accepted, with none and 0 giving the same result. Values such as 71,
    // -72 and 1000001 are refused in the test of usage errors.
    const struct {
        const char* length;
        int expected;
    } lengths[] = {{"72", 72}, {"80", 80}, {"132", 132}, {"0", 0}, {"none", 0}};
    for (const auto& c : lengths) {
        const Parsed parsed = Parse({"renumber", "--fixed-line-length", c.length, "a.f"});
        ASSERT_TRUE(parsed.outcome.command_line) << parsed.err;
        EXPECT_EQ(parsed.outcome.command_line->options.renumbering.fixed_line_length, c.expected)
            << c.length;
    }
    // The text is split into words as a shell would do it. Blanks and tabs separate words, and a
    // run of them counts once. Quotes may start in the middle of a word and vanish, so -I'/a b'
    // gives -I/a b, and a bare pair of quotes gives an empty word. In the last row 'it'\''s'
    // closes the quote, adds an escaped one and opens it again, which gives it's.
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
        // The flags are optional, and an unset value never equals a list. A row that expects an
        // empty list thus still requires that the flags count as given.
        EXPECT_EQ(parsed.outcome.command_line->options.compiler_flags, c.expected) << c.flags;
    }
}

TEST(CommandLine, RenumberOptionsAndFileNamesAsGiven) {
    // Covers the liberties that the parser allows: a leading zero, a value after an equals sign, a
    // choice in capitals, and options before and after each other in free order. The double dash
    // ends the options, so what follows it is a file name even if it looks like an option.
    const Parsed parsed = Parse({"renumber",        "--start", "0150",          "--increment=25",
                                 "--form",          "FREE",    "--debug-lines", "code",
                                 "--columns-73-80", "keep",    "--dest",        " out dir ",
                                 "--max-labels",    "2000",    "--per-unit",    "--yes",
                                 "a b.f",           "--",      "-dash.f",       "--start"});
    ASSERT_TRUE(parsed.outcome.command_line) << parsed.err;
    const ConsoleOptions& options = parsed.outcome.command_line->options;
    // The text is stored in its plain form: 0150 comes back as 150.
    EXPECT_EQ(options.start_text, "150");
    EXPECT_EQ(options.increment_text, "25");
    EXPECT_EQ(options.form, FormOption::Free);
    EXPECT_FALSE(options.renumbering.debug_lines_as_comments);
    EXPECT_FALSE(options.renumbering.truncate_73_80);
    // The blanks around the name belong to it and must not be trimmed.
    EXPECT_EQ(options.destination, " out dir ");
    EXPECT_EQ(options.renumbering.max_labels, 2000);
    EXPECT_TRUE(options.renumbering.per_unit);
    EXPECT_TRUE(options.assume_yes);
    // The file given before the double dash comes first, then the two after it, in the order
    // typed.
    EXPECT_EQ(options.files, (std::vector<std::string>{"a b.f", "-dash.f", "--start"}));
}

TEST(CommandLine, BackupChoices) {
    // The second row shows that the case of a choice does not matter.
    const std::pair<const char*, BackupChoice> cases[] = {
        {"--backup=simple", BackupChoice::simple},
        {"--backup=Numbered", BackupChoice::numbered},
        {"--backup=none", BackupChoice::none},
    };
    for (const auto& [argument, backup] : cases) {
        SCOPED_TRACE(argument);
        const Parsed parsed = Parse({"renumber", argument, "a.f"});
        ASSERT_TRUE(parsed.outcome.command_line) << parsed.err;
        EXPECT_EQ(parsed.outcome.command_line->options.backup, backup);
    }
}

TEST(CommandLine, SplitTakesFormDestAndYes) {
    // The extension .f90 does not count as fixed form, so Fixed can only come from the option. The
    // short -y has to set the same field as --yes.
    const Parsed parsed = Parse({"split", "--form", "fixed", "--dest", "out", "-y", "x.f90"});
    ASSERT_TRUE(parsed.outcome.command_line) << parsed.err;
    EXPECT_EQ(parsed.outcome.command_line->command, Command::split);
    EXPECT_EQ(parsed.outcome.command_line->options.form, FormOption::Fixed);
    EXPECT_EQ(parsed.outcome.command_line->options.destination, "out");
    EXPECT_TRUE(parsed.outcome.command_line->options.assume_yes);
}

TEST(CommandLine, UsageErrorsEndWithStatusTwo) {
    // The rows fall into a few kinds: no command or no file, unknown names, values out of range or
    // not among the choices, flags with an open quote or a final backslash, options that the
    // command does not take, and pairs that exclude each other. The modernize rows with --start,
    // --per-unit and --max-labels fail because --renumber is absent.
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
        {"renumber", "--backup", "existing", "a.f"},
        {"split", "--backup", "none", "a.f"},
        {"renumber", "--yes", "--no", "a.f"},
        {"renumber", "-q", "-v", "a.f"},
        {"renumber", "--config", "a.toml", "--no-config", "a.f"},
        {"split", "--log", "run.log", "a.f"},
        {"config", "a.f"},
        {"config", "--show"},
        {"modernize", "--start", "500", "a.f"},
        {"modernize", "--per-unit", "a.f"},
        {"modernize", "--max-labels", "10", "a.f"},
        {"modernize", "--verify", "--no-verify", "a.f"},
        {"modernize", "--fixed-line-length", "71", "a.f"},
        {"modernize", "--backup", "old", "a.f"},
        {"modernize", "-q", "-v", "a.f"},
    };
    for (const auto& arguments : cases) {
        // The joined arguments label a failure, since the rows have no names of their own.
        std::string name;
        for (const char* argument : arguments) {
            name += std::string(argument) + " ";
        }
        SCOPED_TRACE(name);
        const Parsed parsed = Parse(arguments);
        EXPECT_FALSE(parsed.outcome.command_line);
        // A missing command line is not enough to prove an error, since help and version give none
        // either. The status, a message on the error stream and an empty standard output tell the
        // two apart.
        EXPECT_EQ(parsed.outcome.exit_status, 2);
        EXPECT_FALSE(parsed.err.empty());
        EXPECT_TRUE(parsed.out.empty());
    }
}

// Numbers are whole decimal numbers in range, choices only their names; every
// refusal is said in the program's own words on one line.
TEST(CommandLine, StrictValuesInTheProgramsOwnWords) {
    // The numbers probe the edges of the conversion. 2147483648 is one more than a 32-bit int can
    // hold, and the increment of twenty nines does not fit in 64 bits, so overflow has to be
    // noticed and not wrapped. A sign or a leading blank, which the C library's conversions would
    // accept, is refused. The short -j is reported by its long name.
    const struct {
        std::vector<const char*> arguments;
        const char* message;
    } cases[] = {
        {{"renumber", "--start", "1e3", "a.f"},
         "vornel: --start: '1e3' is not a whole number from 1 to 90000\n"},
        {{"renumber", "--start", "150xyz", "a.f"},
         "vornel: --start: '150xyz' is not a whole number from 1 to 90000\n"},
        {{"renumber", "--start=+100", "a.f"},
         "vornel: --start: '+100' is not a whole number from 1 to 90000\n"},
        {{"renumber", "--increment", " 10", "a.f"},
         "vornel: --increment: ' 10' is not a whole number from 1 to 9000\n"},
        {{"renumber", "--increment", "99999999999999999999", "a.f"},
         "vornel: --increment: '99999999999999999999' is not a whole number from 1 to 9000\n"},
        {{"renumber", "--max-labels", "-1", "a.f"},
         "vornel: --max-labels: '-1' is not a whole number from 1 to 2147483647\n"},
        {{"renumber", "--max-labels=2147483648", "a.f"},
         "vornel: --max-labels: '2147483648' is not a whole number from 1 to 2147483647\n"},
        {{"split", "-j", "0", "a.f"}, "vornel: --jobs: '0' is not a whole number from 1 to 4096\n"},
        {{"renumber", "--verify-timeout", "1.5", "a.f"},
         "vornel: --verify-timeout: '1.5' is not a whole number from 1 to 86400\n"},
        {{"renumber", "--form", "1", "a.f"},
         "vornel: --form: '1' is not one of auto, fixed, free\n"},
        {{"renumber", "--columns-73-80", "cut", "a.f"},
         "vornel: --columns-73-80: 'cut' is not one of truncate, keep\n"},
        {{"renumber", "--debug-lines", "maybe", "a.f"},
         "vornel: --debug-lines: 'maybe' is not one of comment, code\n"},
        {{"renumber", "--color=blue", "a.f"},
         "vornel: --color: 'blue' is not one of auto, always, never\n"},
        {{"frobnicate", "a.f"},
         "vornel: unknown command 'frobnicate': use renumber, split, modernize or config (see "
         "vornel "
         "--help)\n"},
        {{}, "vornel: name a command: renumber, split, modernize or config\n"},
        {{"renumber", "--colour", "a.f"},
         "vornel: unknown option '--colour' (see vornel renumber --help)\n"},
        {{"renumber", "a.f", "--start"}, "vornel: --start needs a value\n"},
        {{"split"}, "vornel: no FILE given (see vornel split --help)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        const Parsed parsed = Parse(c.arguments);
        EXPECT_FALSE(parsed.outcome.command_line);
        EXPECT_EQ(parsed.outcome.exit_status, 2);
        // The whole error output is compared, final newline included, so a second line or a
        // different wording fails the test.
        EXPECT_EQ(parsed.err, c.message);
    }
}

// The table's options reach the options, and those given are noted (they
// win over a settings file); the last of a repeated value counts, lists add up.
TEST(CommandLine, GivenOptionsAreNoted) {
    // --start is given twice and 300 replaces 200, while both --exclude patterns are kept.
    const Parsed parsed = Parse({"renumber", "--start", "200", "--start", "300", "-r", "--exclude",
                                 "a*", "--exclude", "b*", "--form", "Fixed", "--no", "-q", "src"});
    ASSERT_TRUE(parsed.outcome.command_line) << parsed.err;
    const CommandLine& line = *parsed.outcome.command_line;
    EXPECT_EQ(line.options.start_text, "300");
    EXPECT_EQ(line.options.exclude_globs, (std::vector<std::string>{"a*", "b*"}));
    EXPECT_EQ(line.options.form, FormOption::Fixed);
    EXPECT_TRUE(line.options.assume_no);
    EXPECT_TRUE(line.options.quiet);
    std::vector<std::string> given;
    for (const GivenOption& option : line.given)
        given.emplace_back(option.option->name);
    // Each option appears once however often it was given, and not in the order typed: --exclude
    // came before --form. The switches -r, --no and -q are not part of this list.
    EXPECT_EQ(given, (std::vector<std::string>{"start", "form", "exclude"}));

    // A flag is turned off again by its --no- form, but not in one breath.
    const Parsed off = Parse({"renumber", "--no-per-unit", "--no-verify", "a.f"});
    // Both flags end up false, as they would be by default, but they must still be noted as given;
    // otherwise a settings file that turns them on could not be overruled.
    ASSERT_TRUE(off.outcome.command_line) << off.err;
    EXPECT_FALSE(off.outcome.command_line->options.renumbering.per_unit);
    EXPECT_FALSE(off.outcome.command_line->options.verify);
    EXPECT_EQ(off.outcome.command_line->given.size(), 2u);
    // The message names the positive form first, although the other was typed first.
    EXPECT_EQ(Parse({"renumber", "--no-per-unit", "--per-unit", "a.f"}).err,
              "vornel: --per-unit and --no-per-unit cannot be combined\n");
}

// The extensions the help names (the fixed-form ones of --form, the ones
// -r takes) out of "(" ... ")" after `lead`.
std::vector<std::string> ExtensionsAfter(const std::string& help, const std::string& lead) {
    // If the lead is not found, from is npos and the second search finds nothing either, so both
    // positions can be tested together afterwards.
    const std::size_t from = help.find(lead);
    const std::size_t to = help.find(')', from);
    std::vector<std::string> extensions;
    // An empty result makes the callers fail, since they expect a certain list or a certain number
    // of entries.
    if (from == std::string::npos || to == std::string::npos)
        return extensions;
    const std::string part = help.substr(from + lead.size(), to - from - lead.size());
    // Each dot starts an extension, which runs to the next blank or comma, or to the end of the
    // part. From " .f, .for" the dot at 1 and the comma at 3 give .f, and the dot at 5 with
    // nothing after the word gives .for.
    for (std::size_t at = part.find('.'); at != std::string::npos; at = part.find('.', at + 1)) {
        const std::size_t end = part.find_first_of(" ,", at);
        extensions.push_back(part.substr(at, end == std::string::npos ? end : end - at));
    }
    return extensions;
}

// --help names the extensions as the program takes them.
TEST(CommandLine, HelpNamesTheExtensionsThatCount) {
    const std::string help = Parse({"renumber", "--help"}).out;
    // The lead is a literal piece of the help text, so rewording the help there means changing it
    // here too.
    const std::vector<std::string> fixed = ExtensionsAfter(help, "auto (fixed for");
    EXPECT_EQ(fixed, (std::vector<std::string>{".f", ".for", ".f77", ".ftn", ".fpp"})) << help;
    for (const std::string& extension : fixed)
        EXPECT_EQ(FormForFile(extension), FIXED_FORM) << extension;
    const std::vector<std::string> walked = ExtensionsAfter(help, "the Fortran files below it");
    // The count guards the loop below, which would check nothing if the list came back empty.
    EXPECT_EQ(walked.size(), 9u) << help;
    for (const std::string& extension : walked) {
        // This function is given a file name, hence the x in front; FormForFile gets the extension
        // alone.
        EXPECT_TRUE(HasFortranExtension("x" + extension)) << extension;
        const bool listed_fixed = std::find(fixed.begin(), fixed.end(), extension) != fixed.end();
        // Works in both directions: a walked extension is fixed form exactly when the help lists
        // it as such, so one left out of the help is found as well.
        EXPECT_EQ(FormForFile(extension) == FIXED_FORM, listed_fixed) << extension;
    }
    EXPECT_FALSE(HasFortranExtension("x.inc"));
}

TEST(CommandLine, HelpAndVersionGoToStdoutWithStatusZero) {
    // The expected texts are only parts of the output. The version line is built from the
    // program's own constant, so a new version needs no change here.
    const struct {
        std::vector<const char*> arguments;
        std::string expected;
    } cases[] = {
        {{"--version"}, "Vornel Version " + std::string(kVornelVersion) + "\n"},
        {{"--help"}, "renumber"},
        {{"renumber", "--help"}, "--max-labels"},
        {{"split", "--help"}, "--dest"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        const Parsed parsed = Parse(c.arguments);
        // No command line with status 0 means that there is nothing left to run, not that parsing
        // failed.
        EXPECT_FALSE(parsed.outcome.command_line);
        EXPECT_EQ(parsed.outcome.exit_status, 0);
        EXPECT_NE(parsed.out.find(c.expected), std::string::npos) << parsed.out;
    }
}

} // namespace
} // namespace vornel::cli
