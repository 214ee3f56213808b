#include "app/preview_run.h"

#include "batch/batch_steps.h"
#include "batch/diff_preview_host.h"
#include "batch/renumber_batch.h"
#include "batch/run_state.h"
#include "renumber/renumber_source_file.h"
#include "verify/temp_folder.h"

#include <QMetaObject>
#include <condition_variable>
#include <mutex>
#include <ostream>
#include <utility>

namespace vornel::app {

// What the run's thread and the user interface's thread share: the run waits
// here for the answers of the other, until the other goes away.
struct PreviewRun::Channel {
    std::mutex mutex;
    std::condition_variable answered;
    bool abandoned = false;
};

template <typename R, typename F> R PreviewRun::CallOnUi(F call, R fallback) {
    struct Answer {
        bool given = false;
        std::optional<R> value;
    };
    auto answer = std::make_shared<Answer>();
    std::shared_ptr<Channel> channel = channel_;
    std::unique_lock<std::mutex> lock(channel->mutex);
    if (channel->abandoned)
        return fallback;
    // The call owns copies of what it uses: a run that stopped waiting has
    // moved on by the time a late call would be made.
    QMetaObject::invokeMethod(
        this,
        [channel, answer, call = std::move(call)]() mutable {
            {
                std::lock_guard<std::mutex> guard(channel->mutex);
                if (channel->abandoned)
                    return;
            }
            R value = call();
            std::lock_guard<std::mutex> guard(channel->mutex);
            answer->value = std::move(value);
            answer->given = true;
            channel->answered.notify_all();
        },
        Qt::QueuedConnection);
    channel->answered.wait(lock, [&] { return answer->given || channel->abandoned; });
    return answer->given ? std::move(*answer->value) : fallback;
}

void PreviewRun::PostToUi(std::function<void()> call) {
    std::lock_guard<std::mutex> lock(channel_->mutex);
    if (!channel_->abandoned)
        QMetaObject::invokeMethod(this, std::move(call), Qt::QueuedConnection);
}

// The front end as the run's thread sees it: each question goes to the user
// interface's thread and waits for its answer there.  Events are the user
// interface's own business; a stop asked for there is turned into the run's
// interrupt, whose question the user has answered already.
class PreviewRun::UiThreadHost : public BatchHost {
public:
    explicit UiThreadHost(PreviewRun& run) : run_(run), ui_(run.front_end_) {}

    int ItemCount() override {
        return run_.CallOnUi([&ui = ui_] { return ui.ItemCount(); }, 0);
    }
    std::optional<std::string> ItemText(int i) override {
        return run_.CallOnUi([&ui = ui_, i] { return ui.ItemText(i); },
                             std::optional<std::string>());
    }
    // The preview shows its own progress; the list's selection stays.
    void SelectItem(int) override {}
    std::string DestinationText() override {
        return run_.CallOnUi([&ui = ui_] { return ui.DestinationText(); }, std::string());
    }
    std::string ItemSubfolder(int i) override {
        return run_.CallOnUi([&ui = ui_, i] { return ui.ItemSubfolder(i); }, std::string());
    }
    std::string StartText() override {
        return run_.CallOnUi([&ui = ui_] { return ui.StartText(); }, std::string());
    }
    std::optional<int> IncrementValue() override {
        return run_.CallOnUi([&ui = ui_] { return ui.IncrementValue(); }, std::optional<int>());
    }
    FormOption FormChoice() override {
        return run_.CallOnUi([&ui = ui_] { return ui.FormChoice(); }, FormOption::Auto);
    }
    bool DebugAsComment() override {
        return run_.CallOnUi([&ui = ui_] { return ui.DebugAsComment(); }, false);
    }
    bool Truncate73to80() override {
        return run_.CallOnUi([&ui = ui_] { return ui.Truncate73to80(); }, false);
    }
    int FixedLineLength() override {
        return run_.CallOnUi([&ui = ui_] { return ui.FixedLineLength(); }, kDefaultFixedLineLength);
    }
    std::string WayOutOfLongLines(int longer) override {
        return run_.CallOnUi([&ui = ui_, longer] { return ui.WayOutOfLongLines(longer); },
                             std::string());
    }
    int MaxLabels() override {
        return run_.CallOnUi([&ui = ui_] { return ui.MaxLabels(); }, kDefaultMaxLabels);
    }
    std::vector<std::string> IncludeFolders() override {
        return run_.CallOnUi([&ui = ui_] { return ui.IncludeFolders(); },
                             std::vector<std::string>());
    }
    bool PerUnit() override {
        return run_.CallOnUi([&ui = ui_] { return ui.PerUnit(); }, false);
    }
    std::string PerUnitHint() override {
        return run_.CallOnUi([&ui = ui_] { return ui.PerUnitHint(); }, std::string());
    }
    verify::VerifySettings VerifyChoice() override {
        return run_.CallOnUi([&ui = ui_] { return ui.VerifyChoice(); }, verify::VerifySettings{});
    }
    int Jobs() override {
        return run_.CallOnUi([&ui = ui_] { return ui.Jobs(); }, 1);
    }
    BackupChoice Backup() override {
        return run_.CallOnUi([&ui = ui_] { return ui.Backup(); }, BackupChoice::simple);
    }
    void Note(std::string_view text) override {
        run_.PostToUi([&ui = ui_, text = std::string(text)] { ui.Note(text); });
    }
    void FileDone(const FileRecord& record) override {
        run_.PostToUi([&ui = ui_, record] { ui.FileDone(record); });
    }

    MessageAnswer ShowMessage(std::string_view text, std::optional<std::string_view> caption,
                              MessageButtons buttons, MessageIcon icon) override {
        // Once stopped, the run's questions are answered as a stop: the
        // interrupt confirmed, a file's Cancel.
        const MessageAnswer stop = buttons == MessageButtons::YesNo      ? MessageAnswer::Yes
                                   : buttons == MessageButtons::OkCancel ? MessageAnswer::Cancel
                                                                         : MessageAnswer::Ok;
        if (run_.stop_.load() && buttons != MessageButtons::Ok)
            return stop;
        std::optional<std::string> title;
        if (caption)
            title = std::string(*caption);
        return run_.CallOnUi(
            [&ui = ui_, text = std::string(text), title, buttons, icon] {
                return ui.ShowMessage(
                    text, title ? std::optional<std::string_view>(*title) : std::nullopt, buttons,
                    icon);
            },
            stop);
    }
    bool DispatchPendingEvent() override {
        if (!run_.stop_.load() || interrupted_)
            return false;
        interrupted_ = true;
        interrupt_requested = true;
        return true;
    }
    // The dialog turns its actions off and on around the whole preview.
    void EnableActions(bool) override {}
    void CloseMainWindow() override { close_asked = true; }

    bool close_asked = false;

private:
    PreviewRun& run_;
    BatchHost& ui_;
    bool interrupted_ = false;
};

namespace {

// The preview host of the dialog: one entry of the list or all of them, the
// summary kept instead of shown, and the progress told as each file starts.
class DialogPreviewHost : public DiffPreviewHost {
public:
    using Progress = std::function<void(int index, int count, int row, const std::string& path)>;
    DialogPreviewHost(BatchHost& front_end, DiffPreviewSettings settings, std::ostream& out,
                      std::optional<int> only_row, Progress progress)
        : DiffPreviewHost(front_end, std::move(settings), out), front_end_(front_end),
          only_row_(only_row), progress_(std::move(progress)) {}

    int ItemCount() override {
        if (!count_)
            count_ = only_row_ ? 1 : DiffPreviewHost::ItemCount();
        return *count_;
    }
    std::optional<std::string> ItemText(int i) override {
        return DiffPreviewHost::ItemText(Row(i));
    }
    void SelectItem(int i) override {
        progress_(i, ItemCount(), Row(i), DiffPreviewHost::ItemText(Row(i)).value_or(""));
    }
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
    int Row(int i) const { return only_row_ ? *only_row_ + i : i; }

    BatchHost& front_end_;
    std::optional<int> only_row_;
    Progress progress_;
    std::optional<int> count_;
};

QString Wide(const std::string& text) {
    return QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

PreviewRun::PreviewRun(BatchHost& front_end, std::optional<int> only_row, QObject* parent)
    : QObject(parent), front_end_(front_end), only_row_(only_row),
      channel_(std::make_shared<Channel>()) {}

PreviewRun::~PreviewRun() {
    stop_.store(true);
    {
        std::lock_guard<std::mutex> lock(channel_->mutex);
        channel_->abandoned = true;
        channel_->answered.notify_all();
    }
    if (thread_.joinable())
        thread_.join();
}

void PreviewRun::Start() {
    if (running_ || thread_.joinable())
        return;
    running_ = true;
    result_ = PreviewResult{};
    thread_ = std::thread([this] { Work(); });
}

void PreviewRun::Stop() {
    stop_.store(true);
}

void PreviewRun::Work() {
    PreviewResult result;
    verify::TempFolder folder("talvix-preview-");
    if (folder.ok()) {
        result.started = true;
        DiffLineBuffer buffer([this](DiffLines lines) {
            PostToUi([this, lines = std::move(lines)] { emit linesArrived(lines); });
        });
        std::ostream diff(&buffer);
        UiThreadHost ui(*this);
        // Progress is told as it stands when the user interface gets to it:
        // a run of small files does not queue a paint per file.
        struct Latest {
            std::mutex mutex;
            int index = 0, count = 0, row = 0;
            QString path;
            bool posted = false;
        };
        auto latest = std::make_shared<Latest>();
        auto progress = [this, latest](int index, int count, int row, const std::string& path) {
            std::lock_guard<std::mutex> lock(latest->mutex);
            latest->index = index;
            latest->count = count;
            latest->row = row;
            latest->path = Wide(path);
            if (std::exchange(latest->posted, true))
                return;
            PostToUi([this, latest] {
                std::unique_lock<std::mutex> lock(latest->mutex);
                latest->posted = false;
                const int index = latest->index, count = latest->count, row = latest->row;
                const QString path = latest->path;
                lock.unlock();
                emit fileStarted(index, count, row, path);
            });
        };
        DialogPreviewHost host(ui, {folder.path(), DiffColor::never}, diff, only_row_, progress);
        RunRenumberBatch(host);
        // The log of the preview lies in the folder removed now.
        close_renumbering_log();
        buffer.Finish();
        result.summary = host.summary;
        result.complete = !host.read_failed() && !host.output_failed();
        result.close_asked = ui.close_asked;
    }
    result.stopped = stop_.load();
    PostToUi([this, result] {
        if (thread_.joinable())
            thread_.join();
        result_ = result;
        running_ = false;
        emit runEnded();
    });
}

} // namespace vornel::app
