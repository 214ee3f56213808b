#include "app/preview_run.h"

#include "batch/renumber_batch.h"
#include "renumber/renumber_source_file.h"
#include "verify/temp_folder.h"

namespace vornel::app {
namespace {

// The dialog's progress for the entries of the list the preview runs over.
class RowsFrom : public ProgressSink {
public:
    RowsFrom(ProgressSink& front, int first) : front_(front), first_(first) {}
    void RunStarted(int files) override { front_.RunStarted(files); }
    void RunEnded() override { front_.RunEnded(); }
    void RunAbandoned() override { front_.RunAbandoned(); }
    void FileStarted(int index, std::string_view path) override {
        front_.FileStarted(first_ + index, path);
    }

private:
    ProgressSink& front_;
    int first_;
};

// The front end's messages but the summary, which is kept.
class KeptSummary : public MessageSink {
public:
    explicit KeptSummary(MessageSink& front) : front_(front) {}
    void Show(const Message& message) override {
        if (message.kind == MessageKind::summary) {
            summary = std::string(message.text);
            return;
        }
        front_.Show(message);
    }
    void Note(std::string_view text) override { front_.Note(text); }

    std::string summary;

private:
    MessageSink& front_;
};

} // namespace

PreviewResult RunPreview(const RunSettings& settings, const FrontEnd& front,
                         std::optional<int> only_row) {
    PreviewResult result;
    verify::TempFolder folder("talvix-preview-");
    if (!folder.ok())
        return result;
    result.started = true;
    const DiffPreviewSettings preview{folder.path(), DiffColor::never};
    RunSettings run = PreviewRunSettings(settings, preview);
    if (only_row) {
        const std::size_t row = std::size_t(*only_row);
        run.files = row < settings.files.size() ? std::vector<std::string>{settings.files[row]}
                                                : std::vector<std::string>{};
        run.subfolders = row < settings.subfolders.size()
                             ? std::vector<std::string>{settings.subfolders[row]}
                             : std::vector<std::string>{};
    }
    std::ostringstream diff;
    RowsFrom rows(front.progress, only_row.value_or(0));
    DiffPreviewSink diffs(preview, front.messages, diff);
    ProgressSinks progress{&rows, &diffs};
    KeptSummary messages(front.messages);
    RunRenumberBatch(run, {progress, front.questions, messages});
    // The log of the preview lies in the folder removed now.
    close_renumbering_log();
    result.diff = diff.str();
    result.summary = messages.summary;
    result.complete = !diffs.read_failed() && !diffs.output_failed();
    return result;
}

} // namespace vornel::app
