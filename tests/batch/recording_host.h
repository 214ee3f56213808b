// A front end for tests: holds the dialog's fields, records every call and
// message, answers questions by script and dispatches scripted events.
#pragma once

#include "batch/front_end.h"
#include "batch/modernize_batch.h"
#include "batch/renumber_batch.h"
#include "batch/split_batch.h"

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vornel::testing {

struct ShownMessage {
    std::string text;
    std::optional<std::string> caption;
    MessageButtons buttons;
    MessageIcon icon;
    MessageKind kind;
    // A file's message: the text is its record's last message when shown.
    bool from_record = false;
};

class RecordingHost : public ProgressSink, public UserQuestions, public MessageSink {
public:
    std::vector<std::string> items;
    std::vector<std::string> subfolders; // by item; none past its end
    std::string destination;
    std::string start = "100";
    std::string increment = "10";
    FormOption form = FormOption::Auto;
    bool debug_as_comment = true;
    bool truncate_73_80 = true;
    int fixed_line_length = RunSettings::kDefaultFixedLineLength;
    int max_labels = RunSettings::kDefaultMaxLabels;
    bool per_unit = false;
    BackupChoice backup = BackupChoice::simple;
    std::string per_unit_hint; // empty: the front end offers no hint
    int jobs = 1;
    verify::VerifySettings verify;

    // Answers in order; once used up, the first choice (OK or Yes).
    std::deque<MessageAnswer> answers;
    // Each pending event runs when dispatched.
    std::deque<std::function<void()>> pending_events;

    std::vector<ShownMessage> messages;
    std::vector<FileRecord> records; // told at the end of each file's turn
    std::vector<int> selected;
    std::vector<std::string> notes;
    // "enable 0", "enable 1", "message <text>", "close", "swap <source>", "swapped"
    std::vector<std::string> trace;
    int close_calls = 0;

    // The settings of a run from the fields above.
    RunSettings settings() const {
        RunSettings settings;
        settings.files = items;
        settings.subfolders = subfolders;
        settings.destination = destination;
        settings.start = start;
        settings.increment = increment;
        settings.debug_as_comment = debug_as_comment;
        settings.truncate_73_80 = truncate_73_80;
        settings.fixed_line_length = fixed_line_length;
        settings.max_labels = max_labels;
        settings.per_unit = per_unit;
        settings.per_unit_hint = per_unit_hint;
        settings.verify = verify;
        settings.backup = backup;
        settings.jobs = jobs;
        return settings;
    }
    FrontEnd front_end() { return {*this, *this, *this}; }

    void RunStarted(int /*files*/) override { trace.emplace_back("enable 0"); }
    void RunEnded() override { trace.emplace_back("enable 1"); }
    void RunAbandoned() override {
        ++close_calls;
        trace.emplace_back("close");
    }
    void FileStarted(int index, std::string_view /*path*/) override { selected.push_back(index); }
    void FileDone(const FileRecord& record) override { records.push_back(record); }
    void BeforeInPlaceSwap(const InPlaceSwap& swap) override {
        trace.push_back("swap " + swap.source);
    }
    void AfterInPlaceSwap() override { trace.emplace_back("swapped"); }

    MessageAnswer Ask(const Message& message, MessageButtons buttons) override {
        Record(message, buttons);
        if (!answers.empty()) {
            MessageAnswer answer = answers.front();
            answers.pop_front();
            return answer;
        }
        return buttons == MessageButtons::YesNo ? MessageAnswer::Yes : MessageAnswer::Ok;
    }
    FormOption FormChoice() override { return form; }
    bool DispatchPendingEvent() override {
        if (pending_events.empty())
            return false;
        std::function<void()> event = std::move(pending_events.front());
        pending_events.pop_front();
        event();
        return true;
    }

    void Show(const Message& message) override { Record(message, MessageButtons::Ok); }
    void Note(std::string_view text) override { notes.emplace_back(text); }

    // Needs at least one recorded message, since back() on an empty vector is undefined.
    const ShownMessage& last_message() const { return messages.back(); }

private:
    void Record(const Message& message, MessageButtons buttons) {
        ShownMessage shown{std::string(message.text),
                           message.caption
                               ? std::optional<std::string>(std::string(*message.caption))
                               : std::nullopt,
                           buttons,
                           message.icon,
                           message.kind,
                           message.record != nullptr && !message.record->messages.empty() &&
                               message.record->messages.back() == message.text};
        messages.push_back(shown);
        trace.push_back("message " + shown.text);
    }
};

// The runs with the host's settings and the host as their front end.
inline RunOutcome RunRenumberBatch(RecordingHost& host) {
    return vornel::RunRenumberBatch(host.settings(), host.front_end());
}
inline RunOutcome RunRenumberBatch(RecordingHost& host, BatchSession& session) {
    return vornel::RunRenumberBatch(host.settings(), host.front_end(), session);
}
inline RunOutcome RunSplitBatch(RecordingHost& host) {
    return vornel::RunSplitBatch(host.settings(), host.front_end());
}
inline RunOutcome RunSplitBatch(RecordingHost& host, BatchSession& session) {
    return vornel::RunSplitBatch(host.settings(), host.front_end(), session);
}
inline TextRunOutcome RunRenumberText(RecordingHost& host, const RenumberTextItem& item) {
    return vornel::RunRenumberText(host.settings(), host.front_end(), item);
}
inline RunOutcome RunModernizeBatch(RecordingHost& host, const ModernizeRunSettings& settings,
                                    ModernizeObserver* observer = nullptr) {
    return vornel::RunModernizeBatch(host.settings(), host.front_end(), settings, observer);
}

} // namespace vornel::testing
