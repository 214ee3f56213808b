// `--report-json`: a host that notes, for every file of a run, what became of
// it (the job's result, the messages shown, the old and new labels), and the
// JSON document made of those notes.
#pragma once

#include "batch/run_state.h"
#include "cli/command_line.h"
#include "cli/forwarding_host.h"

#include <optional>
#include <string>
#include <vector>

namespace vornel::cli {

enum class FileResult {
    completed,    // the job succeeded and its result is where the run puts it
    refused,      // the job declined the file's text (duplicate label, too many labels...)
    error,        // the file could not be worked on (not readable, output not writable...)
    not_replaced, // renumbered, but the source kept (warning, failed check, rename refused)
};

struct LabelChange {
    int old_label = 0;
    std::optional<long long> new_label; // none when the log shows no number
    std::string unit;                   // the unit's heading line with --per-unit
};

struct FileReport {
    std::string path;
    FileResult result = FileResult::completed;
    std::optional<int> code;           // the engine's result code when known
    std::optional<bool> changed;       // renumbering: whether the new text differs
    std::vector<std::string> messages; // the errors and warnings shown for the file
    std::vector<LabelChange> labels;   // renumbering: the comparison table
    // Renumbering refused after the text was written: where the text is
    // left, under the scratch name (never under the source's name).
    std::optional<std::string> left_as;
};

class ReportHost : public ForwardingHost {
public:
    ReportHost(BatchHost& inner, Command command, bool per_unit);

    void SelectItem(int i) override;
    MessageAnswer ShowMessage(std::string_view text, std::optional<std::string_view> caption,
                              MessageButtons buttons, MessageIcon icon) override;
    void FileRenumbered(std::string_view source_path, std::string_view renumbered_path,
                        int result) override;

    // The notes of the files the run reached, in run order, each classified.
    std::vector<FileReport> Files() const;

private:
    Command command_;
    bool per_unit_;
    std::vector<FileReport> files_;
    std::string log_path_;          // the renumbering log open when the file began
    std::uintmax_t log_offset_ = 0; // its length then
};

// Reads the comparison tables of old and new labels out of renumbering log
// text.
std::vector<LabelChange> ParseComparisonTables(std::string_view log_text, bool per_unit);

// The report document; see docs/report-json.md for its fields.
std::string ReportJson(Command command, const std::vector<FileReport>& files,
                       const RunOutcome& outcome, int exit_status);

} // namespace vornel::cli
