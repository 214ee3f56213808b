#include "app/preview_run.h"

#include "batch/renumber_batch.h"
#include "verify/temp_folder.h"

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
    verify::TempFolder folder("talvix-preview-");
    if (!folder.ok())
        return result;
    result.started = true;
    std::ostringstream diff;
    DialogPreviewHost host(front_end, {folder.path(), DiffColor::never}, diff, only_row);
    RunRenumberBatch(host, session);
    // The log of the preview lies in the folder removed now.
    session.renumbering_log.close();
    result.diff = diff.str();
    result.summary = host.summary;
    result.complete = !host.read_failed() && !host.output_failed();
    return result;
}

} // namespace vornel::app
