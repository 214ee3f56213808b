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

namespace {

// A message as the user interface's thread takes it: its own copies of the
// texts and of the file's record, for the run has moved on by then.
struct HeldMessage {
    explicit HeldMessage(const Message& message)
        : text(message.text), icon(message.icon), kind(message.kind) {
        if (message.caption)
            caption = std::string(*message.caption);
        if (message.record != nullptr)
            record = *message.record;
    }
    Message View() const {
        Message message{text, std::nullopt, icon, kind, record ? &*record : nullptr};
        if (caption)
            message.caption = *caption;
        return message;
    }

    std::string text;
    std::optional<std::string> caption;
    MessageIcon icon;
    MessageKind kind;
    std::optional<FileRecord> record;
};

} // namespace

// The front end as the run's thread sees it: the form, which a run follows as
// it is changed, each question and each message are taken on the user
// interface's thread, the run waiting for the answer; the records and the
// notes are posted there.  The summary is kept for the result.  Events are
// the user interface's own business; a stop asked for there is turned into
// the run's interrupt, whose question the user has answered already.
class PreviewRun::UiThreadFrontEnd : public ProgressSink, public UserQuestions, public MessageSink {
public:
    using Progress = std::function<void(int index, std::string_view path)>;
    UiThreadFrontEnd(PreviewRun& run, Progress progress)
        : run_(run), ui_(run.front_end_), progress_(std::move(progress)) {}

    // The dialog turns its actions off and on around the whole preview, and
    // the preview shows its own progress: the list's selection stays.
    void FileStarted(int index, std::string_view path) override { progress_(index, path); }
    void FileDone(const FileRecord& record) override {
        run_.PostToUi([&ui = ui_.progress, record] { ui.FileDone(record); });
    }
    // Out of memory: the main window is asked to close once the preview ends.
    void RunAbandoned() override { close_asked = true; }

    MessageAnswer Ask(const Message& message, MessageButtons buttons) override {
        // Once stopped, the run's questions are answered as a stop: the
        // interrupt confirmed, a file's Cancel.
        const MessageAnswer stop = buttons == MessageButtons::YesNo      ? MessageAnswer::Yes
                                   : buttons == MessageButtons::OkCancel ? MessageAnswer::Cancel
                                                                         : MessageAnswer::Ok;
        if (run_.stop_.load() && buttons != MessageButtons::Ok)
            return stop;
        return run_.CallOnUi([&ui = ui_.questions, held = HeldMessage(message),
                              buttons] { return ui.Ask(held.View(), buttons); },
                             stop);
    }
    FormOption FormChoice() override {
        return run_.CallOnUi([&ui = ui_.questions] { return ui.FormChoice(); }, FormOption::Auto);
    }
    bool DispatchPendingEvent() override {
        if (!run_.stop_.load() || interrupted_)
            return false;
        interrupted_ = true;
        interrupt_requested = true;
        return true;
    }

    void Show(const Message& message) override {
        if (message.kind == MessageKind::summary) {
            summary = std::string(message.text);
            return;
        }
        run_.CallOnUi(
            [&ui = ui_.messages, held = HeldMessage(message)] {
                ui.Show(held.View());
                return MessageAnswer::Ok;
            },
            MessageAnswer::Ok);
    }
    void Note(std::string_view text) override {
        run_.PostToUi([&ui = ui_.messages, text = std::string(text)] { ui.Note(text); });
    }

    std::string summary;
    bool close_asked = false;

private:
    PreviewRun& run_;
    const FrontEnd& ui_;
    Progress progress_;
    bool interrupted_ = false;
};

namespace {

QString Wide(const std::string& text) {
    return QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

PreviewRun::PreviewRun(const FrontEnd& front_end, std::optional<int> only_row,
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

void PreviewRun::Start(RunSettings settings) {
    if (running_ || thread_.joinable())
        return;
    running_ = true;
    result_ = PreviewResult{};
    settings_ = std::move(settings);
    thread_ = std::thread([this] { Work(); });
}

void PreviewRun::Stop() {
    stop_.store(true);
}

void PreviewRun::Work() {
    PreviewResult result;
    // The preview keeps the renumbered texts in memory; with verification
    // they go into a private folder, as the compiler reads files.
    const bool in_memory = !settings_.verify.enabled;
    std::optional<verify::TempFolder> folder;
    if (!in_memory)
        folder.emplace("talvix-preview-");
    if (in_memory || folder->ok()) {
        result.started = true;
        DiffLineBuffer buffer([this](DiffLines lines) {
            PostToUi([this, lines = std::move(lines)] { emit linesArrived(lines); });
        });
        std::ostream diff(&buffer);
        // In memory, the name the outputs are given (never made).
        const DiffPreviewSettings preview{in_memory ? std::string("<talvix-preview>")
                                                    : folder->path(),
                                          DiffColor::never, in_memory};
        RunSettings run = PreviewRunSettings(settings_, preview);
        const int first_row = only_row_.value_or(0);
        if (only_row_) {
            const std::size_t row = std::size_t(*only_row_);
            run.files = row < settings_.files.size()
                            ? std::vector<std::string>{settings_.files[row]}
                            : std::vector<std::string>{};
            run.subfolders = row < settings_.subfolders.size()
                                 ? std::vector<std::string>{settings_.subfolders[row]}
                                 : std::vector<std::string>{};
        }
        const int count = int(run.files.size());
        // Progress is told as it stands when the user interface gets to it:
        // a run of small files does not queue a paint per file.
        struct Latest {
            std::mutex mutex;
            int index = 0, count = 0, row = 0;
            QString path;
            bool posted = false;
        };
        auto latest = std::make_shared<Latest>();
        auto progress = [this, latest, count, first_row](int index, std::string_view path) {
            std::lock_guard<std::mutex> lock(latest->mutex);
            latest->index = index;
            latest->count = count;
            latest->row = first_row + index;
            latest->path = Wide(std::string(path));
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
        UiThreadFrontEnd ui(*this, progress);
        DiffPreviewSink diffs(preview, ui, diff);
        ProgressSinks told{&ui, &diffs};
        try {
            const RunOutcome outcome = RunRenumberBatch(std::move(run), {told, ui, ui}, session_);
            result.stopped = outcome.end == RunEnd::interrupted;
        } catch (const std::exception& error) {
            // Nothing may leave the thread; the user is told, the window
            // keeps what it has shown.
            result.failure = error.what();
        }
        // The preview's own log lies in memory or in the folder removed now.
        session_.renumbering_log.close();
        buffer.Finish();
        result.summary = ui.summary;
        result.complete = !diffs.read_failed() && !diffs.output_failed() && result.failure.empty();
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
