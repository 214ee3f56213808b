#include "app/preview_run.h"

#include "batch/renumber_batch.h"
#include "verify/temp_folder.h"

#include <optional>
#include <string>

namespace vornel::app {
namespace {

class DialogPreviewHost : public DiffPreviewHost {
public:
    DialogPreviewHost(BatchHost& front_end, DiffPreviewSettings settings, std::ostream& out,
                      std::optional<int> only_row)
        : DiffPreviewHost(front_end, std::move(settings), out), front_end_(front_end),
          only_row_(only_row) {}

    int ItemCount() override { return only_row_ ? 1 : DiffPreviewHost::ItemCount(); }
    std::optional<std::string> ItemText(int i) override {
        return DiffPreviewHost::ItemText(only_row_ ? *only_row_ + i : i);
    }
    void SelectItem(int i) override { DiffPreviewHost::SelectItem(only_row_ ? *only_row_ + i : i); }
    MessageAnswer ShowMessage(std::string_view text, std::optional<std::string_view> caption,
                              MessageButtons buttons, MessageIcon icon) override {
        // The summary is the only message without a caption that informs.
        if (!caption && icon == MessageIcon::Information && buttons == MessageButtons::Ok) {
            summary = std::string(text);
            return MessageAnswer::Ok;
        }
        return front_end_.ShowMessage(text, caption, buttons, icon);
    }

    std::string summary;

private:
    BatchHost& front_end_;
    std::optional<int> only_row_;
};

} // namespace

PreviewResult RunPreview(BatchHost& front_end, std::optional<int> only_row, BatchSession& session) {
    PreviewResult result;
    // The preview keeps the renumbered texts in memory; with verification
    // they go into a private folder, as the compiler reads files.
    const bool in_memory = !front_end.VerifyChoice().enabled;
    std::optional<verify::TempFolder> folder;
    if (!in_memory) {
        folder.emplace("talvix-preview-");
        if (!folder->ok())
            return result;
    }
    result.started = true;
    std::ostringstream diff;
    // In memory, the name the outputs are given (never made).
    DialogPreviewHost host(
        front_end,
        {in_memory ? std::string("<talvix-preview>") : folder->path(), DiffColor::never, in_memory},
        diff, only_row);
    RunRenumberBatch(host, session);
    // The dialog's log is closed as after a run into another folder; the
    // preview's own log lies in memory or in the folder removed now.
    session.renumbering_log.close();
    session.log_text.clear();
    result.diff = diff.str();
    result.summary = host.summary;
    result.complete = !host.read_failed() && !host.output_failed();
    return result;
}

} // namespace vornel::app
