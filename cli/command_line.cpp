/*
 * Turns the program's arguments into a CommandLine, or into an exit status when they ask for help
 * or the version or are wrong. Each subcommand has its own ConsoleOptions, to which small helpers
 * bind the options; CLI11 fills them while it parses. The names after the first "--" are then
 * added by hand, and the combinations are checked last because those names count too. What is
 * found wrong while parsing or in these later steps is thrown as a CLI11 parse error and ends in
 * one catch, which prints it and chooses the status.
 */
#include "cli/command_line.h"

#include "platform/version.h"
#include "renumber/source_line.h"
#include "verify/compiler_flags.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <limits>
#include <map>
#include <string_view>

namespace vornel::cli {

namespace {

// The transformer looks the word up here, in any letter case, and puts the enumerator's value in
// its place. The option_text of the help is written by hand, so a name added here must be added
// there too.
const std::map<std::string, FormOption> kFormNames = {
    {"auto", FormOption::Auto}, {"fixed", FormOption::Fixed}, {"free", FormOption::Free}};

void AddFormOption(CLI::App& command, FormOption& form) {
    command
        .add_option("--form", form,
                    "Source form: auto (fixed for .f, .for, .f77, .ftn and .fpp, free otherwise), "
                    "fixed or free")
        ->transform(CLI::CheckedTransformer(kFormNames, CLI::ignore_case))
        ->option_text("auto|fixed|free [auto]");
}

// --jobs: how many files are worked on at once; `done` says what happens to
// each ("renumbered", "split") and `kept_in_order` what still comes in list order.
void AddJobsOption(CLI::App& command, int& jobs, const std::string& done,
                   const std::string& kept_in_order) {
    // The range is checked only for a value that is given: without --jobs the field keeps what
    // ConsoleOptions set, which need not lie between 1 and 4096.
    command
        .add_option("-j,--jobs", jobs,
                    "Files " + done + " at once (default: one per processor); " + kept_in_order +
                        " still come in list order, as with --jobs 1")
        ->check(CLI::Range(1, 4096))
        ->option_text("N");
}

void AddCommonOptions(CLI::App& command, ConsoleOptions& options) {
    // An empty or blank folder name (a script's unset variable) would mean
    // "in place" and replace the sources: it is refused.
    command.add_option("--dest", options.destination, "Folder that receives the results")
        ->check(
            [](const std::string& folder) {
                // A CLI11 check returns the error text, and an empty string lets the value pass.
                // npos covers the empty name as well as one of blanks and tabs alone; a name such
                // as "my out", with a blank inside, passes.
                return folder.find_first_not_of(" \t") == std::string::npos
                           ? std::string("an empty folder name is not allowed (leave --dest out "
                                         "to work in place)")
                           : std::string();
            },
            "DIR")
        ->option_text("DIR");
    command.add_flag("-y,--yes", options.assume_yes,
                     "Answer every question with its first choice (OK, Yes) without asking");
    // Not marked as required: all names may stand after "--", where the parser does not see them,
    // so ParseCommandLine itself checks that there is at least one.
    command
        .add_option("FILE", options.files,
                    "Fortran source files, or folders with -r (put -- before names that begin "
                    "with a dash)")
        ->type_name("");
}

// Whole trees and the machine-readable report, for both subcommands.
void AddTreeOptions(CLI::App& command, ConsoleOptions& options) {
    command.add_flag("-r,--recursive", options.recursive,
                     "Take each FILE that is a folder as the Fortran files below it (.f .for .f77 "
                     ".ftn .fpp .f90 .f95 .f03 .f08 in any letter case), in sorted order, "
                     "leaving out the outputs of earlier runs");
    command.add_flag("--follow-links", options.follow_links,
                     "With -r, follow symbolic links to folders and files");
    // Without allow_extra_args(false) a list option goes on taking words: in "--include '*.inc'
    // src" the folder src would become a second GLOB instead of a FILE.
    command
        .add_option("--include", options.include_globs,
                    "With -r, also take the files whose name matches GLOB (a GLOB with / "
                    "matches the path below the folder); repeatable")
        ->option_text("GLOB")
        ->allow_extra_args(false);
    command
        .add_option("--exclude", options.exclude_globs,
                    "With -r, leave out the files and folders that match GLOB; repeatable")
        ->option_text("GLOB")
        ->allow_extra_args(false);
    command
        .add_option("--report-json", options.report_json,
                    "Write each file's path, result, message (and, renumbering, its old and new "
                    "labels) as JSON to FILE")
        ->option_text("FILE");
}

// The options that only make sense together; CLI::ValidationError when not.
void CheckCombinations(const ConsoleOptions& options, bool renumbering) {
    // A ValidationError is also a ParseError, so the catch in ParseCommandLine reports these
    // refusals just like the parser's own errors.
    const auto refuse = [](const std::string& text) { throw CLI::ValidationError(text); };
    // A "-" at any place in the list makes the run a filter, even one written after "--"; a file
    // that is really named "-" has to be given as "./-".
    const bool filter =
        std::find(options.files.begin(), options.files.end(), "-") != options.files.end();
    if (filter) {
        if (!renumbering)
            refuse("split cannot read standard input: name the source file");
        // This refuses "- a.f" and also "- -", since standard input can be read to its end only
        // once.
        if (options.files.size() != 1)
            refuse("- (standard input) must be the only FILE");
        if (options.check || options.diff || options.recursive || !options.destination.empty())
            refuse("- (standard input) cannot be combined with --check, --diff, -r or --dest");
    } else {
        // The other direction: options that mean something only for the filter are refused rather
        // than silently ignored.
        if (!options.stdin_name.empty())
            refuse("--stdin-name needs - (standard input) as FILE");
        if (!options.log_file.empty())
            refuse("--log needs - (standard input) as FILE");
    }
    // Checked for the filter too. As -r has been refused there already, "-" together with
    // --include or --exclude ends here.
    if (!options.recursive &&
        (options.follow_links || !options.include_globs.empty() || !options.exclude_globs.empty()))
        refuse("--follow-links, --include and --exclude need -r");
}

// --fixed-line-length: the last column of a fixed-form statement, as the
// compiler's fixed line length gives it; 0 or "none" for no limit.
void AddLineLengthOption(CLI::App& command, int& length) {
    // Taken as text through a function, because the value may be a word or a number. The function
    // holds a reference to length, so the options it belongs to must stay in place until the parse
    // is over.
    command
        .add_option_function<std::string>(
            "--fixed-line-length",
            [&length](const std::string& value) {
                // Zero lies below the least length, so it has to be taken before the range check.
                // The word is compared as written: "NONE" goes on to stol and is refused.
                if (value == "none" || value == "0") {
                    length = 0;
                    return;
                }
                // The number of characters that stol has read. It stops at the first one that does
                // not fit, so "72x" gives 72 with used at 2 of 3 characters, and the comparison of
                // sizes refuses it.
                std::size_t used = 0;
                // The value that stays when stol throws, for text without a number or a number too
                // large for long. For an empty text used and size() are both 0, so only -1, being
                // below the least length, gets it refused.
                long parsed = -1;
                try {
                    parsed = std::stol(value, &used);
                } catch (const std::exception&) {
                }
                if (used != value.size() || parsed < renumber::MIN_FIXED_LINE_LENGTH ||
                    parsed > renumber::MAX_FIXED_LINE_LENGTH)
                    throw CLI::ValidationError("--fixed-line-length",
                                               "must be 0 or none (no limit), or 72 to 1000000: " +
                                                   value);
                // The range check has passed, so the number fits an int even where long is wider.
                length = static_cast<int>(parsed);
            },
            "Fixed form: the last column of a statement, as the compiler's fixed line length "
            "(72, 80, 132, ...; 0 or none: no limit); --verify compiles with it")
        ->option_text("N [72]");
}

const std::map<std::string, ColorChoice> kColorNames = {{"auto", ColorChoice::automatic},
                                                        {"always", ColorChoice::always},
                                                        {"never", ColorChoice::never}};

const std::map<std::string, BackupChoice> kBackupNames = {{"simple", BackupChoice::simple},
                                                          {"numbered", BackupChoice::numbered},
                                                          {"none", BackupChoice::none}};

// The options that make an in-place run safe: the preview and the check with
// a Fortran compiler.
void AddSafetyOptions(CLI::App& command, ConsoleOptions& options) {
    command.add_flag("--diff", options.diff,
                     "Print the changes as a unified diff on standard output and write nothing: "
                     "the sources, their folders and --dest stay as they are");
    command.add_option("--color", options.color, "Colour the diff: on a terminal, always or never")
        ->transform(CLI::CheckedTransformer(kColorNames, CLI::ignore_case))
        ->option_text("auto|always|never [auto]");
    command.add_flag("--verify", options.verify,
                     "Before a source is replaced, compile it and the renumbered file and compare "
                     "the programs; a file that differs or does not compile is not replaced");
    command
        .add_option("--compiler", options.compiler,
                    "Fortran compiler for --verify (default: $VORNEL_FC, else gfortran on PATH)")
        ->option_text("PATH");
    command
        .add_option_function<std::string>(
            "--compiler-flags",
            [&options](const std::string& text) {
                // Split while parsing, so that an unclosed quote is a usage error before any file
                // is worked on. Without the option the field stays as ConsoleOptions set it.
                options.compiler_flags = verify::split_compiler_flags(text);
                if (!options.compiler_flags)
                    throw CLI::ValidationError("--compiler-flags",
                                               "a quote is not closed: " + text);
            },
            "Flags for both compilations of --verify, split as a shell splits words (default: "
            "$VORNEL_FFLAGS)")
        ->option_text("FLAGS");
    command
        .add_option("--verify-timeout", options.verify_timeout,
                    "Time limit of each compilation for --verify, after which the compiler is "
                    "stopped")
        ->check(CLI::Range(1, 86400))
        ->option_text("SECONDS [" + std::to_string(options.verify_timeout) + "]");
}

// Shown below the help of the program and of both subcommands; kExamples follows it only in the
// help of the program. Its exit statuses are plain text and must be kept in step with the
// constants.
constexpr char kFooter[] =
    "Messages and the closing summary go to standard error.  Questions are asked when\n"
    "standard input and standard error are terminals; otherwise, or with --yes, the first\n"
    "choice is taken.  Ctrl-C stops the run after the current file; a second Ctrl-C ends\n"
    "at once.\n"
    "Exit status: 0 every file completed without error or warning; 1 a file failed, a\n"
    "warning was shown, the run was stopped or, with --check, a file would change;\n"
    "2 invalid options or a missing --dest folder.";

constexpr char kExamples[] =
    "\nExamples:\n"
    "  vornel renumber prog.f                  renumber in place; prog.old keeps the old text\n"
    "  vornel renumber --dest out a.f b.f90    renumbered copies in out/\n"
    "  vornel renumber --stdin-name prog.f -   editor filter: standard input to output\n"
    "  vornel renumber --check --diff -r src   CI check: exit 1 when a file would change\n"
    "  vornel renumber -r src --report-json results.json\n"
    "                                          a whole tree, the results as JSON\n"
    "  vornel split -r --exclude 'test*' src   one file per program unit, whole tree\n"
    "See vornel(1) for every option, the log and the report.";

} // namespace

// Gives either a command line to run, or none and the status to exit with; in the second case the
// help, version or error text has been written already.
ParseOutcome ParseCommandLine(int argc, const char* const* argv, std::ostream& out,
                              std::ostream& err) {
    CLI::App app{"Renumbers the statement labels of Fortran source files, or splits them into "
                 "one file per program unit.",
                 "vornel"};
    app.set_version_flag("--version", "Vornel Version " + std::string(kVornelVersion));
    // Exactly one subcommand: with none the parse throws. The code after it may therefore take
    // whatever is not renumber as split.
    app.require_subcommand(1);
    app.footer(std::string(kFooter) + "\n" + kExamples);

    CommandLine line;
    // The parser writes into these two through references, so they must not be moved or copied
    // from before the parse is over. Two sets keep the values of one subcommand out of the other.
    ConsoleOptions renumber_options;
    ConsoleOptions split_options;

    CLI::App* renumber = app.add_subcommand(
        "renumber", "Renumber the statement labels of each file in the order of their "
                    "definitions; in place (the source is kept as .old) or into --dest");
    // The help shows the field's value at this moment, before anything is parsed, so a default
    // changed in ConsoleOptions appears here by itself.
    renumber->add_option("--start", renumber_options.start_text, "First new label (1 to 90000)")
        ->option_text("N [" + renumber_options.start_text + "]");
    renumber
        ->add_option("--increment", renumber_options.increment_text,
                     "Step between new labels (1 to 9000)")
        ->option_text("N [" + renumber_options.increment_text + "]");
    renumber->footer(kFooter);
    AddFormOption(*renumber, renumber_options.form);
    // Stays false when the option is not given, which means comments. IsMember has turned "CODE"
    // into "code" before the function runs, so a plain comparison is enough.
    bool debug_as_code = false;
    renumber
        ->add_option_function<std::string>(
            "--debug-lines",
            [&debug_as_code](const std::string& value) { debug_as_code = value == "code"; },
            "Fixed form lines with D in column 1: treated as comments or as code")
        ->transform(CLI::IsMember({"comment", "code"}, CLI::ignore_case))
        ->option_text("comment|code [comment]");
    // Set in the same way as debug_as_code: false, the default, means that the columns are cut
    // off.
    bool keep_73_80 = false;
    renumber
        ->add_option_function<std::string>(
            "--columns-73-80",
            [&keep_73_80](const std::string& value) { keep_73_80 = value == "keep"; },
            "Fixed form columns 73-80 of statements: cut off (counted below the summary; a "
            "statement with text past column 80 refuses the file) or kept; comment lines are "
            "kept whole")
        ->transform(CLI::IsMember({"truncate", "keep"}, CLI::ignore_case))
        ->option_text("truncate|keep [truncate]");
    AddLineLengthOption(*renumber, renumber_options.fixed_line_length);
    renumber
        ->add_option("--include-path", renumber_options.include_path,
                     "Folder where included files (INCLUDE, #include) are looked for after the "
                     "source's folder, whose labels refuse the source; repeatable")
        ->option_text("DIR")
        ->allow_extra_args(false);
    // The upper bound is only what the int field can hold; the default in the help is again read
    // from the field.
    renumber
        ->add_option("--max-labels", renumber_options.max_labels,
                     "Most statement labels allowed in one file")
        ->check(CLI::Range(1, std::numeric_limits<int>::max()))
        ->option_text("N [" + std::to_string(renumber_options.max_labels) + "]");
    renumber->add_flag("--per-unit", renumber_options.per_unit,
                       "Renumber each program unit separately: every program unit, and each "
                       "procedure contained in one or declared in an interface body, numbers "
                       "its labels from --start on its own; --max-labels counts per unit");
    AddJobsOption(*renumber, renumber_options.jobs, "renumbered",
                  "messages, the log and every rename");
    AddSafetyOptions(*renumber, renumber_options);
    renumber
        ->add_option("--backup", renumber_options.backup,
                     "In place, what is kept of each source: NAME.old (a file whose NAME.old "
                     "is there already is refused), a new NAME.old.~N~ each time, or nothing "
                     "(the source replaced in one step)")
        ->transform(CLI::CheckedTransformer(kBackupNames, CLI::ignore_case))
        ->option_text("simple|numbered|none [simple]");
    renumber->add_flag("--check", renumber_options.check,
                       "Write nothing; name each file that renumbering would change and exit "
                       "with 1 if there is one (with --diff, print the changes too)");
    renumber
        ->add_option("--stdin-name", renumber_options.stdin_name,
                     "With FILE -, the name of the text on standard input: its extension "
                     "chooses the form, and messages name it")
        ->option_text("NAME");
    renumber
        ->add_option("--log", renumber_options.log_file,
                     "With FILE -, write the renumbering log to FILE (otherwise it goes to "
                     "standard error when the text is not renumbered)")
        ->option_text("FILE");
    AddTreeOptions(*renumber, renumber_options);
    AddCommonOptions(*renumber, renumber_options);

    CLI::App* split = app.add_subcommand(
        "split", "Split each file into one file per program unit, written into a folder "
                 "named after the file, beside it or in --dest");
    split->footer(kFooter);
    AddFormOption(*split, split_options.form);
    AddJobsOption(*split, split_options.jobs, "split", "messages, the logs and every file");
    AddTreeOptions(*split, split_options);
    AddCommonOptions(*split, split_options);

    // Everything after the first "--" is a file name.  The library's own "--"
    // ends a subcommand once its positionals are satisfied, so the names after
    // it are taken here.
    int option_count = 1;
    // Without "--" this runs to argc: the parser gets the whole line and no names are left to add.
    // For "vornel split a.f -- -b.f" it stops at 3, so the parser sees "vornel split a.f" and
    // "-b.f" is added as a file below.
    while (option_count < argc && std::string_view(argv[option_count]) != "--") {
        ++option_count;
    }
    try {
        app.parse(option_count, argv);
        // A reference, not a copy: the names after "--" must join those that the parser has stored
        // in the same list.
        ConsoleOptions& parsed_options = renumber->parsed() ? renumber_options : split_options;
        // Starts one past the first "--", which is itself no name. A second "--" is taken as a
        // file name like the rest.
        for (int i = option_count + 1; i < argc; ++i) {
            parsed_options.files.emplace_back(argv[i]);
        }
        if (parsed_options.files.empty()) {
            throw CLI::RequiredError("FILE");
        }
        // Must come after the names have been added: in "renumber --check -- -" the dash that
        // makes the combination wrong is not in the list earlier.
        CheckCombinations(parsed_options, renumber->parsed());
    } catch (const CLI::ParseError& error) {
        // CLI11 throws for --help and --version as well, with exit code 0, and exit() writes their
        // text to out but errors to err. Its various nonzero codes all become kExitUsage.
        const int status = app.exit(error, out, err);
        return ParseOutcome{std::nullopt, status == 0 ? kExitSuccess : kExitUsage};
    }

    if (renumber->parsed()) {
        line.command = Command::renumber;
        line.options = renumber_options;
        // The local flags record the departure from the default, while the options hold the
        // default behaviour itself, hence the negation: without --debug-lines, debug_as_comment
        // becomes true.
        line.options.debug_as_comment = !debug_as_code;
        line.options.truncate_73_80 = !keep_73_80;
    } else {
        line.command = Command::split;
        line.options = split_options;
    }
    return ParseOutcome{line, kExitSuccess};
}

} // namespace vornel::cli
