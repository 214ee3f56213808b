// The batch host of `vornel renumber --diff`: the console host with one
// change.  The engine writes into a private temporary folder instead of the
// user's folders, and after each job the changes are printed as a unified
// diff; the source, its folder and the current directory stay as they are.
#pragma once

#include "batch/batch_host.h"
#include "cli/command_line.h"
#include "cli/diff_preview.h"

#include <iosfwd>
#include <string>

namespace vornel::cli {

class DiffPreviewHost : public BatchHost {
public:
    // `preview_folder` is an existing private folder (without a trailing
    // separator) that the caller removes after the run and after the
    // renumbering log has been closed.
    DiffPreviewHost(BatchHost& console, std::string preview_folder, std::ostream& out,
                    DiffColor color);

    int ItemCount() override { return console_.ItemCount(); }
    std::optional<std::string> ItemText(int i) override { return console_.ItemText(i); }
    void SelectItem(int i) override { console_.SelectItem(i); }
    std::string DestinationText() override;
    std::string StartText() override { return console_.StartText(); }
    std::optional<int> IncrementValue() override { return console_.IncrementValue(); }
    FormOption FormChoice() override { return console_.FormChoice(); }
    bool DebugAsComment() override { return console_.DebugAsComment(); }
    bool Truncate73to80() override { return console_.Truncate73to80(); }
    int MaxLabels() override { return console_.MaxLabels(); }
    bool PerUnit() override { return console_.PerUnit(); }
    std::string PerUnitHint() override { return console_.PerUnitHint(); }
    MessageAnswer ShowMessage(std::string_view text, std::optional<std::string_view> caption,
                              MessageButtons buttons, MessageIcon icon) override {
        return console_.ShowMessage(text, caption, buttons, icon);
    }
    bool DispatchPendingEvent() override { return console_.DispatchPendingEvent(); }
    void EnableActions(bool on) override { console_.EnableActions(on); }
    void CloseMainWindow() override { console_.CloseMainWindow(); }
    verify::VerifySettings VerifyChoice() override { return console_.VerifyChoice(); }
    void FileRenumbered(std::string_view source_path, std::string_view renumbered_path,
                        int result) override;

private:
    BatchHost& console_;
    std::string preview_folder_;
    std::ostream& out_;
    DiffColor color_;
};

// Colour for the choice: `automatic` colours when standard output is a terminal.
DiffColor DiffColorFor(ColorChoice choice);

// The name a file goes by in the diff headers: a path below the current
// directory relative to it, any other path as given.
std::string DiffLabel(std::string_view path);

} // namespace vornel::cli
