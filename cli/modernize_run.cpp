/*
 * Modernizes Fortran sources for the console, either as batches over named files or as a filter
 * from standard input to standard output. RunModernize sends a lone group that reads standard
 * input to the filter and otherwise runs each group as one batch, after settling whether a
 * compiler verifies the results. During a batch ConsoleObserver takes each file's result, writes
 * diagnostics and diffs at once, and gathers the log, the report notes and the count of files that
 * would change. These are used after the batches have ended, when the exit status, log and report
 * are made.
 */
#include "cli/modernize_run.h"

#include "batch/batch_steps.h"
#include "batch/diff_preview.h"
#include "cli/console_host.h"
#include "cli/diff_color.h"
#include "cli/json_text.h"
#include "cli/report_host.h"
#include "cli/safe_write.h"
#include "cli/source_tree.h"
#include "cli/stdin_filter.h"
#include "platform/path_text.h"
#include "platform/platform_path.h"
#include "platform/read_whole_file.h"
#include "platform/version.h"
#include "verify/find_compiler.h"
#include "verify/temp_folder.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <system_error>

namespace vornel::cli {

namespace {

// Each file's loops left as "PATH:LINE:COLUMN: ..." on the diagnostic
// stream, the preview's diff, the check's names, and the notes of the report.
class ConsoleObserver : public ModernizeObserver {
public:
    // The options and both streams are held by reference, so they must outlive the observer. A
    // `shown_path` that is not empty replaces the file's own path in diagnostics, diffs and check
    // lines; the filter needs this because its file may lie in a private folder the user never
    // named.
    ConsoleObserver(const ConsoleOptions& options, std::ostream& out, std::ostream& err,
                    std::string shown_path = {})
        : options_(options), out_(out), err_(err), shown_path_(std::move(shown_path)) {}

    // Each sink below looks at its own option, so one file can reach several of them. The
    // diagnostics are written whatever the outcome, the diff and the check need a result worth
    // showing, and the log and the report take failed files too.
    void FileModernized(const ModernizedFile& file, std::string_view source_text) override {
        const std::string& path = shown_path_.empty() ? file.path : shown_path_;
        for (const modernize::Diagnostic& diagnostic : file.result.diagnostics) {
            if (diagnostic.line <= 0) {
                continue; // about the whole file: its message says it
            }
            err_ << path << ':' << diagnostic.line << ':' << diagnostic.column << ": "
                 << diagnostic.message << '\n';
        }
        // A result that did not replace its file still counts for the diff and the check, but not
        // for the kept result below, which takes completed files alone.
        const bool worked = file.outcome == ModernizedOutcome::completed ||
                            file.outcome == ModernizedOutcome::not_replaced;
        if (options_.diff && worked && file.result.changed) {
            WriteUnifiedDiff(out_, source_text, file.result.text, path,
                             DiffColorFor(options_.color));
        }
        if (options_.check && worked && file.result.changed) {
            if (!options_.quiet)
                err_ << "would modernize " << path << '\n';
            // Counted even when quiet, because the exit status depends on it and not just the
            // message.
            ++would_change_;
        }
        // `source_text` is only a view, so an unchanged source is copied into a string of its own
        // that can outlast this call.
        if (result_ != nullptr && file.outcome == ModernizedOutcome::completed)
            *result_ = file.result.changed ? file.result.text : std::string(source_text);
        if (!options_.log_file.empty())
            log_text_ += ModernizeLogSection(file);
        // The notes of all files stay in memory until the report is written at the end of the run,
        // so the modernized text is left out of each. A field the report comes to need must be
        // copied here as well, or it would be reported with its default value.
        if (!options_.report_json.empty()) {
            // The report needs all but the text.
            ModernizedFile noted;
            noted.path = file.path;
            noted.outcome = file.outcome;
            noted.message = file.message;
            noted.verification = file.verification;
            noted.result.status = file.result.status;
            noted.result.changed = file.result.changed;
            noted.result.counts = file.result.counts;
            noted.result.loops_left = file.result.loops_left;
            files_.push_back(std::move(noted));
        }
    }

    // Keeps the text of a file completed (its modernized text, or its source
    // when nothing changed) in `result`.
    void KeepResultIn(std::optional<std::string>* result) { result_ = result; }
    int would_change() const { return would_change_; }
    const std::string& log_text() const { return log_text_; }
    const std::vector<ModernizedFile>& files() const { return files_; }

private:
    // In a run of several groups these are the first group's options, so its diff, check, log and
    // report choices hold for the files of every group.
    const ConsoleOptions& options_;
    std::ostream& out_;
    std::ostream& err_;
    std::string shown_path_;
    int would_change_ = 0;
    std::vector<ModernizedFile> files_;
    std::string log_text_; // --log: every file's section of the log
    // Null unless KeepResultIn was called; the optional it points to must then live as long as
    // files are still being reported.
    std::optional<std::string>* result_ = nullptr;
};

// std::stoi throws on text that is no number or does not fit an int, so `start_text` and
// `increment_text` must have been checked before they come here.
ModernizeRunSettings ModernizeSettingsFor(const ConsoleOptions& options) {
    ModernizeRunSettings settings;
    settings.engine.do_loops = options.do_loops;
    settings.engine.keep_unused_labels = options.keep_unused_labels;
    settings.engine.fixed_line_length = options.renumbering.fixed_line_length;
    settings.engine.truncate_73_80 = options.renumbering.truncate_73_80;
    settings.engine.debug_lines_as_comments = options.renumbering.debug_lines_as_comments;
    // A diff or a check is a preview: either one alone is enough to keep the sources from being
    // written.
    settings.write = !options.diff && !options.check;
    settings.renumber_after = options.renumber_after;
    settings.renumbering.start = std::stoi(options.start_text);
    settings.renumbering.increment = std::stoi(options.increment_text);
    settings.renumbering.per_unit = options.renumbering.per_unit;
    return settings;
}

// --verify is on unless turned off, where a compiler is found (or asked
// for); a preview, which replaces nothing, compiles only when asked to.
void DecideVerification(ConsoleOptions& options) {
    // Tested first, so turning verification off wins when both options are set.
    if (options.no_verify) {
        options.verify = false;
    } else if (!options.verify && !options.diff && !options.check) {
        options.verify = verify::find_compiler(options.compiler).path.has_value();
    }
}

// --log FILE: the run's log; FILE - is standard error.
bool CopyLog(const std::string& file, const std::string& text, std::ostream& err) {
    if (file == "-") {
        err << text;
        return static_cast<bool>(err);
    }
    std::string why;
    if (WriteFileReplacing(file, text, why))
        return true;
    err << "vornel: the log cannot be written: " << why << '\n';
    return false;
}

// The filter's end: the result on standard output, and the log.
int EndFilter(const ConsoleOptions& options, const RunOutcome& outcome, bool problem_reported,
              bool result_kept, const std::string& result, const std::string& log_text,
              std::ostream& out, std::ostream& err) {
    // Returning before anything is written keeps standard output empty after a failed run, so a
    // partial or unmodernized text is not taken for the result.
    if (outcome.end != RunEnd::completed || outcome.errors != 0 || !result_kept)
        return outcome.end == RunEnd::invalid_options ? kExitUsage : kExitFailure;
    out << result;
    out.flush();
    // The stream is tested after the flush, since a write error may show only when buffered text
    // is pushed out. A log that cannot be written then turns even a good status into a failure.
    int status = out ? ExitStatusFor(outcome, problem_reported) : kExitFailure;
    if (!options.log_file.empty() && !CopyLog(options.log_file, log_text, err))
        status = kExitFailure;
    return status;
}

// Without a compiler to run the text is modernized in memory and nothing is
// written: it goes by the file name of --stdin-name ("stdin" without one) in
// that name's folder, so that its extension decides the form, the log and
// the messages name it, and a renumbering after it looks for included files
// there (in the current folder without one).
int FilterInMemory(ConsoleOptions options, const std::string& text, std::istream& in,
                   std::ostream& out, std::ostream& err) {
    const std::string own_folder =
        platform::path_text(platform::native_path(options.stdin_name).parent_path());
    const std::string name = FilterFileName(options.stdin_name);
    // A name such as `src/a.f` has the parent folder `src`, which is put back in front of the file
    // name; a bare `a.f` has an empty parent, and no separator is added, as that would point to
    // the root.
    options.files = {own_folder.empty() ? name : own_folder + platform::kPathSeparator + name};
    options.destination.clear();
    ConsoleHost host(options, ConsoleTerminal{}, in, err, true);
    ConsoleObserver observer(options, out, err,
                             options.stdin_name.empty() ? "-" : options.stdin_name);
    // An optional tells an empty result from none: empty input that completes leaves an empty
    // string here, while a failed file leaves it unset and EndFilter reports failure.
    std::optional<std::string> result;
    observer.KeepResultIn(&result);
    ModernizeRunSettings settings = ModernizeSettingsFor(options);
    settings.write = false;
    // Hands over the text already read, whatever path is asked for, so the name made above need
    // not exist on disk. `text` is captured by reference, which holds because the batch ends
    // before this function returns.
    settings.read_source = [&text](const std::string&, std::string& source) {
        source = text;
        return true;
    };
    const RunOutcome outcome =
        RunModernizeBatch(RunSettingsFor(options), host.front_end(), settings, &observer);
    return EndFilter(options, outcome, host.problem_reported(), result.has_value(),
                     result ? *result : std::string(), observer.log_text(), out, err);
}

// Standard input to standard output.  The compiler reads files: with
// --verify the text is modernized as a file of its name in a private folder,
// the result read back from another.
int RunFilter(ConsoleOptions options, std::istream& in, std::ostream& out, std::ostream& err) {
    // The whole input is read before any work starts, so nothing is written for input that breaks
    // off with a read error.
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) {
        err << "vornel: standard input cannot be read\n";
        return kExitFailure;
    }
    // Without a name there is no extension to tell the form from, so Auto becomes fixed form here,
    // before either way of filtering is chosen.
    if (options.form == FormOption::Auto && options.stdin_name.empty()) {
        options.form = FormOption::Fixed;
    }
    if (!options.verify)
        return FilterInMemory(options, text, in, out, err);
    verify::TempFolder folder("vornel-filter-");
    const std::string name = FilterFileName(options.stdin_name);
    const std::string source = folder.path() + "/" + name;
    // Results get a subfolder because they carry the same file name as the source, which would
    // otherwise be overwritten.
    const std::string results = folder.path() + "/out";
    std::error_code error;
    std::filesystem::create_directory(results, error);
    std::string why;
    if (!folder.ok() || error || !WriteFileReplacing(source, text, why)) {
        err << "vornel: no temporary folder for standard input could be made\n";
        return kExitFailure;
    }
    options.files = {source};
    options.destination = results;
    ConsoleHost host(options, ConsoleTerminal{}, in, err, true);
    ConsoleObserver observer(options, out, err,
                             options.stdin_name.empty() ? "-" : options.stdin_name);
    const RunOutcome outcome = RunModernizeBatch(RunSettingsFor(options), host.front_end(),
                                                 ModernizeSettingsFor(options), &observer);
    std::string result;
    // The result is read back only after a run without errors, and while `folder` is still in
    // scope. A failed read counts as no result and ends in a failure status.
    const bool result_kept = outcome.end == RunEnd::completed && outcome.errors == 0 &&
                             platform::read_whole_file(results + "/" + name, result);
    return EndFilter(options, outcome, host.problem_reported(), result_kept, result,
                     observer.log_text(), out, err);
}

} // namespace

std::string ModernizeReportJson(const std::vector<ModernizedFile>& files, const RunOutcome& outcome,
                                int exit_status) {
    // The head must leave the object and its list of files open: the loop adds the entries, and
    // the lines after it close both.
    std::string json = ReportHead("modernize", outcome, exit_status);
    for (std::size_t i = 0; i < files.size(); ++i) {
        const ModernizedFile& file = files[i];
        const modernize::ModernizeCounts& counts = file.result.counts;
        // The separator goes before each entry, not after it, so three files give two commas and
        // no trailing one, which JSON does not allow.
        json += i == 0 ? "\n    {\n" : ",\n    {\n";
        json += "      \"path\": " + JsonString(file.path) + ",\n";
        json += "      \"result\": " + JsonString(FileResultName(file.outcome)) + ",\n";
        json += "      \"message\": " + JsonString(file.message) + ",\n";
        json +=
            std::string("      \"changed\": ") + (file.result.changed ? "true" : "false") + ",\n";
        json += "      \"verification\": " + JsonString(file.verification) + ",\n";
        json += "      \"loops_converted\": " + std::to_string(counts.loops_converted) + ",\n";
        json += "      \"shared_terminations_undone\": " +
                std::to_string(counts.shared_terminations_undone) + ",\n";
        json += "      \"labels_removed\": " + std::to_string(counts.labels_removed) + ",\n";
        json += "      \"loops_left\": [";
        for (std::size_t k = 0; k < file.result.loops_left.size(); ++k) {
            const modernize::LoopLeftRecord& left = file.result.loops_left[k];
            json += k == 0 ? "" : ", ";
            // `other_line` counts as a line only when above 0; otherwise the entry says null, so a
            // reader cannot take 0 for a real line.
            json += "{\"line\": " + std::to_string(left.line) +
                    ", \"label\": " + std::to_string(left.label) +
                    ", \"reason\": " + JsonString(left.reason) + ", \"other_line\": " +
                    (left.other_line > 0 ? std::to_string(left.other_line) : "null") + "}";
        }
        json += "]\n    }";
    }
    json += files.empty() ? "]\n" : "\n  ]\n";
    json += "}\n";
    return json;
}

// `groups` must not be empty, as its first element is read at once; a run without files still
// passes one group whose file list is empty.
int RunModernize(const std::vector<ConsoleOptions>& groups, bool tree_problem, std::istream& in,
                 std::ostream& out, std::ostream& err) {
    if (groups.size() == 1 && groups.front().reads_standard_input()) {
        ConsoleOptions options = groups.front();
        DecideVerification(options);
        return RunFilter(options, in, out, err);
    }
    // Files with different settings are run as consecutive batches, in list
    // order, with one summary at the end.
    const ConsoleOptions& first = groups.front();
    // One observer serves all groups, so that the log, the report notes and the count of changes
    // run on from batch to batch.
    ConsoleObserver observer(first, out, err);
    RunOutcome outcome{RunEnd::completed, 0, 0};
    bool problem_reported = false;
    for (const ConsoleOptions& group : groups) {
        // Settled on a copy for each group, since the groups are constant and each may name its
        // own compiler or verification choice.
        ConsoleOptions options = group;
        DecideVerification(options);
        ConsoleHost host(options, DetectTerminal(options), in, err, true);
        host.HoldSummary(groups.size() > 1);
        const RunOutcome ran = RunModernizeBatch(RunSettingsFor(options), host.front_end(),
                                                 ModernizeSettingsFor(options), &observer);
        // Counts add up while the end is that of the last batch run: batches of 3 and 2 files with
        // 0 and 1 errors give 5 files and 1 error. A batch that does not complete stops the loop,
        // so its end is the one that decides the status.
        outcome.files_processed += ran.files_processed;
        outcome.errors += ran.errors;
        outcome.end = ran.end;
        problem_reported = problem_reported || host.problem_reported();
        if (ran.end != RunEnd::completed)
            break;
    }
    if (groups.size() > 1 && !first.quiet)
        err << "Vornel: " << SummaryText(outcome.files_processed, outcome.errors) << '\n';
    // Flushed before the test, so that a diff lost in the last buffered write is noticed too.
    out.flush();
    const bool output_failed = first.diff && !out;
    if (output_failed)
        err << "vornel: the diff could not be written to standard output\n";
    if (first.check && !first.quiet) {
        err << "vornel: " << observer.would_change() << " of " << outcome.files_processed
            << " files would be modernized\n";
    }
    int status = ExitStatusFor(outcome, problem_reported);
    // A file not processed outweighs a file that would change.
    if (status == kExitSuccess && (tree_problem || output_failed))
        status = kExitFailure;
    if (status == kExitSuccess && observer.would_change() > 0)
        status = kExitWouldChange;
    // A usage error keeps its own status; any other, including the one for files that would
    // change, gives way to the failure to write the log.
    if (!first.log_file.empty() && !CopyLog(first.log_file, observer.log_text(), err) &&
        status != kExitUsage)
        status = kExitFailure;
    // Written last, so the status in the report already reflects a failed log. A failure to write
    // the report itself can change only the status returned.
    if (!first.report_json.empty()) {
        std::string why;
        if (!WriteFileReplacing(first.report_json,
                                ModernizeReportJson(observer.files(), outcome, status), why)) {
            err << "vornel: the report cannot be written: " << why << '\n';
            if (status != kExitUsage)
                status = kExitFailure;
        }
    }
    err.flush();
    return status;
}

} // namespace vornel::cli
