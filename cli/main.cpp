// vornel: the console front end of the renumbering, splitting and modernizing runs.
#include "batch/batch_steps.h"
#include "batch/diff_preview_host.h"
#include "batch/renumber_batch.h"
#include "batch/run_state.h"
#include "batch/split_batch.h"
#include "cli/check_host.h"
#include "cli/command_line.h"
#include "cli/console_host.h"
#include "cli/diff_color.h"
#include "cli/interrupt_signal.h"
#include "cli/modernize_run.h"
#include "cli/report_host.h"
#include "cli/safe_write.h"
#include "cli/settings_file.h"
#include "cli/source_tree.h"
#include "cli/stdin_filter.h"
#include "cli/wildcard_arguments.h"
#include "platform/path_text.h"
#include "platform/program_text.h"
#include "platform/read_whole_file.h"
#include "renumber/renumber_log.h"
#include "verify/emergency_stop.h"
#include "verify/temp_folder.h"

#include <filesystem>
#include <iostream>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

using namespace vornel;

// True when `report` names one of the sources: a report never replaces one.
bool NamesASource(const std::string& report, const std::vector<std::string>& sources) {
    std::error_code error;
    if (report.empty() || !std::filesystem::exists(report, error))
        return false;
    for (const std::string& source : sources) {
        if (std::filesystem::equivalent(report, source, error))
            return true;
    }
    return false;
}

// The files of a run that share one settings file, in list order, with the
// options in force for them.
struct FileGroup {
    cli::ConsoleOptions options;
};

// A file that stands for a folder's own settings: the search starts in it.
std::string InsideFolder(const std::string& folder) {
    return platform::path_text(platform::native_path(folder) / "-");
}

// Splits `files` into runs of consecutive files with the same settings file,
// each file with its subfolder (by position in `subfolders`, where given);
// false with the reason on stderr when a settings file is in error.
bool GroupBySettings(const cli::CommandLine& line, cli::Command command,
                     const std::vector<std::string>& files, bool folders,
                     cli::SettingsFinder& finder, std::vector<FileGroup>& groups,
                     const std::vector<std::string>& subfolders = {}) {
    const cli::SettingsFile* previous = nullptr;
    for (std::size_t k = 0; k < files.size(); ++k) {
        const std::string& file = files[k];
        std::string error;
        const std::string searched =
            folders && std::filesystem::is_directory(file) ? InsideFolder(file) : file;
        const cli::SettingsFile* settings = finder.For(searched, error);
        if (settings == nullptr) {
            std::cerr << "vornel: " << error << '\n';
            return false;
        }
        if (groups.empty() || settings != previous) {
            groups.push_back(FileGroup{cli::OptionsWithSettings(line, command, *settings)});
            groups.back().options.files.clear();
            groups.back().options.subfolders.clear();
            previous = settings;
        }
        groups.back().options.files.push_back(file);
        if (k < subfolders.size())
            groups.back().options.subfolders.push_back(subfolders[k]);
    }
    return true;
}

// -r: the files below the folders, each group of arguments with the
// include and exclude globs of its settings, and into `subfolders` the
// folder of each below its root.
std::vector<std::string> ListTrees(const std::vector<FileGroup>& roots, bool& tree_problem,
                                   std::vector<std::string>& subfolders) {
    std::vector<std::string> files;
    std::set<std::string> taken;
    for (const FileGroup& root : roots) {
        const cli::ConsoleOptions& options = root.options;
        cli::TreeOptions tree{options.follow_links, options.include_globs, options.exclude_globs,
                              options.destination};
        tree.ignore_case = options.ignore_case;
        tree.honour_gitignore = !options.no_ignore;
        const cli::SourceListing listing = cli::ListSourceFiles(options.files, tree);
        for (const std::string& warning : listing.warnings)
            std::cerr << "vornel: warning: " << warning << '\n';
        for (const std::string& problem : listing.problems) {
            std::cerr << "vornel: cannot read the folder " << problem << '\n';
            tree_problem = true;
        }
        for (std::size_t k = 0; k < listing.files.size(); ++k) {
            if (taken.insert(listing.files[k]).second) {
                files.push_back(listing.files[k]);
                subfolders.push_back(listing.subfolders[k]);
            }
        }
    }
    if (files.empty())
        std::cerr << "vornel: no Fortran source files found\n";
    return files;
}

// What the groups of a run add up to.
struct RunTotals {
    RunOutcome outcome{RunEnd::completed, 0, 0};
    bool problem_reported = false;
    bool log_complete = true;
    bool output_failed = false;     // the diff could not be written
    std::size_t changed_files = 0;  // --check
    std::string log_text;           // the preview's log, for --log
    std::string destination_folder; // of the last run that came to its files: its log is there
    std::vector<cli::FileReport> reported;
};

void AddOutcome(RunTotals& totals, const RunOutcome& outcome) {
    totals.outcome.files_processed += outcome.files_processed;
    totals.outcome.errors += outcome.errors;
    totals.outcome.end = outcome.end;
}

// True when `report` names the file that standard input reads, or the file
// that --stdin-name names: the filter's log and report never replace them.
bool NamesTheInput(const std::string& report, const std::string& stdin_name) {
    std::error_code error;
    if (report.empty() || !std::filesystem::exists(report, error))
        return false;
    if (!stdin_name.empty() && std::filesystem::equivalent(report, stdin_name, error))
        return true;
#ifndef _WIN32
    struct stat input {};
    struct stat target {};
    if (::fstat(STDIN_FILENO, &input) == 0 && S_ISREG(input.st_mode) &&
        ::stat(report.c_str(), &target) == 0)
        return input.st_dev == target.st_dev && input.st_ino == target.st_ino;
#endif
    return false;
}

RunOutcome RunBatch(const RunSettings& settings, const FrontEnd& front, bool renumbering,
                    BatchSession& session) {
    return renumbering ? RunRenumberBatch(settings, front, session)
                       : RunSplitBatch(settings, front, session);
}

// One group's run, told to the console and to the sinks asked for, in this
// order: the report notes each file (only when asked for, so that a plain
// run reads no file more), the preview (which keeps the writes in a private
// folder) writes each diff, the check compares.
void RunGroup(const cli::ConsoleOptions& options, bool renumbering, bool hold_summary,
              RunTotals& totals, BatchSession& session) {
    const cli::Command command = renumbering ? cli::Command::renumber : cli::Command::split;
    cli::ConsoleHost host(options, cli::DetectTerminal(options), std::cin, std::cerr, renumbering);
    host.HoldSummary(hold_summary);
    const bool reporting = !options.report_json.empty();
    cli::ReportSink report(command, options.renumbering.per_unit);
    const RunSettings settings = cli::RunSettingsFor(options);
    RunOutcome outcome;
    if (renumbering && (options.diff || options.check)) {
        // The preview keeps the renumbered texts and its log in memory; with
        // --verify they go into a private folder, as the compiler reads files.
        const bool in_memory = !options.verify;
        std::optional<verify::TempFolder> preview_folder;
        if (!in_memory) {
            preview_folder.emplace("vornel-preview-");
            if (!preview_folder->ok()) {
                std::cerr << "vornel: no temporary folder for the preview could be created\n";
                totals.output_failed = true;
                return;
            }
        }
        // In memory, the name the outputs are given (never made).
        const std::string preview_path =
            in_memory ? std::string("<vornel-preview>") : preview_folder->path();
        std::ostream no_output(nullptr);
        const DiffPreviewSettings preview_settings{preview_path, cli::DiffColorFor(options.color),
                                                   in_memory};
        DiffPreviewSink preview(preview_settings, host, options.diff ? std::cout : no_output);
        report.NameOutputsOfPreview(preview_path, options.destination);
        cli::CheckSink check(options.quiet ? no_output : std::cerr);
        ProgressSinks progress{reporting ? &report : nullptr, &preview,
                               options.check ? &check : nullptr, &host};
        outcome = RunRenumberBatch(PreviewRunSettings(settings, preview_settings),
                                   {progress, host, host}, session);
        // The preview's log, for --log: in memory, or in the private folder,
        // read before the folder goes.
        session.renumbering_log.close();
        totals.log_text += session.log_text;
        session.log_text.clear();
        std::string log_text;
        if (preview_folder &&
            platform::read_whole_file(preview_path + "/" + renumber::LOG_FILE_NAME, log_text))
            totals.log_text += log_text;
        std::cout.flush();
        if (options.diff && (preview.output_failed() || !std::cout))
            totals.output_failed = true;
        totals.changed_files += check.changed_files().size();
    } else {
        // The log is written through a hidden temporary beside it, which a
        // signal that ends the run removes.
        const std::string& destination = options.destination;
        const std::string log_path =
            destination.empty()
                ? std::string(renumber::LOG_FILE_NAME)
                : platform::path_text(platform::native_path(destination) / renumber::LOG_FILE_NAME);
        const int log_place = renumbering ? verify::record_work_temporaries(log_path.c_str()) : -1;
        ProgressSinks progress{reporting ? &report : nullptr, &host};
        outcome = RunBatch(settings, {progress, host, host}, renumbering, session);
        // The log of a run that came as far as its files lies in its destination.
        if (outcome.end != RunEnd::invalid_options)
            totals.destination_folder = DestinationFolderOf(options.destination);
        verify::forget_work_path(log_place);
    }
    const std::vector<cli::FileReport> files = report.Files();
    totals.reported.insert(totals.reported.end(), files.begin(), files.end());
    AddOutcome(totals, outcome);
    totals.problem_reported = totals.problem_reported || host.problem_reported();
}

// --log: the whole renumbering log of the run, copied to the file named.
bool CopyLog(const cli::ConsoleOptions& options, const RunTotals& totals) {
    std::string text = totals.log_text;
    if (!options.diff && !options.check && totals.outcome.files_processed > 0)
        platform::read_whole_file(totals.destination_folder + renumber::LOG_FILE_NAME, text);
    std::string why;
    if (cli::WriteReportTarget(options.log_file, text, why))
        return true;
    std::cerr << "vornel: the log cannot be written: " << why << '\n';
    return false;
}

int ShowConfig(const cli::CommandLine& line, cli::SettingsFinder& finder) {
    std::string error;
    const cli::SettingsFile* settings = finder.For(line.show_file, error);
    if (settings == nullptr) {
        std::cerr << "vornel: " << error << '\n';
        return cli::kExitUsage;
    }
    std::cout << cli::ShowSettings(line.show_file, *settings);
    std::cout.flush();
    return std::cout ? cli::kExitSuccess : cli::kExitFailure;
}

// vornel modernize: the files of each settings file as one group of the run.
// The run's files: those named, wildcards expanded where the shell leaves
// that to the program (Windows), with -r the files below the folders among
// them and each one's folder below its root.  A pattern that matches nothing
// is said and makes the run fail; when nothing is left `nothing_named` is
// set and there is no run.  False, with the reason said, when a settings
// file is wrong or the report or the log would replace a source: a usage
// error.
bool ListRunFiles(const cli::CommandLine& line, cli::SettingsFinder& finder,
                  std::vector<std::string>& files, std::vector<std::string>& subfolders,
                  bool& tree_problem, bool& nothing_named) {
    const cli::ExpandedArguments named =
        cli::ExpandFileArguments(line.options.files, line.options.recursive);
    for (const std::string& pattern : named.unmatched) {
        std::cerr << "vornel: " << (line.options.recursive ? "no file or folder" : "no file")
                  << " matches " << pattern << '\n';
        tree_problem = true;
    }
    files = named.files;
    nothing_named = files.empty();
    if (nothing_named)
        return true;
    if (line.options.recursive) {
        std::vector<FileGroup> roots;
        if (!GroupBySettings(line, line.command, files, true, finder, roots))
            return false;
        files = ListTrees(roots, tree_problem, subfolders);
    }
    // Neither the report nor the copy of the log ever replaces a source.
    for (const auto& [option, path] :
         {std::pair<const char*, const std::string&>{"--report-json", line.options.report_json},
          {"--log", line.options.log_file}}) {
        if (NamesASource(path, files)) {
            std::cerr << "vornel: " << option << ' ' << path << " names a source file\n";
            return false;
        }
    }
    return true;
}

int Modernize(const cli::CommandLine& line, cli::SettingsFinder& finder) {
    std::vector<FileGroup> groups;
    if (line.options.reads_standard_input()) {
        const std::string named =
            line.options.stdin_name.empty() ? InsideFolder(".") : line.options.stdin_name;
        if (!GroupBySettings(line, line.command, {named}, false, finder, groups))
            return cli::kExitUsage;
        groups.front().options.files = {"-"};
        return cli::RunModernize({groups.front().options}, false, std::cin, std::cout, std::cerr);
    }
    bool tree_problem = false;
    std::vector<std::string> files;
    std::vector<std::string> subfolders; // modernize writes --dest flat
    bool nothing_named = false;
    if (!ListRunFiles(line, finder, files, subfolders, tree_problem, nothing_named))
        return cli::kExitUsage;
    if (nothing_named)
        return cli::kExitFailure;
    if (!GroupBySettings(line, line.command, files, false, finder, groups))
        return cli::kExitUsage;
    if (groups.empty()) {
        groups.push_back(FileGroup{line.options});
        groups.back().options.files.clear();
    }
    std::vector<cli::ConsoleOptions> options;
    for (FileGroup& group : groups)
        options.push_back(std::move(group.options));
    return cli::RunModernize(options, tree_problem, std::cin, std::cout, std::cerr);
}

} // namespace

int main(int argc, char** argv) {
    cli::UseUtf8ConsoleForTheRun();
    const std::vector<std::string> arguments = platform::program_arguments(argc, argv);
    std::vector<const char*> argument_texts;
    for (const std::string& argument : arguments)
        argument_texts.push_back(argument.c_str());
    const cli::ParseOutcome parsed = cli::ParseCommandLine(
        int(argument_texts.size()), argument_texts.data(), std::cout, std::cerr);
    if (!parsed.command_line) {
        return parsed.exit_status;
    }
    const cli::CommandLine& line = *parsed.command_line;
    cli::SettingsFinder finder(line.options.config_file, line.options.no_config);
    if (line.command == cli::Command::config)
        return ShowConfig(line, finder);
    const bool renumbering = line.command == cli::Command::renumber;

    cli::InstallInterruptHandler();
    if (line.command == cli::Command::modernize)
        return Modernize(line, finder);
    if (line.options.reads_standard_input()) {
        // The settings of the folder the text says it comes from.
        const std::string named =
            line.options.stdin_name.empty() ? InsideFolder(".") : line.options.stdin_name;
        std::vector<FileGroup> group;
        if (!GroupBySettings(line, line.command, {named}, false, finder, group))
            return cli::kExitUsage;
        cli::ConsoleOptions options = group.front().options;
        options.files = {"-"};
        for (const auto& [option, target] : {std::pair{"--log", options.log_file},
                                             std::pair{"--report-json", options.report_json}}) {
            if (NamesTheInput(target, options.stdin_name)) {
                std::cerr << "vornel: " << option << ' ' << target
                          << " names the file on standard input\n";
                return cli::kExitUsage;
            }
        }
        return cli::RunStdinFilter(options, std::cin, std::cout, std::cerr);
    }

    bool tree_problem = false;
    std::vector<std::string> files;
    // With a destination folder a file found below a folder keeps its
    // place in that tree there.
    std::vector<std::string> subfolders;
    bool nothing_named = false;
    if (!ListRunFiles(line, finder, files, subfolders, tree_problem, nothing_named))
        return cli::kExitUsage;
    if (nothing_named)
        return cli::kExitFailure;
    std::vector<FileGroup> groups;
    if (!GroupBySettings(line, line.command, files, false, finder, groups, subfolders))
        return cli::kExitUsage;
    if (groups.empty()) {
        groups.push_back(FileGroup{line.options});
        groups.back().options.files.clear();
    }

    // Files with different settings are run as consecutive batches, in list
    // order, with one summary at the end.
    RunTotals totals;
    BatchSession session;
    const bool several = groups.size() > 1;
    for (const FileGroup& group : groups) {
        RunGroup(group.options, renumbering, several, totals, session);
        if (totals.output_failed || totals.outcome.end != RunEnd::completed)
            break;
    }
    const cli::ConsoleOptions& options = line.options;
    if (several && !options.quiet) {
        std::cerr << "Vornel: "
                  << SummaryText(totals.outcome.files_processed, totals.outcome.errors) << '\n';
    }
    if (renumbering && !options.diff && !options.check)
        totals.log_complete = session.renumbering_log.close();
    if (options.check && !options.quiet) {
        std::cerr << "vornel: " << totals.changed_files << " of " << totals.outcome.files_processed
                  << " files would be renumbered\n";
    }
    if (totals.output_failed && options.diff)
        std::cerr << "vornel: the diff could not be written to standard output\n";

    if (!totals.log_complete) {
        // The log's last lines reach the disk only at its close: the run's
        // account is incomplete.
        std::cerr << "vornel: Open Error for Log File. (the renumbering log could not be "
                     "written whole)\n";
    }
    int status = cli::ExitStatusFor(totals.outcome, totals.problem_reported);
    // A file not processed outweighs a file that would change.
    if (status == cli::kExitSuccess &&
        (tree_problem || !totals.log_complete || totals.output_failed)) {
        status = cli::kExitFailure;
    }
    if (status == cli::kExitSuccess && totals.changed_files > 0) {
        status = cli::kExitWouldChange;
    }
    if (renumbering && !options.log_file.empty() && !CopyLog(options, totals) &&
        status != cli::kExitUsage) {
        status = cli::kExitFailure;
    }
    if (!options.report_json.empty()) {
        std::string why;
        const cli::Command command = renumbering ? cli::Command::renumber : cli::Command::split;
        if (!cli::WriteReportTarget(
                options.report_json,
                cli::ReportJson(command, totals.reported, totals.outcome, status), why)) {
            std::cerr << "vornel: the report cannot be written: " << why << '\n';
            if (status != cli::kExitUsage) {
                status = cli::kExitFailure;
            }
        }
    }
    std::cerr.flush();
    return status;
}
