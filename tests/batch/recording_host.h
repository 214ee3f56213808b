// A BatchHost for tests: holds the dialog's fields, records every call and
// message, answers messages by script and dispatches scripted events.
#pragma once

#include "batch/batch_host.h"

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
};

class RecordingHost : public BatchHost {
public:
    std::vector<std::optional<std::string>> items;
    std::vector<std::string> subfolders; // by item; none past its end
    std::string destination;
    std::string start = "100";
    std::optional<int> increment = 10;
    FormOption form = FormOption::Auto;
    bool debug_as_comment = true;
    bool truncate_73_80 = true;
    int fixed_line_length = kDefaultFixedLineLength;
    int max_labels = kDefaultMaxLabels;
    bool per_unit = false;
    BackupChoice backup = BackupChoice::simple;
    std::string per_unit_hint; // empty: the host offers no hint

    // Answers in order; once used up, the first choice (OK or Yes).
    std::deque<MessageAnswer> answers;
    // Each pending event runs when dispatched.
    std::deque<std::function<void()>> pending_events;

    std::vector<ShownMessage> messages;
    std::vector<FileRecord> records; // told at the end of each file's turn
    std::vector<int> selected;
    // "enable 0", "enable 1", "message <text>", "close", "swap <source>", "swapped"
    std::vector<std::string> trace;
    int close_calls = 0;

    int ItemCount() override { return int(items.size()); }
    std::optional<std::string> ItemText(int i) override {
        if (i < 0 || i >= int(items.size()))
            return std::nullopt;
        return items[i];
    }
    std::string ItemSubfolder(int i) override {
        return i >= 0 && i < int(subfolders.size()) ? subfolders[i] : std::string();
    }
    void SelectItem(int i) override { selected.push_back(i); }
    void FileDone(const FileRecord& record) override { records.push_back(record); }
    std::string DestinationText() override { return destination; }
    std::string StartText() override { return start; }
    std::optional<int> IncrementValue() override { return increment; }
    FormOption FormChoice() override { return form; }
    bool DebugAsComment() override { return debug_as_comment; }
    bool Truncate73to80() override { return truncate_73_80; }
    int FixedLineLength() override { return fixed_line_length; }
    int MaxLabels() override { return max_labels; }
    bool PerUnit() override { return per_unit; }
    BackupChoice Backup() override { return backup; }
    std::string PerUnitHint() override { return per_unit_hint; }

    MessageAnswer ShowMessage(std::string_view text, std::optional<std::string_view> caption,
                              MessageButtons buttons, MessageIcon icon) override {
        ShownMessage shown{std::string(text),
                           caption ? std::optional<std::string>(std::string(*caption))
                                   : std::nullopt,
                           buttons, icon};
        messages.push_back(shown);
        trace.push_back("message " + shown.text);
        if (!answers.empty()) {
            MessageAnswer answer = answers.front();
            answers.pop_front();
            return answer;
        }
        return buttons == MessageButtons::YesNo ? MessageAnswer::Yes : MessageAnswer::Ok;
    }

    bool DispatchPendingEvent() override {
        if (pending_events.empty())
            return false;
        std::function<void()> event = std::move(pending_events.front());
        pending_events.pop_front();
        event();
        return true;
    }

    void EnableActions(bool on) override { trace.push_back(on ? "enable 1" : "enable 0"); }
    void CloseMainWindow() override {
        ++close_calls;
        trace.push_back("close");
    }

    void BeforeInPlaceSwap(const InPlaceSwap& swap) override {
        trace.push_back("swap " + swap.source);
    }
    void AfterInPlaceSwap() override { trace.push_back("swapped"); }

    const ShownMessage& last_message() const { return messages.back(); }
};

} // namespace vornel::testing
