/*
 * Gathers what happened to each file of a run and writes it as a JSON report. For a renumbered
 * file, ReportSink first compares the old and new text and keeps the answer in changed_; FileDone
 * then stores the record, adds that answer and clears it, so the comparison has to come before the
 * FileDone of the same file. ReportJson writes the stored files after ReportHead, which leaves the
 * list open.
 */
#include "cli/report_host.h"

#include "batch/diff_preview_host.h"
#include "batch/run_state.h"
#include "cli/json_text.h"
#include "platform/read_whole_file.h"
#include "platform/version.h"

namespace vornel::cli {

namespace {

// A line or column of 0 or less is unknown and becomes null. The closing bracket gets its own line
// only after entries, so an empty list is written as [].
void AppendDiagnostics(std::string& json, const std::vector<Diagnostic>& diagnostics) {
    json += "[";
    for (std::size_t i = 0; i < diagnostics.size(); ++i) {
        const Diagnostic& diagnostic = diagnostics[i];
        json += i == 0 ? "\n        " : ",\n        ";
        json += "{\"line\": " + (diagnostic.line > 0 ? std::to_string(diagnostic.line) : "null");
        json +=
            ", \"column\": " + (diagnostic.column > 0 ? std::to_string(diagnostic.column) : "null");
        json += ", \"id\": " + JsonString(diagnostic.id);
        json += std::string(", \"severity\": ") +
                (diagnostic.severity == Severity::warning ? "\"warning\"" : "\"error\"");
        json += ", \"text\": " + JsonString(diagnostic.text) + "}";
    }
    json += diagnostics.empty() ? "]" : "\n      ]";
}

void AppendLabels(std::string& json, const std::vector<LabelChange>& labels) {
    json += "[";
    for (std::size_t i = 0; i < labels.size(); ++i) {
        const LabelChange& label = labels[i];
        json += i == 0 ? "\n        " : ",\n        ";
        json += "{\"old\": " + std::to_string(label.old_label) + ", \"new\": ";
        // A label without a new number is written as null. The unit key is left out altogether
        // when the unit is empty.
        json += label.new_label ? std::to_string(*label.new_label) : "null";
        if (!label.unit.empty())
            json += ", \"unit\": " + JsonString(label.unit);
        json += "}";
    }
    json += labels.empty() ? "]" : "\n      ]";
}

} // namespace

std::string_view FileResultName(FileResult result) {
    switch (result) {
    case FileResult::completed:
        return "completed";
    case FileResult::refused:
        return "refused";
    case FileResult::error:
        return "error";
    case FileResult::not_replaced:
        return "not replaced";
    }
    return "";
}

// The text ends inside the open "files" list, so the caller must add the entries and then close
// both the list and the outer object, as ReportJson does.
std::string ReportHead(std::string_view command, const RunOutcome& outcome, int exit_status) {
    std::string json = "{\n";
    json += "  \"program\": \"vornel\",\n";
    json += "  \"version\": " + JsonString(kVornelVersion) + ",\n";
    json += "  \"command\": " + JsonString(command) + ",\n";
    json += "  \"run\": {\"end\": " + JsonString(RunEndName(outcome.end)) +
            ", \"files\": " + std::to_string(outcome.files_processed) +
            ", \"errors\": " + std::to_string(outcome.errors) +
            ", \"exit_status\": " + std::to_string(exit_status) + "},\n";
    json += "  \"files\": [";
    return json;
}

std::string_view RunEndName(RunEnd end) {
    switch (end) {
    case RunEnd::not_started:
        return "not started";
    case RunEnd::invalid_options:
        return "invalid options";
    case RunEnd::missing_destination:
        return "missing destination";
    case RunEnd::folder_not_created:
        return "folder not created";
    case RunEnd::completed:
        return "completed";
    case RunEnd::cancelled:
        return "cancelled";
    case RunEnd::interrupted:
        return "interrupted";
    case RunEnd::out_of_memory:
        return "out of memory";
    }
    return "";
}

ReportSink::ReportSink(Command command, bool per_unit) : command_(command), per_unit_(per_unit) {}

void ReportSink::FileRenumbered(std::string_view source_path, std::string_view renumbered_path,
                                int /*result*/) {
    std::string before;
    std::string after;
    // Cleared first, so that a file that cannot be read leaves the answer empty, which the report
    // shows as null instead of a wrong false.
    changed_.reset();
    if (platform::read_whole_file(source_path, before) &&
        platform::read_whole_file(renumbered_path, after))
        changed_ = before != after;
}

void ReportSink::TextRenumbered(std::string_view source_path, std::string_view renumbered_text,
                                int /*result*/) {
    std::string before;
    changed_.reset();
    // Only the source is read from disk here, as the new text is already in memory. It must still
    // hold its old content at this point, or the comparison would find no change.
    if (platform::read_whole_file(source_path, before))
        changed_ = before != renumbered_text;
}

void ReportSink::FileDone(const FileRecord& record) {
    files_.push_back(record);
    if (!preview_folder_.empty()) {
        // In a preview the record names paths of the preview folder. The stored copy gets the
        // paths that OutputOfRealRun works out instead, while the caller's record stays as it was.
        files_.back().output = OutputOfRealRun(record.output, preview_folder_, destination_text_);
        if (record.left_as)
            files_.back().left_as =
                OutputOfRealRun(*record.left_as, preview_folder_, destination_text_);
    }
    // An answer that came with the record wins; the sink's own comparison only fills the gap.
    if (!files_.back().changed)
        files_.back().changed = changed_;
    // Otherwise a next file without a comparison, such as a refused one, would inherit this file's
    // answer.
    changed_.reset();
}

std::string ReportJson(Command command, const std::vector<FileReport>& files,
                       const RunOutcome& outcome, int exit_status) {
    const bool renumbering = command == Command::renumber;
    std::string json = ReportHead(renumbering ? "renumber" : "split", outcome, exit_status);
    for (std::size_t i = 0; i < files.size(); ++i) {
        const FileReport& file = files[i];
        json += i == 0 ? "\n    {\n" : ",\n    {\n";
        json += "      \"path\": " + JsonString(file.path) + ",\n";
        if (!file.output.empty())
            json += "      \"output\": " + JsonString(file.output) + ",\n";
        json += "      \"result\": " + JsonString(FileResultName(file.result)) + ",\n";
        json += "      \"code\": " + (file.code ? std::to_string(*file.code) : "null") + ",\n";
        std::string message;
        // Several messages become one string with line breaks between them. The key is written
        // even when there are none.
        for (const std::string& text : file.messages)
            message += (message.empty() ? "" : "\n") + text;
        json += "      \"message\": " + JsonString(message);
        json += ",\n      \"diagnostics\": ";
        AppendDiagnostics(json, file.diagnostics);
        // These keys belong to renumber alone, so a reader of the report must not expect them for
        // other commands.
        if (renumbering) {
            json += ",\n      \"changed\": ";
            // There are three outcomes: true, false, and null when no comparison could be made.
            json += file.changed ? (*file.changed ? "true" : "false") : "null";
            json += ",\n      \"lines_cut\": " + std::to_string(file.lines_cut);
            json += ",\n      \"labels\": ";
            AppendLabels(json, file.labels);
            if (file.left_as)
                json += ",\n      \"left_as\": " + JsonString(*file.left_as);
        }
        json += "\n    }";
    }
    // Closes the list that ReportHead opened; the brace after it ends the whole object.
    json += files.empty() ? "]\n" : "\n  ]\n";
    json += "}\n";
    return json;
}

} // namespace vornel::cli
