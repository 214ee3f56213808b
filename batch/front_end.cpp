/*
 * Gives the batch runs small helpers between their settings and whatever front end drives them.
 * Start and increment are read and range-checked in one call, and a message goes either to the
 * message sink or to the question asker, depending on its buttons. ProgressSinks passes each
 * progress call on to its sinks in the order they were listed, before returning to the run.
 */
#include "batch/front_end.h"

#include "batch/leading_number.h"

namespace vornel {

namespace {

constexpr int kMinStart = 1;
constexpr int kMaxStart = 90000;
constexpr int kMinIncrement = 1;
constexpr int kMaxIncrement = 9000;

} // namespace

// 0 stands for no limit and is spelled "none"; 132 gives "use --fixed-line-length 132 or
// --columns-73-80 keep".
std::string ConsoleWayOutOfLongLines(int longer) {
    return "use --fixed-line-length " +
           (longer == 0 ? std::string("none") : std::to_string(longer)) +
           " or --columns-73-80 keep";
}

// Both outputs are written even when the result is false, so callers must test the result before
// using them.
bool ReadStartAndIncrement(const RunSettings& settings, int& start, int& increment) {
    start = LeadingNumber(settings.start);
    const std::optional<int> whole = WholeNumber(settings.increment);
    // An increment that is not a whole number becomes 0, which is also below the minimum of 1.
    increment = whole.value_or(0);
    return start >= kMinStart && start <= kMaxStart && whole && increment >= kMinIncrement &&
           increment <= kMaxIncrement;
}

ProgressSinks::ProgressSinks(std::initializer_list<ProgressSink*> sinks) {
    for (ProgressSink* sink : sinks) {
        // Null entries are dropped here, so the forwarding loops can call through each pointer
        // unchecked; a caller may pass null for a sink it does not have.
        if (sink != nullptr)
            sinks_.push_back(sink);
    }
}

void ProgressSinks::RunStarted(int files) {
    for (ProgressSink* sink : sinks_)
        sink->RunStarted(files);
}

void ProgressSinks::RunEnded() {
    for (ProgressSink* sink : sinks_)
        sink->RunEnded();
}

void ProgressSinks::RunAbandoned() {
    for (ProgressSink* sink : sinks_)
        sink->RunAbandoned();
}

void ProgressSinks::FileStarted(int index, std::string_view path) {
    for (ProgressSink* sink : sinks_)
        sink->FileStarted(index, path);
}

void ProgressSinks::FileRenumbered(std::string_view source_path, std::string_view renumbered_path,
                                   int result) {
    for (ProgressSink* sink : sinks_)
        sink->FileRenumbered(source_path, renumbered_path, result);
}

void ProgressSinks::TextRenumbered(std::string_view source_path, std::string_view renumbered_text,
                                   int result) {
    for (ProgressSink* sink : sinks_)
        sink->TextRenumbered(source_path, renumbered_text, result);
}

void ProgressSinks::BeforeInPlaceSwap(const InPlaceSwap& swap) {
    for (ProgressSink* sink : sinks_)
        sink->BeforeInPlaceSwap(swap);
}

void ProgressSinks::AfterInPlaceSwap() {
    for (ProgressSink* sink : sinks_)
        sink->AfterInPlaceSwap();
}

void ProgressSinks::FileDone(const FileRecord& record) {
    for (ProgressSink* sink : sinks_)
        sink->FileDone(record);
}

MessageAnswer ShowOrAsk(const FrontEnd& front, const Message& message, MessageButtons buttons) {
    // Only messages with a choice of buttons need a real answer; a plain Ok message is shown and
    // counts as answered with Ok.
    if (buttons != MessageButtons::Ok)
        return front.questions.Ask(message, buttons);
    front.messages.Show(message);
    return MessageAnswer::Ok;
}

} // namespace vornel
