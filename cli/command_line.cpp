#include "cli/command_line.h"

#include "cli/option_table.h"
#include "cli/safe_write.h"
#include "platform/version.h"
#include "renumber/source_line.h"
#include "verify/compiler_flags.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <filesystem>
#include <map>
#include <ostream>
#include <string_view>
#include <system_error>

namespace vornel::cli {

namespace {

// A usage error in the program's own words; ParseCommandLine prints it.
struct UsageError {
    std::string text;
};

constexpr std::string_view kCommandNames[] = {"renumber", "split", "modernize", "config"};

// What the library collected for the options of the table: the texts of each
// option in the order typed, a flag's count as so many empty texts.
using TypedTexts = std::map<std::string_view, std::vector<std::string>>;
constexpr char kFlagOn[] = "on";
constexpr char kFlagOff[] = "off";

std::string HelpValue(const OptionSpec& option, unsigned bit) {
    if (option.kind == ValueKind::flag)
        return "";
    std::string value(option.kind == ValueKind::choice ? option.choices : option.value_name);
    if (option.per_project && option.kind != ValueKind::text_list &&
        option.kind != ValueKind::text) {
        std::string shown(ShownDefault(option, bit));
        shown.erase(std::remove(shown.begin(), shown.end(), '"'), shown.end());
        value += " [" + shown + "]";
    }
    return value;
}

// The options of the table that belong to `bit`, each into its list of texts.
void AddTableOptions(CLI::App& command, unsigned bit, TypedTexts& typed) {
    for (const OptionSpec& option : OptionTable()) {
        if ((option.commands & bit) == 0)
            continue;
        std::string names = "--" + std::string(option.name);
        if (!option.short_name.empty())
            names = std::string(option.short_name) + "," + names;
        std::vector<std::string>& texts = typed[option.name];
        const std::string help(bit == kForModernize && !option.modernize_help.empty()
                                   ? option.modernize_help
                                   : option.help);
        if (option.kind == ValueKind::flag) {
            command.add_flag_callback(
                names, [&texts] { texts.emplace_back(kFlagOn); }, help);
            // A flag a settings file may set can be turned off here.
            if (option.per_project)
                command.add_flag_callback(
                    "--no-" + std::string(option.name), [&texts] { texts.emplace_back(kFlagOff); },
                    "Turn --" + std::string(option.name) + " off (over a settings file)");
            continue;
        }
        command.add_option(names, texts, help)
            ->option_text(HelpValue(option, bit))
            ->allow_extra_args(false)
            ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    }
}

// Checks the texts typed for the table's options; the given ones are noted in
// `line` and applied to its options.
void TakeTableOptions(const TypedTexts& typed, unsigned bit, CommandLine& line) {
    for (const OptionSpec& option : OptionTable()) {
        if ((option.commands & bit) == 0)
            continue;
        const auto found = typed.find(option.name);
        if (found == typed.end() || found->second.empty())
            continue;
        GivenOption given{&option, {}};
        for (const std::string& text : found->second) {
            OptionValue value;
            if (option.kind == ValueKind::flag) {
                if (given.value.flag != (text == kFlagOn) && &text != &found->second.front())
                    throw UsageError{"--" + std::string(option.name) + " and --no-" +
                                     std::string(option.name) + " cannot be combined"};
                given.value.flag = text == kFlagOn;
                continue;
            }
            const std::string why = ParseOptionText(option, text, value);
            if (!why.empty())
                throw UsageError{"--" + std::string(option.name) + ": " + why};
            if (option.kind == ValueKind::text_list)
                given.value.texts.push_back(value.texts.front());
            else
                given.value = value; // the last one counts
        }
        option.apply(line.options, given.value);
        line.given.push_back(std::move(given));
    }
}

void AddCommonOptions(CLI::App& command, ConsoleOptions& options, Command subcommand) {
    command
        .add_option("--dest", options.destination,
                    "Folder that receives the results (with -r, each file at its place in "
                    "the tree)")
        ->option_text("DIR");
    command.add_flag("-y,--yes", options.assume_yes,
                     "Answer every question with its first choice (OK: go on with the next file)");
    command.add_flag("--no", options.assume_no,
                     "Answer every question about a file with Cancel: the run stops at the first "
                     "file that is refused or fails");
    command.add_flag("-q,--quiet", options.quiet,
                     "Show errors and warnings only: no progress, no summary, no list of the "
                     "files that would change");
    command.add_flag("-v,--verbose", options.verbose,
                     "Name each file as it is worked on, also when standard error is not a "
                     "terminal");
    command
        .add_option("--config", options.config_file,
                    "Take the settings from FILE instead of the .vornel.toml files found "
                    "upward from each source's folder")
        ->option_text("FILE");
    command.add_flag("--no-config", options.no_config, "Read no settings file");
    // split writes a log per source into its unit folder: --log is refused
    // there with that reason, and not listed.
    const bool modernizing = subcommand == Command::modernize;
    command
        .add_option("--log", options.log_file,
                    modernizing ? "Also write the whole modernizing log to FILE (with FILE -, "
                                  "to standard error)"
                                : "Also write the whole renumbering log to FILE (with FILE -, the "
                                  "log otherwise goes to standard error when the text is not "
                                  "renumbered)")
        ->check(ReportTargetProblem, "FILE")
        ->option_text("FILE")
        ->group(subcommand == Command::split ? "" : "Options");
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
    command.add_flag("--ignore-case", options.ignore_case,
                     "With -r, let --include and --exclude match letters in either case (they "
                     "do so anyway where the file system does)");
    command.add_flag("--no-ignore", options.no_ignore,
                     "With -r, take the files that a git work tree's .gitignore files leave out");
    command
        .add_option("--report-json", options.report_json,
                    "Write each file's path, result, message (and, renumbering, its old and new "
                    "labels) as JSON to FILE")
        ->check(ReportTargetProblem, "FILE")
        ->option_text("FILE");
}

// The options that only make sense together.
void CheckCombinations(const CommandLine& line, bool dest_given) {
    const ConsoleOptions& options = line.options;
    const bool renumbering = line.command != Command::split; // modernize as renumber
    const auto refuse = [](const std::string& text) { throw UsageError{text}; };
    // An empty or blank folder name (a script's unset variable) would mean
    // "in place" and replace the sources: it is refused.
    if (dest_given && options.destination.find_first_not_of(" \t") == std::string::npos)
        refuse("--dest: an empty folder name is not allowed (leave --dest out to work in place)");
    if (std::error_code error; dest_given && std::filesystem::exists(options.destination, error) &&
                               !std::filesystem::is_directory(options.destination, error))
        refuse("--dest: " + options.destination + ": is not a folder");
    if (options.assume_yes && options.assume_no)
        refuse("--yes and --no cannot be combined");
    if (options.quiet && options.verbose)
        refuse("-q and -v cannot be combined");
    if (!options.config_file.empty() && options.no_config)
        refuse("--config and --no-config cannot be combined");
    if (!renumbering && !options.log_file.empty())
        refuse("--log is not offered for split: each source's split log is written into its "
               "unit folder");
    const bool filter =
        std::find(options.files.begin(), options.files.end(), "-") != options.files.end();
    if (filter) {
        if (!renumbering)
            refuse("split cannot read standard input: name the source file");
        if (options.files.size() != 1)
            refuse("- (standard input) must be the only FILE");
        if (options.check || options.diff || options.recursive || !options.destination.empty())
            refuse("- (standard input) cannot be combined with --check, --diff, -r or --dest");
    } else if (!options.stdin_name.empty()) {
        refuse("--stdin-name needs - (standard input) as FILE");
    }
    if (line.command == Command::modernize && !options.renumber_after &&
        std::any_of(line.given.begin(), line.given.end(), [](const GivenOption& given) {
            return given.option->name == "start" || given.option->name == "increment" ||
                   (given.option->name == "per-unit" && given.value.flag);
        }))
        refuse("--start, --increment and --per-unit need --renumber");
    if (!options.recursive &&
        (options.follow_links || !options.include_globs.empty() || !options.exclude_globs.empty()))
        refuse("--follow-links, --include and --exclude need -r");
    if (!options.recursive && (options.ignore_case || options.no_ignore))
        refuse("--ignore-case and --no-ignore need -r");
}

// The options that make an in-place run safe: the preview and the check with
// a Fortran compiler.
void AddSafetyOptions(CLI::App& command, ConsoleOptions& options, std::string_view work) {
    command.add_flag("--diff", options.diff,
                     "Print the changes as a unified diff on standard output and write nothing: "
                     "the sources, their folders and --dest stay as they are");
    command.add_flag("--check", options.check,
                     "Write nothing; name each file that " + std::string(work) +
                         " would change and exit with 1 if there is one (with --diff, print "
                         "the changes too)");
    command
        .add_option("--stdin-name", options.stdin_name,
                    "With FILE -, the name of the text on standard input: its extension "
                    "chooses the form, its folder the settings file, and messages name it")
        ->option_text("NAME");
}

// The name of the option that CLI11 found without its value: the last option
// of the arguments that takes one and is followed by nothing or an option.
std::string OptionMissingItsValue(int argc, const char* const* argv, const CLI::App& command) {
    std::string missing;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument.size() < 2 || argument.front() != '-' ||
            argument.find('=') != std::string_view::npos)
            continue;
        const CLI::Option* option = nullptr;
        try {
            option = command.get_option(std::string(argument));
        } catch (const CLI::Error&) {
            continue;
        }
        const bool takes_value = option->get_type_size() > 0;
        const bool followed_by_value =
            i + 1 < argc && (argv[i + 1][0] != '-' || std::string_view(argv[i + 1]) == "-");
        if (takes_value && !followed_by_value)
            missing = argument;
    }
    return missing;
}

// The library's own errors, said in the program's words.
std::string UsageText(const CLI::ParseError& error, int argc, const char* const* argv,
                      const CLI::App* command) {
    if (dynamic_cast<const CLI::ArgumentMismatch*>(&error) != nullptr && command != nullptr) {
        const std::string option = OptionMissingItsValue(argc, argv, *command);
        return (option.empty() ? std::string("an option") : option) + " needs a value";
    }
    if (command == nullptr && argc > 1)
        return "unknown option '" + std::string(argv[1]) + "' (see vornel --help)";
    if (dynamic_cast<const CLI::RequiredError*>(&error) != nullptr)
        return command == nullptr ? "name a command: renumber, split, modernize or config"
                                  : "no FILE given";
    if (dynamic_cast<const CLI::ExtrasError*>(&error) != nullptr)
        return "unexpected arguments (see vornel --help)";
    return error.what();
}

constexpr char kFooter[] =
    "Messages and the closing summary go to standard error.  Questions are asked only\n"
    "when standard input and standard error are terminals and the run writes (not with\n"
    "--check or --diff); otherwise, or with --yes, the first choice is taken, and with\n"
    "--no a file's question is answered Cancel.  Ctrl-C stops the run after the current\n"
    "file; a second Ctrl-C ends at once.\n"
    "Settings: the nearest .vornel.toml upward from each source's folder (see vornel(1));\n"
    "options given here win over it.\n"
    "Exit status: 0 every file done (with --check: nothing to change); 1 with --check,\n"
    "a file would change; 2 a usage error (an option, a settings file, a missing --dest\n"
    "folder); 3 a file could not be processed (refused, failed, not replaced) or the run\n"
    "was cancelled or interrupted.";

constexpr char kExamples[] =
    "\nExamples:\n"
    "  vornel renumber prog.f                  renumber in place; prog.old keeps the old text\n"
    "  vornel renumber --dest out a.f b.f90    renumbered copies in out/\n"
    "  vornel renumber --stdin-name prog.f -   editor filter: standard input to output\n"
    "  vornel renumber --check --diff -r src   CI check: exit 1 when a file would change\n"
    "  vornel renumber -r src --report-json results.json\n"
    "                                          a whole tree, the results as JSON\n"
    "  vornel split -r --exclude 'test*' src   one file per program unit, whole tree\n"
    "  vornel modernize --diff prog.f          labelled DO loops as DO ... END DO, as a diff\n"
    "  vornel config --show src/prog.f         the settings in force for a file\n"
    "See vornel(1) for every option, the settings file, the log and the report.";

// The first argument that is not an option, when it names no subcommand.
std::string UnknownCommand(int argc, const char* const* argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (!argument.empty() && argument.front() == '-')
            continue;
        for (const std::string_view name : kCommandNames) {
            if (argument == name)
                return {};
        }
        return std::string(argument);
    }
    return {};
}

} // namespace

ParseOutcome ParseCommandLine(int argc, const char* const* argv, std::ostream& out,
                              std::ostream& err) {
    const auto usage_error = [&err](const std::string& text) {
        err << "vornel: " << text << '\n';
        return ParseOutcome{std::nullopt, kExitUsage};
    };
    if (const std::string unknown = UnknownCommand(argc, argv); !unknown.empty())
        return usage_error("unknown command '" + unknown +
                           "': use renumber, split, modernize or config (see vornel --help)");

    CLI::App app{"Renumbers the statement labels of Fortran source files, splits them into "
                 "one file per program unit, or turns their labelled DO loops into DO ... END DO.",
                 "vornel"};
    app.set_version_flag("--version", "Vornel Version " + std::string(kVornelVersion));
    app.require_subcommand(1);
    app.footer(std::string(kFooter) + "\n" + kExamples);

    CommandLine line;
    ConsoleOptions renumber_options;
    ConsoleOptions split_options;
    ConsoleOptions config_options;
    TypedTexts renumber_typed;
    TypedTexts split_typed;

    CLI::App* renumber = app.add_subcommand(
        "renumber", "Renumber the statement labels of each file in the order of their "
                    "definitions; in place (the source is kept as .old) or into --dest");
    renumber->footer(kFooter);
    renumber->allow_extras();
    AddTableOptions(*renumber, kForRenumber, renumber_typed);
    AddSafetyOptions(*renumber, renumber_options, "renumbering");
    AddTreeOptions(*renumber, renumber_options);
    AddCommonOptions(*renumber, renumber_options, Command::renumber);

    CLI::App* split = app.add_subcommand(
        "split", "Split each file into one file per program unit, written into a folder "
                 "named after the file, beside it or in --dest");
    split->footer(kFooter);
    split->allow_extras();
    AddTableOptions(*split, kForSplit, split_typed);
    AddTreeOptions(*split, split_options);
    AddCommonOptions(*split, split_options, Command::split);

    ConsoleOptions modernize_options = ModernizeDefaults();
    TypedTexts modernize_typed;
    CLI::App* modernize = app.add_subcommand(
        "modernize", "Turn labelled DO loops into DO ... END DO and remove the labels nothing "
                     "names, each result compiled and compared with its source where a "
                     "compiler is found; in place (the source is kept as .old) or into --dest");
    modernize->footer(kFooter);
    modernize->allow_extras();
    AddTableOptions(*modernize, kForModernize, modernize_typed);
    AddSafetyOptions(*modernize, modernize_options, "modernizing");
    AddTreeOptions(*modernize, modernize_options);
    AddCommonOptions(*modernize, modernize_options, Command::modernize);

    CLI::App* config = app.add_subcommand(
        "config", "Print the settings in force for FILE and where each comes from");
    config->allow_extras();
    bool show = false;
    config->add_flag("--show", show, "Print the settings in force for FILE (required)");
    config->add_option("--config", config_options.config_file, "Take the settings from FILE")
        ->option_text("FILE");
    config->add_flag("--no-config", config_options.no_config, "Read no settings file");
    config->add_option("FILE", config_options.files, "A source file (it need not exist)")
        ->type_name("");

    // Everything after the first "--" is a file name.  The library's own "--"
    // ends a subcommand once its positionals are satisfied, so the names after
    // it are taken here.
    int option_count = 1;
    while (option_count < argc && std::string_view(argv[option_count]) != "--") {
        ++option_count;
    }
    CLI::App* parsed = nullptr;
    try {
        try {
            app.parse(option_count, argv);
        } catch (const CLI::Success&) {
            throw;
        } catch (const CLI::ParseError& error) {
            for (CLI::App* command : {renumber, split, modernize, config}) {
                if (command->parsed())
                    parsed = command;
            }
            throw UsageError{UsageText(error, option_count, argv, parsed)};
        }
        parsed = renumber->parsed()    ? renumber
                 : split->parsed()     ? split
                 : modernize->parsed() ? modernize
                                       : config;
        if (!parsed->remaining().empty()) {
            const std::string first = parsed->remaining().front();
            throw UsageError{(first.size() > 1 && first.front() == '-' ? "unknown option '"
                                                                       : "unexpected argument '") +
                             first + "' (see vornel " + parsed->get_name() + " --help)"};
        }
        if (parsed == config) {
            line.command = Command::config;
            line.options = config_options;
            for (int i = option_count + 1; i < argc; ++i)
                line.options.files.emplace_back(argv[i]);
            if (!show || line.options.files.size() != 1)
                throw UsageError{"config needs --show and one FILE: vornel config --show FILE"};
            if (!line.options.config_file.empty() && line.options.no_config)
                throw UsageError{"--config and --no-config cannot be combined"};
            line.show_file = line.options.files.front();
            return ParseOutcome{line, kExitSuccess};
        }
        line.command = parsed == renumber    ? Command::renumber
                       : parsed == modernize ? Command::modernize
                                             : Command::split;
        line.options = parsed == renumber    ? renumber_options
                       : parsed == modernize ? modernize_options
                                             : split_options;
        for (int i = option_count + 1; i < argc; ++i)
            line.options.files.emplace_back(argv[i]);
        if (line.options.files.empty())
            throw UsageError{"no FILE given (see vornel " + parsed->get_name() + " --help)"};
        TakeTableOptions(parsed == renumber    ? renumber_typed
                         : parsed == modernize ? modernize_typed
                                               : split_typed,
                         CommandBit(line.command), line);
        CheckCombinations(line, parsed->get_option("--dest")->count() > 0);
    } catch (const CLI::Success& success) {
        app.exit(success, out, err);
        return ParseOutcome{std::nullopt, kExitSuccess};
    } catch (const UsageError& error) {
        return usage_error(error.text);
    }
    return ParseOutcome{line, kExitSuccess};
}

} // namespace vornel::cli
