// The command line of `vornel`: which run to start and the options that the
// dialog would otherwise supply, kept as typed where the batch validates them.
#pragma once

#include "batch/front_end.h"
#include "renumber/renumber_engine.h"

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace vornel::cli {

enum class Command { renumber, split, modernize, config };

// When the preview's diff is coloured: on a terminal, always or never.
enum class ColorChoice { automatic, always, never };

struct ConsoleOptions {
    std::vector<std::string> files;
    // -r: by file, its folder below the folder of the command line it was
    // found in (SourceListing::subfolders); empty, or shorter than files,
    // for files named on their own.
    std::vector<std::string> subfolders;
    std::string start_text = "100";    // as typed; the batch reads and checks it
    std::string increment_text = "10"; // as typed; see ConsoleHost::IncrementValue
    FormOption form = FormOption::Auto;
    // --debug-lines, --columns-73-80, --fixed-line-length (0: no limit),
    // --max-labels, --include-path and --per-unit, as the renumbering engine
    // takes them (modernize takes the first three too).  Its start and
    // increment are not read: the texts above are what the batch checks.
    renumber::RenumberSettings renumbering;
    std::string destination; // as typed; empty: in place (renumber) or beside the source (split)
    bool assume_yes = false; // answer every question with its first choice
    bool assume_no = false;  // answer a file's question with Cancel: the run stops there
    bool quiet = false;      // -q: errors and warnings only
    bool verbose = false;    // -v: name each file, also when stderr is not a terminal
    bool diff = false;       // renumber: print the changes as a diff and write nothing
    ColorChoice color = ColorChoice::automatic;
    bool verify = false;  // renumber: compile and compare before a source is replaced
    std::string compiler; // --compiler; empty: VORNEL_FC, then gfortran on PATH
    // --compiler-flags, split into arguments; nullopt: VORNEL_FFLAGS, if set
    std::optional<std::vector<std::string>> compiler_flags;
    int verify_timeout = 60; // seconds per compilation
    int jobs = 0;            // files worked on at once; 0: one per online processor
    BackupChoice backup = BackupChoice::simple; // renumber --backup: what in place keeps

    // renumber: the editor filter, FILE "-" (standard input to standard output)
    std::string stdin_name; // --stdin-name: its extension chooses the form
    std::string log_file;   // --log: where a copy of the renumbering log goes
    bool check = false;     // renumber --check: name the files that would change, write nothing
    // -r: folders stand for the Fortran files below them
    bool recursive = false;
    bool follow_links = false;
    std::vector<std::string> include_globs;
    std::vector<std::string> exclude_globs;
    bool ignore_case = false; // --ignore-case: globs match either letter case
    bool no_ignore = false;   // --no-ignore: a git work tree's ignore rules do not apply
    std::string report_json;  // --report-json: the per-file results as JSON
    // The settings files (.vornel.toml): --config FILE instead of the search, --no-config none.
    std::string config_file;
    bool no_config = false;
    // modernize: which changes are made, whether --verify was turned off
    // (it is on by default where a compiler is found), and --renumber
    bool do_loops = true;
    bool keep_unused_labels = false;
    bool no_verify = false;
    bool renumber_after = false;

    bool reads_standard_input() const { return files.size() == 1 && files.front() == "-"; }
};

struct OptionSpec;

// A value checked against its entry of the option table (option_table.h).
struct OptionValue {
    std::int64_t number = 0;
    bool flag = false;
    std::vector<std::string> texts; // text, choice (lower case) and text_list
};

struct GivenOption {
    const OptionSpec* option;
    OptionValue value;
};

struct CommandLine {
    Command command = Command::renumber;
    ConsoleOptions options; // the defaults, with the options given applied
    // The options of the table given on the command line, in their order:
    // they win over a settings file.
    std::vector<GivenOption> given;
    std::string show_file; // config --show FILE
};

struct ParseOutcome {
    std::optional<CommandLine> command_line; // empty when the program is to end now
    int exit_status = 0; // when empty: 0 after --help or --version, 2 after a usage error
};

// The exit statuses of every subcommand, so that a script can tell them apart.
inline constexpr int kExitSuccess = 0;     // every file done; with --check: nothing to change
inline constexpr int kExitWouldChange = 1; // --check: a file would change
inline constexpr int kExitUsage = 2;       // invalid options, a missing --dest folder
inline constexpr int kExitFailure = 3;     // a file not processed, or the run stopped early

// Parses the arguments (argv[0] is the program name).  Help and version texts
// go to `out`, usage errors to `err`.
ParseOutcome ParseCommandLine(int argc, const char* const* argv, std::ostream& out,
                              std::ostream& err);

} // namespace vornel::cli
