#include "cli/report_host.h"

#include "batch/run_state.h"
#include "cli/json_text.h"
#include "platform/platform_path.h"
#include "platform/read_whole_file.h"
#include "platform/version.h"
#include "renumber/renumber_log.h"
#include "renumber/renumber_source_file.h"

namespace vornel::cli {

namespace {

constexpr std::string_view kTableTitle = "<<< Comparison Table of Old & New Statement Labels >>>";
constexpr std::string_view kTableHeading = "          OLD       NEW";

struct KnownMessage {
    std::string_view text;   // the end of the message, after the file's prefix
    std::optional<int> code; // none for a message that several results share
    FileResult result;
};

// The messages of the batch runs for the results that leave no renumbered
// file (renumbering) or that are only known by their message (splitting).
constexpr KnownMessage kRenumberMessages[] = {
    {"Source file cannot be opened.", RENUMBER_SOURCE_NOT_OPENED, FileResult::error},
    {"Desination file cannot be created.", RENUMBER_OUTPUT_NOT_CREATED, FileResult::error},
    {"Duplicate Definition of Statement Label in Source Program.", RENUMBER_DUPLICATE_LABEL,
     FileResult::refused},
    {"over Max. Allowable Number", RENUMBER_TOO_MANY_LABELS, FileResult::refused},
    {"Open Error for Log File.", RENUMBER_LOG_NOT_OPENED, FileResult::error},
    {"text past column", RENUMBER_TEXT_PAST_CARD, FileResult::refused},
    {"included text", RENUMBER_LABELS_IN_INCLUDED_TEXT, FileResult::refused},
    {"the #define on line", RENUMBER_LABELS_IN_INCLUDED_TEXT, FileResult::refused},
};
constexpr KnownMessage kSplitMessages[] = {
    {"Source file cannot be opened.", -1, FileResult::error},
    {"Temporary file cannot be created.", -2, FileResult::error},
    {"Log file cannot be created.", -3, FileResult::error},
    {"Name space exhausted.", -4, FileResult::refused},
    {"Unable to write Destination file.", -6, FileResult::error},
    {"Conversion Error.", std::nullopt, FileResult::refused},
};

bool Contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

std::string_view Trimmed(std::string_view text) {
    const std::size_t begin = text.find_first_not_of(' ');
    if (begin == std::string_view::npos)
        return {};
    return text.substr(begin, text.find_last_not_of(' ') + 1 - begin);
}

std::optional<long long> Number(std::string_view text) {
    text = Trimmed(text);
    if (text.empty() || text.size() > 12)
        return std::nullopt;
    long long value = 0;
    bool negative = false;
    if (text.front() == '-') {
        negative = true;
        text.remove_prefix(1);
    }
    if (text.empty())
        return std::nullopt;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return negative ? -value : value;
}

std::string_view ResultName(FileResult result) {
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

std::string_view EndName(RunEnd end) {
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

FileReport Classified(FileReport file, Command command) {
    if (command == Command::renumber && file.code) {
        switch (*file.code) {
        case RENUMBER_OK:
            file.result = file.messages.empty() ? FileResult::completed : FileResult::not_replaced;
            break;
        case RENUMBER_POSSIBLE_CONVERSION_ERROR:
            file.result = FileResult::not_replaced;
            break;
        default:
            file.result = FileResult::refused;
        }
        return file;
    }
    if (file.messages.empty()) {
        file.result = FileResult::completed;
        file.code = 0;
        return file;
    }
    file.result = FileResult::error;
    const std::string& first = file.messages.front();
    if (command == Command::renumber) {
        for (const KnownMessage& known : kRenumberMessages) {
            if (Contains(first, known.text)) {
                file.code = known.code;
                file.result = known.result;
            }
        }
    } else {
        for (const KnownMessage& known : kSplitMessages) {
            if (Contains(first, known.text)) {
                file.code = known.code;
                file.result = known.result;
            }
        }
    }
    return file;
}

void AppendLabels(std::string& json, const std::vector<LabelChange>& labels) {
    json += "[";
    for (std::size_t i = 0; i < labels.size(); ++i) {
        const LabelChange& label = labels[i];
        json += i == 0 ? "\n        " : ",\n        ";
        json += "{\"old\": " + std::to_string(label.old_label) + ", \"new\": ";
        json += label.new_label ? std::to_string(*label.new_label) : "null";
        if (!label.unit.empty())
            json += ", \"unit\": " + JsonString(label.unit);
        json += "}";
    }
    json += labels.empty() ? "]" : "\n      ]";
}

} // namespace

ReportHost::ReportHost(BatchHost& inner, Command command, bool per_unit)
    : ForwardingHost(inner), command_(command), per_unit_(per_unit) {}

void ReportHost::SelectItem(int i) {
    FileReport file;
    file.path = ItemText(i).value_or("");
    files_.push_back(std::move(file));
    ForwardingHost::SelectItem(i);
}

MessageAnswer ReportHost::ShowMessage(std::string_view text,
                                      std::optional<std::string_view> caption,
                                      MessageButtons buttons, MessageIcon icon) {
    // The interrupt question is no message about the file.
    const bool about_file = (icon == MessageIcon::Error || icon == MessageIcon::Warning) &&
                            buttons != MessageButtons::YesNo;
    if (about_file && !files_.empty())
        files_.back().messages.emplace_back(text);
    return ForwardingHost::ShowMessage(text, caption, buttons, icon);
}

void ReportHost::FileRenumbered(std::string_view source_path, std::string_view renumbered_path,
                                int result) {
    if (!files_.empty()) {
        FileReport& file = files_.back();
        file.code = result;
        std::string before;
        std::string after;
        if (platform::read_whole_file(source_path, before) &&
            platform::read_whole_file(renumbered_path, after))
            file.changed = before != after;
        if (leaves_text_aside(result) && platform::entry_exists(renumbered_path))
            file.left_as = std::string(renumbered_path);
        // The engine has handed the job's lines to the system; the job's part
        // of the log begins with the last header that names this source.
        const std::string log_path =
            (in_place ? std::string() : destination_folder) + renumber::LOG_FILE_NAME;
        const std::string header =
            "============ Renumbering " + std::string(source_path) + " ==========";
        std::string log_text;
        if (platform::read_whole_file(log_path, log_text)) {
            const std::size_t job = log_text.rfind(header);
            if (job != std::string::npos)
                file.labels =
                    ParseComparisonTables(std::string_view(log_text).substr(job), per_unit_);
        }
    }
    ForwardingHost::FileRenumbered(source_path, renumbered_path, result);
}

std::vector<FileReport> ReportHost::Files() const {
    std::vector<FileReport> files;
    for (const FileReport& file : files_)
        files.push_back(Classified(file, command_));
    return files;
}

std::vector<LabelChange> ParseComparisonTables(std::string_view log_text, bool per_unit) {
    std::vector<LabelChange> labels;
    std::string unit;
    std::string_view previous;
    bool in_table = false;
    while (!log_text.empty()) {
        const std::size_t end = log_text.find('\n');
        std::string_view line = log_text.substr(0, end);
        log_text.remove_prefix(end == std::string_view::npos ? log_text.size() : end + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line == kTableTitle) {
            unit = per_unit ? std::string(Trimmed(previous)) : std::string();
            in_table = false;
        } else if (line == kTableHeading) {
            in_table = true;
        } else if (in_table) {
            // "     " OLD in 8 columns, "  ", NEW in 8 columns.
            const std::optional<long long> old_label =
                line.size() == 23 ? Number(line.substr(5, 8)) : std::nullopt;
            if (!old_label) {
                in_table = false;
            } else {
                labels.push_back({static_cast<int>(*old_label), Number(line.substr(15, 8)), unit});
            }
        }
        previous = line;
    }
    return labels;
}

std::string ReportJson(Command command, const std::vector<FileReport>& files,
                       const RunOutcome& outcome, int exit_status) {
    const bool renumbering = command == Command::renumber;
    std::string json = "{\n";
    json += "  \"program\": \"vornel\",\n";
    json += "  \"version\": \"" + std::string(kVornelVersion) + "\",\n";
    json += std::string("  \"command\": \"") + (renumbering ? "renumber" : "split") + "\",\n";
    json += "  \"run\": {\"end\": " + JsonString(EndName(outcome.end)) +
            ", \"files\": " + std::to_string(outcome.files_processed) +
            ", \"errors\": " + std::to_string(outcome.errors) +
            ", \"exit_status\": " + std::to_string(exit_status) + "},\n";
    json += "  \"files\": [";
    for (std::size_t i = 0; i < files.size(); ++i) {
        const FileReport& file = files[i];
        json += i == 0 ? "\n    {\n" : ",\n    {\n";
        json += "      \"path\": " + JsonString(file.path) + ",\n";
        json += "      \"result\": " + JsonString(ResultName(file.result)) + ",\n";
        json += "      \"code\": " + (file.code ? std::to_string(*file.code) : "null") + ",\n";
        std::string message;
        for (const std::string& text : file.messages)
            message += (message.empty() ? "" : "\n") + text;
        json += "      \"message\": " + JsonString(message);
        if (renumbering) {
            json += ",\n      \"changed\": ";
            json += file.changed ? (*file.changed ? "true" : "false") : "null";
            json += ",\n      \"labels\": ";
            AppendLabels(json, file.labels);
            if (file.left_as)
                json += ",\n      \"left_as\": " + JsonString(*file.left_as);
        }
        json += "\n    }";
    }
    json += files.empty() ? "]\n" : "\n  ]\n";
    json += "}\n";
    return json;
}

} // namespace vornel::cli
