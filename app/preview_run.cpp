#include "app/preview_run.h"

#include "batch/batch_steps.h"
#include "batch/diff_preview_host.h"
#include "batch/renumber_batch.h"
#include "batch/run_state.h"
#include "verify/temp_folder.h"

#include <QMetaObject>
#include <QTimer>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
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
    // moved on by the time a late call would be made.  While the window asks
    // the user whether to stop, the call waits for the answer.
    auto attempt = std::make_shared<std::function<void()>>();
    *attempt = [this, channel, answer, call = std::move(call),
                weak = std::weak_ptr(attempt)]() mutable {
        {
            std::lock_guard<std::mutex> guard(channel->mutex);
            if (channel->abandoned)
                return;
        }
        if (questions_held_) {
            if (std::shared_ptr<std::function<void()>> again = weak.lock())
                QTimer::singleShot(20, this, [again] { (*again)(); });
            return;
        }
        R value = call();
        std::lock_guard<std::mutex> guard(channel->mutex);
        answer->value = std::move(value);
        answer->given = true;
        channel->answered.notify_all();
    };
    QMetaObject::invokeMethod(
        this, [attempt] { (*attempt)(); }, Qt::QueuedConnection);
    channel->answered.wait(lock, [&] { return answer->given || channel->abandoned; });
    return answer->given ? std::move(*answer->value) : fallback;
}

void PreviewRun::PostToUi(std::function<void()> call) {
    std::lock_guard<std::mutex> lock(channel_->mutex);
    if (!channel_->abandoned)
        QMetaObject::invokeMethod(this, std::move(call), Qt::QueuedConnection);
}

// What the front end says of the list and of the options when the preview
// starts: taken on the user interface's thread, read by the run's.  The list
// cannot change while the preview runs, and the run reads its options once.
struct PreviewRun::Snapshot {
    explicit Snapshot(BatchHost& ui)
        : item_count(ui.ItemCount()), destination(ui.DestinationText()), start(ui.StartText()),
          increment(ui.IncrementValue()), debug_as_comment(ui.DebugAsComment()),
          truncate_73_80(ui.Truncate73to80()), fixed_line_length(ui.FixedLineLength()),
          max_labels(ui.MaxLabels()), include_folders(ui.IncludeFolders()), per_unit(ui.PerUnit()),
          per_unit_hint(ui.PerUnitHint()), verification(ui.VerifyChoice()), jobs(ui.Jobs()),
          backup(ui.Backup()) {
        for (int i = 0; i < item_count; ++i) {
            items.push_back(ui.ItemText(i));
            subfolders.push_back(ui.ItemSubfolder(i));
        }
    }

    int item_count;
    std::vector<std::optional<std::string>> items;
    std::vector<std::string> subfolders;
    std::string destination;
    std::string start;
    std::optional<int> increment;
    bool debug_as_comment;
    bool truncate_73_80;
    int fixed_line_length;
    int max_labels;
    std::vector<std::string> include_folders;
    bool per_unit;
    std::string per_unit_hint;
    verify::VerifySettings verification;
    int jobs;
    BackupChoice backup;
};

// The front end as the run's thread sees it: the list and the options as they
// were at the start; the form, which a run follows as it is changed, and
// each message are asked for on the user interface's thread, the run waiting
// for the answer.  Events are the user interface's own business; a stop
// asked for there is turned into the run's interrupt, whose question the
// user has answered already.
class PreviewRun::UiThreadHost : public BatchHost {
public:
    UiThreadHost(PreviewRun& run, const Snapshot& values)
        : run_(run), ui_(run.front_end_), values_(values) {}

    int ItemCount() override { return values_.item_count; }
    std::optional<std::string> ItemText(int i) override {
        return i >= 0 && i < values_.item_count ? values_.items[static_cast<std::size_t>(i)]
                                                : std::nullopt;
    }
    std::string ItemSubfolder(int i) override {
        return i >= 0 && i < values_.item_count ? values_.subfolders[static_cast<std::size_t>(i)]
                                                : std::string();
    }
    // The preview shows its own progress; the list's selection stays.
    void SelectItem(int) override {}
    std::string DestinationText() override { return values_.destination; }
    std::string StartText() override { return values_.start; }
    std::optional<int> IncrementValue() override { return values_.increment; }
    bool DebugAsComment() override { return values_.debug_as_comment; }
    bool Truncate73to80() override { return values_.truncate_73_80; }
    int FixedLineLength() override { return values_.fixed_line_length; }
    int MaxLabels() override { return values_.max_labels; }
    std::vector<std::string> IncludeFolders() override { return values_.include_folders; }
    bool PerUnit() override { return values_.per_unit; }
    std::string PerUnitHint() override { return values_.per_unit_hint; }
    verify::VerifySettings VerifyChoice() override { return values_.verification; }
    int Jobs() override { return values_.jobs; }
    BackupChoice Backup() override { return values_.backup; }

    FormOption FormChoice() override {
        return run_.CallOnUi([&ui = ui_] { return ui.FormChoice(); }, FormOption::Auto);
    }
    std::string WayOutOfLongLines(int longer) override {
        return run_.CallOnUi([&ui = ui_, longer] { return ui.WayOutOfLongLines(longer); },
                             std::string());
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
    const Snapshot& values_;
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

PreviewRun::PreviewRun(BatchHost& front_end, std::optional<int> only_row,
                       const BatchEngines& engines, QObject* parent)
    : QObject(parent), front_end_(front_end), only_row_(only_row),
      channel_(std::make_shared<Channel>()) {
    session_.engines = engines;
}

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
    snapshot_ = std::make_unique<Snapshot>(front_end_);
    thread_ = std::thread([this] { Work(); });
}

void PreviewRun::Stop() {
    stop_.store(true);
}

void PreviewRun::Work() {
    PreviewResult result;
    // The preview keeps the renumbered texts in memory; with verification
    // they go into a private folder, as the compiler reads files.
    const bool in_memory = !snapshot_->verification.enabled;
    std::optional<verify::TempFolder> folder;
    if (!in_memory)
        folder.emplace("talvix-preview-");
    if (in_memory || folder->ok()) {
        result.started = true;
        DiffLineBuffer buffer([this](DiffLines lines) {
            PostToUi([this, lines = std::move(lines)] { emit linesArrived(lines); });
        });
        std::ostream diff(&buffer);
        UiThreadHost ui(*this, *snapshot_);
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
        // In memory, the name the outputs are given (never made).
        DialogPreviewHost host(ui,
                               {in_memory ? std::string("<talvix-preview>") : folder->path(),
                                DiffColor::never, in_memory},
                               diff, only_row_, progress);
        try {
            const RunOutcome outcome = RunRenumberBatch(host, session_);
            result.stopped = outcome.end == RunEnd::interrupted;
        } catch (const std::exception& error) {
            // Nothing may leave the thread; the user is told, the window
            // keeps what it has shown.
            result.failure = error.what();
        }
        // The preview's own log lies in memory or in the folder removed now.
        session_.renumbering_log.close();
        buffer.Finish();
        result.summary = host.summary;
        result.complete = !host.read_failed() && !host.output_failed() && result.failure.empty();
        result.close_asked = ui.close_asked;
    }
    PostToUi([this, result] {
        if (thread_.joinable())
            thread_.join();
        result_ = result;
        running_ = false;
        emit runEnded();
    });
}

} // namespace vornel::app
