#include "cli/stdin_filter.h"

#include "batch/renumber_batch.h"
#include "batch/run_state.h"
#include "cli/console_host.h"
#include "cli/report_host.h"
#include "cli/safe_write.h"
#include "fortran/source_encoding.h"
#include "platform/path_text.h"
#include "platform/platform_path.h"
#include "platform/read_whole_file.h"
#include "renumber/renumber_log.h"
#include "verify/temp_folder.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <ostream>
#include <sstream>
#include <system_error>

namespace vornel::cli {

namespace {

// The search resumes after the inserted text, so a replacement that contains the pattern is not
// matched again.
void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
    // An empty pattern matches at every position, and the loop would never end.
    if (from.empty())
        return;
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

bool WriteNewFile(const std::string& path, const std::string& text) {
    std::ofstream file(platform::native_path(path), std::ios::binary | std::ios::trunc);
    file.write(text.data(), static_cast<std::streamsize>(text.size()));
    file.close();
    return static_cast<bool>(file);
}

} // namespace

std::string FilterFileName(const std::string& stdin_name) {
    const std::string name = platform::path_text(platform::native_path(stdin_name).filename());
    if (name.empty() || name == "." || name == "..")
        return "stdin";
    // The renumbered copy and the log share the output folder.
    if (name == renumber::LOG_FILE_NAME)
        return "stdin.log";
    return name;
}

namespace {

// The filter's end: the renumbered text on standard output when the run
// succeeded, else the messages and (without --log) the log on standard error.
int EndFilter(int status, const std::string& renumbered, const std::string& messages,
              const std::string& log_text, const ConsoleOptions& options, std::ostream& out,
              std::ostream& err) {
    if (status == kExitSuccess) {
        out.write(renumbered.data(), static_cast<std::streamsize>(renumbered.size()));
        out.flush();
        if (out)
            return kExitSuccess;
        err << "vornel: standard output cannot be written\n";
        return kExitFailure;
    }
    err << messages;
    if (options.log_file.empty())
        err << log_text;
    err.flush();
    return status;
}

// --log and --report-json of the filter; false, with the reason among the
// messages, when one cannot be written.
bool WriteFilterTargets(const ConsoleOptions& options, const std::string& log_text,
                        const std::vector<FileReport>& reported, const RunOutcome& outcome,
                        int status, std::ostream& messages) {
    bool written = true;
    if (!options.log_file.empty()) {
        std::string why;
        if (!WriteReportTarget(options.log_file, log_text, why)) {
            messages << "vornel: the log cannot be written: " << why << '\n';
            written = false;
        }
    }
    if (!options.report_json.empty()) {
        std::string why;
        if (!WriteReportTarget(
                options.report_json,
                ReportJson(Command::renumber, reported, outcome, written ? status : kExitFailure),
                why)) {
            messages << "vornel: the report cannot be written: " << why << '\n';
            written = false;
        }
    }
    return written;
}

// With --verify the compiler reads the source and the renumbered text from
// files: the text is put into a private temporary folder, under the file
// name of --stdin-name so that the form follows its extension, and renumbered
// there by the run over files.
int FilterThroughFiles(const ConsoleOptions& options, const std::string& text, std::ostream& out,
                       std::ostream& err) {
    verify::TempFolder work("vornel-stdin-");
    std::error_code error;
    const std::string output_folder = work.path() + "/out";
    if (!work.ok() || !std::filesystem::create_directory(output_folder, error)) {
        err << "vornel: no temporary folder could be created\n";
        return kExitFailure;
    }
    const std::string source = work.path() + "/" + FilterFileName(options.stdin_name);
    if (!WriteNewFile(source, text)) {
        err << "vornel: the temporary copy of standard input cannot be written\n";
        return kExitFailure;
    }

    ConsoleOptions run_options = options;
    run_options.files = {source};
    run_options.destination = output_folder;
    // Included files are looked for where the text's own name puts it (the
    // current folder without one), not beside the temporary copy.
    std::string own_folder = std::filesystem::path(options.stdin_name).parent_path().string();
    run_options.renumbering.include_folders.insert(run_options.renumbering.include_folders.begin(),
                                                   own_folder.empty() ? std::string(".")
                                                                      : own_folder);
    std::ostringstream messages;
    std::istringstream no_answers;
    int status = kExitFailure;
    RunOutcome outcome;
    std::vector<FileReport> reported;
    {
        ConsoleHost console(run_options, ConsoleTerminal{}, no_answers, messages, false);
        console.ShowPathAs(source, options.stdin_name.empty() ? "-" : options.stdin_name);
        ReportSink report(Command::renumber, options.renumbering.per_unit);
        ProgressSinks progress{options.report_json.empty() ? nullptr : &report, &console};
        BatchSession session;
        outcome =
            RunRenumberBatch(RunSettingsFor(run_options), {progress, console, console}, session);
        const bool log_complete = session.renumbering_log.close();
        status = ExitStatusFor(outcome, console.problem_reported());
        if (!log_complete) {
            messages << "vornel: the renumbering log could not be written whole\n";
            status = kExitFailure;
        }
        reported = report.Files();
    }

    // The name the user knows the text by stands where the temporary path
    // would, in the compiler's lines too.
    const std::string shown_name = options.stdin_name.empty() ? "-" : options.stdin_name;
    std::string log_text;
    platform::read_whole_file(output_folder + "/" + renumber::LOG_FILE_NAME, log_text);
    ReplaceAll(log_text, source, shown_name);
    std::string renumbered;
    if (status == kExitSuccess &&
        !platform::read_whole_file(output_folder + "/" + FilterFileName(options.stdin_name),
                                   renumbered)) {
        messages << "vornel: the renumbered text cannot be read back\n";
        status = kExitFailure;
    }
    for (FileReport& file : reported) {
        file.path = shown_name;
        for (Diagnostic& diagnostic : file.diagnostics)
            diagnostic.file = shown_name;
    }
    if (!WriteFilterTargets(options, log_text, reported, outcome, status, messages))
        status = kExitFailure;
    return EndFilter(status, renumbered, messages.str(), log_text, options, out, err);
}

} // namespace

int RunStdinFilter(const ConsoleOptions& options, std::istream& in, std::ostream& out,
                   std::ostream& err) {
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) {
        err << "vornel: standard input cannot be read\n";
        return kExitFailure;
    }
    if (fortran::detect_source_encoding(text) == fortran::SourceEncoding::not_single_byte) {
        err << "vornel: standard input is not single-byte text (UTF-16, UTF-32 or binary); "
               "nothing renumbered\n";
        return kExitFailure;
    }
    if (options.verify)
        return FilterThroughFiles(options, text, out, err);

    // The text is renumbered in memory under the name the user knows it by;
    // its included files are looked for where that name puts it (the
    // current folder without one).
    const std::string shown_name = options.stdin_name.empty() ? "-" : options.stdin_name;
    const std::string file_name = FilterFileName(options.stdin_name);
    std::string folder = std::filesystem::path(options.stdin_name).parent_path().string();
    if (folder.empty())
        folder = ".";
    if (!platform::ends_with_separator(folder))
        folder += '/';
    std::ostringstream messages;
    std::istringstream no_answers;
    TextRunOutcome ran;
    int status = kExitFailure;
    std::vector<FileReport> reported;
    {
        ConsoleHost console(options, ConsoleTerminal{}, no_answers, messages, false);
        ReportSink report(Command::renumber, options.renumbering.per_unit);
        ProgressSinks progress{options.report_json.empty() ? nullptr : &report, &console};
        ran = RunRenumberText(RunSettingsFor(options), {progress, console, console},
                              {shown_name, file_name, folder, text});
        status = ExitStatusFor(ran.outcome, console.problem_reported());
        reported = report.Files();
    }
    if (!WriteFilterTargets(options, ran.log, reported, ran.outcome, status, messages))
        status = kExitFailure;
    return EndFilter(status, ran.renumbered, messages.str(), ran.log, options, out, err);
}

} // namespace vornel::cli
