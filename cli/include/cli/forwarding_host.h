// A batch host that hands every operation on to another host: the base of the
// console front end's hosts that change one or two operations of the one
// beneath them (the check, the report).
#pragma once

#include "batch/batch_host.h"

namespace vornel::cli {

// Passes each call declared here to the host given at construction and returns that host's answer
// unchanged, keeping no state but the reference to it. A derived host overrides the operations it
// changes and reaches the host beneath through inner(), so hosts can be stacked, a call travelling
// from the outermost inwards until some override stops it. The host beneath knows nothing of the
// one above: calls it makes on itself do not come back up through the overrides.
class ForwardingHost : public BatchHost {
public:
    // Chosen for an argument typed as BatchHost&; one typed as ForwardingHost& selects the copy
    // constructor instead, which adds no layer.
    explicit ForwardingHost(BatchHost& inner) : inner_(inner) {}

    // Item numbers go down untranslated, so an override that hides the first item must pass i + 1
    // in ItemText, SelectItem and ItemSubfolder alike and lower the count by one.
    int ItemCount() override { return inner_.ItemCount(); }
    std::optional<std::string> ItemText(int i) override { return inner_.ItemText(i); }
    void SelectItem(int i) override { inner_.SelectItem(i); }
    std::string DestinationText() override { return inner_.DestinationText(); }
    std::string ItemSubfolder(int i) override { return inner_.ItemSubfolder(i); }
    std::string StartText() override { return inner_.StartText(); }
    std::optional<int> IncrementValue() override { return inner_.IncrementValue(); }
    FormOption FormChoice() override { return inner_.FormChoice(); }
    bool DebugAsComment() override { return inner_.DebugAsComment(); }
    bool Truncate73to80() override { return inner_.Truncate73to80(); }
    int FixedLineLength() override { return inner_.FixedLineLength(); }
    std::string WayOutOfLongLines(int longer) override { return inner_.WayOutOfLongLines(longer); }
    int MaxLabels() override { return inner_.MaxLabels(); }
    std::vector<std::string> IncludeFolders() override { return inner_.IncludeFolders(); }
    int Jobs() override { return inner_.Jobs(); }
    BackupChoice Backup() override { return inner_.Backup(); }
    void Note(std::string_view text) override { inner_.Note(text); }
    bool PerUnit() override { return inner_.PerUnit(); }
    std::string PerUnitHint() override { return inner_.PerUnitHint(); }
    MessageAnswer ShowMessage(std::string_view text, std::optional<std::string_view> caption,
                              MessageButtons buttons, MessageIcon icon) override {
        return inner_.ShowMessage(text, caption, buttons, icon);
    }
    bool DispatchPendingEvent() override { return inner_.DispatchPendingEvent(); }
    void EnableActions(bool on) override { inner_.EnableActions(on); }
    void CloseMainWindow() override { inner_.CloseMainWindow(); }
    verify::VerifySettings VerifyChoice() override { return inner_.VerifyChoice(); }
    void FileRenumbered(std::string_view source_path, std::string_view renumbered_path,
                        int result) override {
        inner_.FileRenumbered(source_path, renumbered_path, result);
    }
    bool KeepsTextsInMemory() override { return inner_.KeepsTextsInMemory(); }
    void TextRenumbered(std::string_view source_path, std::string_view renumbered_text,
                        int result) override {
        inner_.TextRenumbered(source_path, renumbered_text, result);
    }
    void FileDone(const FileRecord& record) override { inner_.FileDone(record); }
    bool KeepsOutputs() override { return inner_.KeepsOutputs(); }
    // The two swap calls are forwarded independently; an override that drops one leaves the host
    // beneath with an unpaired call.
    void BeforeInPlaceSwap(const InPlaceSwap& swap) override { inner_.BeforeInPlaceSwap(swap); }
    void AfterInPlaceSwap() override { inner_.AfterInPlaceSwap(); }

protected:
    // An override must call inner().FileDone(record), say, since a plain FileDone(record) would
    // call itself without end.
    BatchHost& inner() { return inner_; }

private:
    // Not owned: it must outlive this object.
    BatchHost& inner_;
};

} // namespace vornel::cli
