// `--report-json`: a progress sink that keeps, for every file of a run, the
// batch's record of what became of it (with whether the renumbered text
// differs from the source), and the JSON document made of those records.
#pragma once

#include "batch/file_record.h"
#include "batch/front_end.h"
#include "batch/run_state.h"
#include "cli/command_line.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vornel::cli {

// How a run ended, as the report's "end" names it ("completed", "cancelled").
std::string_view RunEndName(RunEnd end);
// The opening of a JSON report up to its list of files: the program, its
// version, the command and how the run ended.
std::string ReportHead(std::string_view command, const RunOutcome& outcome, int exit_status);
// What became of a file, as the report's "result" names it ("not replaced").
std::string_view FileResultName(FileResult result);

// The report's notes of a file are the batch's record of it.
using FileReport = FileRecord;
using vornel::FileResult;
using vornel::LabelChange;

class ReportSink : public ProgressSink {
public:
    ReportSink(Command command, bool per_unit);

    void FileRenumbered(std::string_view source_path, std::string_view renumbered_path,
                        int result) override;
    void TextRenumbered(std::string_view source_path, std::string_view renumbered_text,
                        int result) override;
    void FileDone(const FileRecord& record) override;

    // A preview's outputs, in `preview_folder`, are noted where the real run
    // would put them (OutputOfRealRun).
    void NameOutputsOfPreview(std::string preview_folder, std::string destination_text) {
        preview_folder_ = std::move(preview_folder);
        destination_text_ = std::move(destination_text);
    }

    // The records of the files the run reached, in run order.
    std::vector<FileReport> Files() const { return files_; }

private:
    Command command_;
    bool per_unit_;
    std::vector<FileReport> files_;
    std::optional<bool> changed_; // of the file at its turn, once renumbered
    std::string preview_folder_;
    std::string destination_text_;
};

// The report document; see docs/report-json.md for its fields.
std::string ReportJson(Command command, const std::vector<FileReport>& files,
                       const RunOutcome& outcome, int exit_status);

} // namespace vornel::cli
