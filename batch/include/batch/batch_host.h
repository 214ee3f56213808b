// What a batch run needs from its user interface.  The dialog, the console
// front end and the tests each provide one; the batch code knows no other.
#pragma once

#include "batch/file_record.h"
#include "verify/verify_step.h"

#include <optional>
#include <string>
#include <string_view>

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

class BatchHost {
public:
    virtual ~BatchHost() = default;

    // Number of entries in the source list.
    virtual int ItemCount() = 0;
    // Full path of entry i (from 0); nullopt when no entry stands there any more.
    virtual std::optional<std::string> ItemText(int i) = 0;
    // Shows the user which file is being processed.
    virtual void SelectItem(int i) = 0;
    virtual std::string DestinationText() = 0;
    // The folder below the destination folder that entry i's outputs go
    // into (empty, or ending with a separator): a file found below a folder
    // of the list keeps its place in that tree, so that files of one name in
    // different folders do not meet.  Empty for a file named on its own.
    virtual std::string ItemSubfolder(int /*i*/) { return {}; }
    virtual std::string StartText() = 0;
    // The Increment field as a number; nullopt when it is not a whole number.
    virtual std::optional<int> IncrementValue() = 0;
    virtual FormOption FormChoice() = 0;
    virtual bool DebugAsComment() = 0;
    virtual bool Truncate73to80() = 0;
    // The fixed line length: where the statement field of a fixed-form line
    // ends (72, 80, 132, ...; 0 for no limit).  Read once per renumbering run.
    virtual int FixedLineLength() { return kDefaultFixedLineLength; }
    // The way out named in the message of a file refused because truncation
    // would cut a statement line's text past its card: `longer` is a line
    // length that takes such text in (0: no limit).
    virtual std::string WayOutOfLongLines(int longer) {
        return "use --fixed-line-length " +
               (longer == 0 ? std::string("none") : std::to_string(longer)) +
               " or --columns-73-80 keep";
    }
    // The most statement labels one file may hold; read once per renumbering run.
    virtual int MaxLabels() { return kDefaultMaxLabels; }
    // Folders where included files are looked for after the including
    // file's, in order; read once per renumbering run.
    virtual std::vector<std::string> IncludeFolders() { return {}; }
    // State of "Renumber each program unit separately"; false for a host
    // without that choice.
    virtual bool PerUnit() { return false; }
    // The line that tells the user about that choice, added to the message of
    // a file refused for a duplicate label that it would accept; empty for
    // none.
    virtual std::string PerUnitHint() { return {}; }
    // Shows a modal message and waits for the answer.  Without a caption the
    // host shows the application's name.  "\n" in text is a line break.
    virtual MessageAnswer ShowMessage(std::string_view text,
                                      std::optional<std::string_view> caption,
                                      MessageButtons buttons, MessageIcon icon) = 0;
    // Handles one pending user-interface event; false when none was pending.
    virtual bool DispatchPendingEvent() = 0;
    // Enables or disables the renumbering, splitting and file-selection buttons.
    virtual void EnableActions(bool on) = 0;
    // Closes the main window as Quit does when no run is active.
    virtual void CloseMainWindow() = 0;

    // Whether each renumbered file is compiled and compared with its source
    // before it may replace it; read once per renumbering run.  Off for a
    // host without that choice.
    virtual verify::VerifySettings VerifyChoice() { return {}; }
    // Told after each renumbering job that wrote a renumbered file, before any
    // renaming: the source's path and where the renumbered text lies.
    virtual void FileRenumbered(std::string_view /*source_path*/,
                                std::string_view /*renumbered_path*/, int /*result*/) {}
    // True for a host of a preview that keeps the renumbered texts and the
    // log in memory: the run writes nothing, not even into the destination
    // folder, which need not exist; it renumbers no file in place and tells
    // TextRenumbered instead of FileRenumbered.  Read once per run.
    virtual bool KeepsTextsInMemory() { return false; }
    virtual void TextRenumbered(std::string_view /*source_path*/,
                                std::string_view /*renumbered_text*/, int /*result*/) {}
    // False for a host whose destination is a private scratch folder, where
    // an output may be written over by the next file of the same name.
    virtual bool KeepsOutputs() { return true; }
    // Told just before the renumbered file takes the source's name and just
    // after, whatever the swap's outcome; the batch calls nothing else of the
    // host in between, and both are called for every swap.
    virtual void BeforeInPlaceSwap(const InPlaceSwap& /*swap*/) {}
    virtual void AfterInPlaceSwap() {}

    // Told when a file's turn ends, whatever became of it, with the record
    // of its outcome; in list order.
    virtual void FileDone(const FileRecord& /*record*/) {}

    // What an in-place renumbering keeps of each source; read once per run.
    virtual BackupChoice Backup() { return BackupChoice::simple; }

    // How many files may be worked on at once; read once per run.  Whatever
    // the number, what the host is told and asked comes in list order, and
    // files are renamed and replaced in list order.
    virtual int Jobs() { return 1; }

    // A remark on how the run goes (fewer jobs than asked for): no question,
    // no problem of a file.
    virtual void Note(std::string_view /*text*/) {}

    static constexpr int kDefaultMaxLabels = 1000;
    static constexpr int kDefaultFixedLineLength = 72;
};

} // namespace vornel
