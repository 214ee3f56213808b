// What a batch run takes from its front end and tells it.  The front end
// fills a RunSettings value before the run; while the run goes it is told
// its progress (ProgressSink), asked its questions (UserQuestions) and shown
// its messages (MessageSink).  The dialog adapts these to its widgets, the
// console to the terminal, the tests to their records; the batch code knows
// no other front end.
#pragma once

#include "batch/file_record.h"
#include "verify/verify_step.h"

#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vornel {

enum class FormOption { Auto, Fixed, Free };
enum class MessageButtons { Ok, OkCancel, YesNo };
enum class MessageIcon { None, Error, Warning, Information };
enum class MessageAnswer { Ok, Cancel, Yes, No };

// The names of an in-place swap: the renumbered file takes the source's name
// and the previous text stays under old_copy.
struct InPlaceSwap {
    std::string source;
    std::string old_copy;
    std::string renumbered;
};

// What an in-place renumbering keeps of the source: NAME.old (refused when
// it is there already), a new NAME.old.~N~ each time, or nothing.
enum class BackupChoice { simple, numbered, none };

// The way out named in the message of a file refused because truncation
// would cut a statement line's text past its card, as the console names it:
// `longer` is a line length that takes such text in (0: no limit).
std::string ConsoleWayOutOfLongLines(int longer);

// What the user chose for a run, as the front end gives it when the run
// starts.  The form is not here: the dialog's choice may change between two
// files, and is asked as each file's form is decided (UserQuestions).
struct RunSettings {
    static constexpr int kDefaultMaxLabels = 1000;
    static constexpr int kDefaultFixedLineLength = 72;

    // The files of the run, in list order.
    std::vector<std::string> files;
    // The folder below the destination folder that each file's outputs go
    // into (empty, or ending with a separator), by position in `files`; none
    // past its end.  A file found below a folder of the list keeps its place
    // in that tree there, so that files of one name in different folders do
    // not meet.
    std::vector<std::string> subfolders;
    std::string destination; // as typed; empty: beside each source
    // The start number and the increment as the user typed them, read by
    // the batch (ReadStartAndIncrement).
    std::string start = "100";
    std::string increment = "10";
    bool debug_as_comment = false;
    bool truncate_73_80 = false;
    // Where the statement field of a fixed-form line ends (72, 80, 132...;
    // 0 for no limit).
    int fixed_line_length = kDefaultFixedLineLength;
    // How the front end names the way out for a line past its card (see
    // ConsoleWayOutOfLongLines).
    std::function<std::string(int longer)> way_out_of_long_lines = ConsoleWayOutOfLongLines;
    int max_labels = kDefaultMaxLabels; // the most statement labels one file may hold
    // Folders where included files are looked for after the including
    // file's, in order.
    std::vector<std::string> include_folders;
    bool per_unit = false; // each program unit renumbered on its own
    // The line that tells the user about that choice, added to the message of
    // a file refused for a duplicate label that it would accept; empty for
    // none.
    std::string per_unit_hint;
    // Whether each result is compiled and compared with its source before it
    // may replace it.
    verify::VerifySettings verify;
    // False when the destination is a private scratch folder, where an
    // output may be written over by the next file of the same name.
    bool keeps_outputs = true;
    // True for a preview that keeps the renumbered texts and the log in
    // memory: the run writes nothing, not even into the destination folder,
    // which need not exist; it renumbers no file in place and tells
    // TextRenumbered instead of FileRenumbered.
    bool keeps_texts_in_memory = false;
    BackupChoice backup = BackupChoice::simple;
    // How many files may be worked on at once.  Whatever the number, what
    // the front end is told and asked comes in list order, and files are
    // renamed and replaced in list order.
    int jobs = 1;
};

// The start number of `settings` read by LeadingNumber ("120abc" is 120),
// its increment as a whole number (WholeNumber), each checked against its
// range (1-90000, 1-9000); false when either is not a number or outside it.
bool ReadStartAndIncrement(const RunSettings& settings, int& start, int& increment);

// How the run goes, told as it goes.  Every member has nothing to do by
// default; several sinks are told in turn through ProgressSinks.
class ProgressSink {
public:
    virtual ~ProgressSink() = default;

    // The run begins, over `files` files, and ends; both are told for every
    // run but one that ran out of memory, which is abandoned instead: the
    // application is to end.
    virtual void RunStarted(int /*files*/) {}
    virtual void RunEnded() {}
    virtual void RunAbandoned() {}
    // The file at position `index` of the list takes its turn.
    virtual void FileStarted(int /*index*/, std::string_view /*path*/) {}
    // Told after each renumbering job that wrote a renumbered file, before
    // any renaming: the source's path and where the renumbered text lies.
    virtual void FileRenumbered(std::string_view /*source_path*/,
                                std::string_view /*renumbered_path*/, int /*result*/) {}
    // In place of FileRenumbered for a run that keeps its texts in memory:
    // the renumbered text itself.
    virtual void TextRenumbered(std::string_view /*source_path*/,
                                std::string_view /*renumbered_text*/, int /*result*/) {}
    // Told just before a result takes the source's name and just after,
    // whatever the swap's outcome; the batch calls nothing else of the front
    // end in between, and both are called for every swap.
    virtual void BeforeInPlaceSwap(const InPlaceSwap& /*swap*/) {}
    virtual void AfterInPlaceSwap() {}
    // A file's turn ends, whatever became of it, with the record of its
    // outcome; in list order.
    virtual void FileDone(const FileRecord& /*record*/) {}
};

// Several progress sinks told in the order they were added.
class ProgressSinks : public ProgressSink {
public:
    ProgressSinks() = default;
    ProgressSinks(std::initializer_list<ProgressSink*> sinks);
    void Add(ProgressSink& sink) { sinks_.push_back(&sink); }

    void RunStarted(int files) override;
    void RunEnded() override;
    void RunAbandoned() override;
    void FileStarted(int index, std::string_view path) override;
    void FileRenumbered(std::string_view source_path, std::string_view renumbered_path,
                        int result) override;
    void TextRenumbered(std::string_view source_path, std::string_view renumbered_text,
                        int result) override;
    void BeforeInPlaceSwap(const InPlaceSwap& swap) override;
    void AfterInPlaceSwap() override;
    void FileDone(const FileRecord& record) override;

private:
    std::vector<ProgressSink*> sinks_;
};

enum class MessageKind {
    run,     // about the run as a whole (its options, its destination, an interrupt)
    file,    // about one file: its record holds the text as its last message
    summary, // the closing count of a run
};

// One message of a run.  Without a caption the front end shows the
// application's name; "\n" in text is a line break.
struct Message {
    std::string_view text;
    std::optional<std::string_view> caption;
    MessageIcon icon = MessageIcon::None;
    MessageKind kind = MessageKind::run;
    // A file's message: the file's record so far, whose last message is
    // `text`.  Null for any other kind.
    const FileRecord* record = nullptr;
};

// What the run asks the user, and when the user may act.
class UserQuestions {
public:
    virtual ~UserQuestions() = default;

    // Shows `message` with OK and Cancel or with Yes and No, and waits for
    // the answer.
    virtual MessageAnswer Ask(const Message& message, MessageButtons buttons) = 0;
    // The form chosen now: asked when the run starts and whenever a file's
    // form is decided (see RunForm).
    virtual FormOption FormChoice() = 0;
    // Handles one pending user event between two files (a Quit sets
    // interrupt_requested); false when none was pending.
    virtual bool DispatchPendingEvent() { return false; }
};

// What the run shows without asking.
class MessageSink {
public:
    virtual ~MessageSink() = default;

    // Shows `message` with an OK button only, and waits until it is taken in.
    virtual void Show(const Message& message) = 0;
    // A remark on how the run goes (fewer jobs than asked for): no question,
    // no problem of a file.
    virtual void Note(std::string_view /*text*/) {}
};

// The three ways a run talks to its front end.
struct FrontEnd {
    ProgressSink& progress;
    UserQuestions& questions;
    MessageSink& messages;
};

// Shows `message` through the sink for OK, asks it for the other buttons.
MessageAnswer ShowOrAsk(const FrontEnd& front, const Message& message, MessageButtons buttons);

} // namespace vornel
