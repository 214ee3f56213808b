// The batch host of a renumbering preview: another front end's host with one
// change.  The engine writes into a private temporary folder instead of the
// user's folders, and after each job the changes are written to a stream as a
// unified diff; the source, its folder and the current directory stay as they
// are.  The console's `--diff` and the dialog's "Preview..." both run it.
#pragma once

#include "batch/batch_host.h"
#include "batch/diff_preview.h"

#include <iosfwd>
#include <string>

namespace vornel {

struct DiffPreviewSettings {
    // An existing private folder (without a trailing separator) that the
    // caller removes after the run, once the renumbering log is closed.
    // With in_memory, the name the outputs are given in it, which is never
    // made: the renumbered texts and the log stay in memory.
    std::string preview_folder;
    DiffColor color = DiffColor::never;
    // The renumbered texts are kept in memory wherever the real run could
    // write (the run's verification is then off: the caller sees to that).
    bool in_memory = false;
};

class DiffPreviewHost : public BatchHost {
public:
    DiffPreviewHost(BatchHost& front_end, DiffPreviewSettings settings, std::ostream& out);

    int ItemCount() override { return front_end_.ItemCount(); }
    std::optional<std::string> ItemText(int i) override { return front_end_.ItemText(i); }
    void SelectItem(int i) override { front_end_.SelectItem(i); }
    std::string DestinationText() override;
    std::string ItemSubfolder(int i) override { return front_end_.ItemSubfolder(i); }
    std::string StartText() override { return front_end_.StartText(); }
    std::optional<int> IncrementValue() override { return front_end_.IncrementValue(); }
    FormOption FormChoice() override { return front_end_.FormChoice(); }
    bool DebugAsComment() override { return front_end_.DebugAsComment(); }
    bool Truncate73to80() override { return front_end_.Truncate73to80(); }
    int FixedLineLength() override { return front_end_.FixedLineLength(); }
    std::string WayOutOfLongLines(int longer) override {
        return front_end_.WayOutOfLongLines(longer);
    }
    int MaxLabels() override { return front_end_.MaxLabels(); }
    std::vector<std::string> IncludeFolders() override { return front_end_.IncludeFolders(); }
    int Jobs() override { return front_end_.Jobs(); }
    void Note(std::string_view text) override { front_end_.Note(text); }
    bool KeepsOutputs() override { return false; }
    bool PerUnit() override { return front_end_.PerUnit(); }
    std::string PerUnitHint() override { return front_end_.PerUnitHint(); }
    MessageAnswer ShowMessage(std::string_view text, std::optional<std::string_view> caption,
                              MessageButtons buttons, MessageIcon icon) override {
        return front_end_.ShowMessage(text, caption, buttons, icon);
    }
    bool DispatchPendingEvent() override { return front_end_.DispatchPendingEvent(); }
    void EnableActions(bool on) override { front_end_.EnableActions(on); }
    void CloseMainWindow() override { front_end_.CloseMainWindow(); }
    verify::VerifySettings VerifyChoice() override { return front_end_.VerifyChoice(); }
    void FileRenumbered(std::string_view source_path, std::string_view renumbered_path,
                        int result) override;
    // A destination the real run would refuse is handed on, and then the
    // run goes through the private folder to fail as that run would.
    bool KeepsTextsInMemory() override;
    void TextRenumbered(std::string_view source_path, std::string_view renumbered_text,
                        int result) override;
    // The record names the output where the real run would put it.
    void FileDone(const FileRecord& record) override;

    // True once a file's diff could not be made because the source or its
    // renumbered text could not be read; the front end was shown a message.
    bool read_failed() const { return read_failed_; }
    // True once the stream refused a diff (a full disk, a closed pipe).
    bool output_failed() const { return output_failed_; }

private:
    // Writes the diff of the source's text and its renumbered text.
    void WriteDiff(std::string_view source_path, const std::string& before, std::string_view after);
    void SourceNotRead(std::string_view source_path, bool source_read);

    BatchHost& front_end_;
    DiffPreviewSettings settings_;
    std::ostream& out_;
    bool read_failed_ = false;
    bool output_failed_ = false;
};

// An output path of the preview (in `preview_folder`) as the run with the
// destination typed would name it; any other path as it is.
std::string OutputOfRealRun(const std::string& output, const std::string& preview_folder,
                            std::string_view destination_text);

// The name a file goes by in the diff headers: a path below the current
// directory relative to it, any other path as given.
std::string DiffLabel(std::string_view path);

} // namespace vornel
