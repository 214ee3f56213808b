// vornel: the console front end of the renumbering, splitting and modernizing runs.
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
#include "cli/source_tree.h"
#include "cli/stdin_filter.h"
#include "platform/program_text.h"
#include "renumber/renumber_source_file.h"
#include "verify/temp_folder.h"

#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>
#include <vector>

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

// Runs the batch over `host`.  A renumbering run closes its log afterwards:
// `log_complete` tells whether its last lines reached the disk.
RunOutcome RunBatch(BatchHost& host, bool renumbering, bool& log_complete) {
    log_complete = true;
    if (!renumbering)
        return RunSplitBatch(host);
    const RunOutcome outcome = RunRenumberBatch(host);
    log_complete = close_renumbering_log();
    return outcome;
}

} // namespace

int main(int argc, char** argv) {
    platform::use_utf8_console();
    const std::vector<std::string> arguments = platform::program_arguments(argc, argv);
    std::vector<const char*> argument_texts;
    for (const std::string& argument : arguments)
        argument_texts.push_back(argument.c_str());
    const cli::ParseOutcome parsed = cli::ParseCommandLine(
        int(argument_texts.size()), argument_texts.data(), std::cout, std::cerr);
    if (!parsed.command_line) {
        return parsed.exit_status;
    }
    cli::ConsoleOptions options = parsed.command_line->options;
    if (parsed.command_line->command == cli::Command::modernize) {
        cli::InstallInterruptHandler();
        return cli::RunModernize(options, std::cin, std::cout, std::cerr);
    }
    const bool renumbering = parsed.command_line->command == cli::Command::renumber;

    cli::InstallInterruptHandler();
    if (options.reads_standard_input()) {
        return cli::RunStdinFilter(options, std::cin, std::cout, std::cerr);
    }

    bool tree_problem = false;
    if (options.recursive) {
        const cli::SourceListing listing = cli::ListSourceFiles(
            options.files, cli::TreeOptions{options.follow_links, options.include_globs,
                                            options.exclude_globs, options.destination});
        for (const std::string& problem : listing.problems) {
            std::cerr << "vornel: cannot read the folder " << problem << '\n';
            tree_problem = true;
        }
        if (listing.files.empty()) {
            std::cerr << "vornel: no Fortran source files found\n";
        }
        options.files = listing.files;
    }
    if (NamesASource(options.report_json, options.files)) {
        std::cerr << "vornel: --report-json " << options.report_json << " names a source file\n";
        return cli::kExitUsage;
    }

    const cli::Command command = renumbering ? cli::Command::renumber : cli::Command::split;
    cli::ConsoleHost host(options, cli::DetectTerminal(options.assume_yes), std::cin, std::cerr,
                          renumbering);
    // Each layer of hosts changes a few operations of the one beneath it: the
    // preview keeps the writes in a private folder, the report notes each
    // file (only when asked for, so that a plain run reads no file more), the
    // check compares.
    const bool reporting = !options.report_json.empty();
    std::vector<cli::FileReport> reported;
    bool would_change = false;
    bool log_complete = true;
    RunOutcome outcome;
    if (renumbering && (options.diff || options.check)) {
        // The engine writes into a private folder, removed after the run.
        verify::TempFolder preview_folder("vornel-preview-");
        if (!preview_folder.ok()) {
            std::cerr << "vornel: no temporary folder for the preview could be created\n";
            return cli::kExitFailure;
        }
        std::ostream no_diff(nullptr);
        DiffPreviewHost preview(host, {preview_folder.path(), cli::DiffColorFor(options.color)},
                                options.diff ? std::cout : no_diff);
        cli::ReportHost report(preview, command, options.per_unit);
        BatchHost& noted = reporting ? static_cast<BatchHost&>(report) : preview;
        cli::CheckHost check(noted, std::cerr);
        // The preview's log lies in the private folder: nobody reads it.
        outcome = RunBatch(options.check ? static_cast<BatchHost&>(check) : noted, renumbering,
                           log_complete);
        log_complete = true;
        std::cout.flush();
        if (options.diff && (preview.output_failed() || !std::cout)) {
            std::cerr << "vornel: the diff could not be written to standard output\n";
            return cli::kExitFailure;
        }
        would_change = options.check && !check.changed_files().empty();
        if (options.check) {
            std::cerr << "vornel: " << check.changed_files().size() << " of "
                      << outcome.files_processed << " files would be renumbered\n";
        }
        reported = report.Files();
    } else {
        cli::ReportHost report(host, command, options.per_unit);
        outcome =
            RunBatch(reporting ? static_cast<BatchHost&>(report) : host, renumbering, log_complete);
        reported = report.Files();
    }

    if (!log_complete) {
        // The log's last lines reach the disk only at its close: the run's
        // account is incomplete.
        std::cerr << "vornel: Open Error for Log File. (the renumbering log could not be "
                     "written whole)\n";
    }
    int status = cli::ExitStatusFor(outcome, host.problem_reported());
    if (status == cli::kExitSuccess && (would_change || tree_problem || !log_complete)) {
        status = cli::kExitFailure;
    }
    if (!options.report_json.empty()) {
        std::string why;
        if (!cli::WriteFileReplacing(options.report_json,
                                     cli::ReportJson(command, reported, outcome, status), why)) {
            std::cerr << "vornel: the report cannot be written: " << why << '\n';
            if (status == cli::kExitSuccess) {
                status = cli::kExitFailure;
            }
        }
    }
    std::cerr.flush();
    return status;
}
