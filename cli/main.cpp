// vornel: the console front end of the renumbering and splitting runs.
#include "batch/diff_preview_host.h"
#include "batch/renumber_batch.h"
#include "batch/run_state.h"
#include "batch/split_batch.h"
#include "cli/command_line.h"
#include "cli/console_host.h"
#include "cli/diff_color.h"
#include "cli/interrupt_signal.h"
#include "renumber/renumber_source_file.h"
#include "verify/temp_folder.h"

#include <iostream>
#include <string>

int main(int argc, char** argv) {
    using namespace vornel;
    const cli::ParseOutcome parsed = cli::ParseCommandLine(argc, argv, std::cout, std::cerr);
    if (!parsed.command_line) {
        return parsed.exit_status;
    }
    const cli::CommandLine& line = *parsed.command_line;
    const bool renumbering = line.command == cli::Command::renumber;

    cli::InstallInterruptHandler();
    cli::ConsoleHost host(line.options, cli::DetectTerminal(line.options.assume_yes), std::cin,
                          std::cerr, renumbering);
    RunOutcome outcome;
    if (renumbering) {
        if (line.options.diff) {
            // The engine writes into a private folder, removed after the run.
            verify::TempFolder preview_folder("vornel-preview-");
            if (!preview_folder.ok()) {
                std::cerr << "vornel: no temporary folder for the preview could be created\n";
                return cli::kExitFailure;
            }
            DiffPreviewHost preview(
                host, {preview_folder.path(), cli::DiffColorFor(line.options.color)}, std::cout);
            outcome = RunRenumberBatch(preview);
            close_renumbering_log();
            std::cout.flush();
            if (preview.output_failed() || !std::cout) {
                std::cerr << "vornel: the diff could not be written to standard output\n";
                return cli::kExitFailure;
            }
        } else {
            outcome = RunRenumberBatch(host);
            close_renumbering_log();
        }
    } else {
        outcome = RunSplitBatch(host);
    }
    std::cerr.flush();
    return cli::ExitStatusFor(outcome, host.problem_reported());
}
