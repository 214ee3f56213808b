// The dialog's "Preview...": a renumbering run through the shared preview
// sink, over the selected file or every file of the list, that writes
// nothing beside the sources and collects the unified diff of each file.
// It runs on a thread of its own, so that the window stays responsive; the
// run's settings are the value the front end gave when it started, the
// questions and messages are taken by the user interface's thread, and the
// diff's lines come back there in large pieces as they are made.
#pragma once

#include "app/preview_lines.h"
#include "batch/batch_engines.h"
#include "batch/front_end.h"

#include <QObject>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace vornel::app {

struct PreviewResult {
    bool started = false;     // false when no private folder could be made
    std::string summary;      // the run's closing line, empty when it ended early
    bool complete = false;    // every diff was read and kept
    bool stopped = false;     // the user stopped the run before its end
    std::string failure;      // what ended the run early, when not the user
    bool close_asked = false; // the run asked for the main window to close
};

class PreviewRun : public QObject {
    Q_OBJECT
public:
    // `front_end` lives on this object's thread and outlives the run; it is
    // asked the form and the questions and shown the messages about files,
    // told each file's record and the notes.  The summary goes into the
    // result; the progress is this object's fileStarted.  `only_row` limits
    // the run to one entry of the list.  The run's files go through
    // `engines` (a test's fakes).
    PreviewRun(const FrontEnd& front_end, std::optional<int> only_row, const BatchEngines& engines,
               QObject* parent = nullptr);
    // A run still going is stopped after the file at work and waited for;
    // from then on it asks the front end nothing and tells it nothing.
    ~PreviewRun() override;
    PreviewRun(const PreviewRun&) = delete;
    PreviewRun& operator=(const PreviewRun&) = delete;

    // Runs the preview with `settings`, the front end's settings as they
    // stand now.
    void Start(RunSettings settings);
    // Stops the run after the file at work, without a question; the diffs
    // made so far stay.
    void Stop();
    // From Start until runEnded is emitted.
    bool Running() const { return running_; }
    // While on, the run's messages wait: the window is asking the user
    // something of its own.
    void HoldQuestions(bool on) { questions_held_ = on; }
    // Valid once runEnded has been emitted.
    const PreviewResult& Result() const { return result_; }

signals:
    void linesArrived(const vornel::app::DiffLines& lines);
    // File `index` of `count` (from 0), entry `row` of the list, is at work.
    void fileStarted(int index, int count, int row, const QString& path);
    void runEnded();

private:
    class UiThreadFrontEnd;
    struct Channel;

    void Work();
    // Runs `call` on this object's thread and waits for its value; `fallback`
    // once the object is going away.
    template <typename R, typename F> R CallOnUi(F call, R fallback);
    // Runs `call` on this object's thread later, in the order posted;
    // nothing once the object is going away.
    void PostToUi(std::function<void()> call);

    FrontEnd front_end_;
    std::optional<int> only_row_;
    std::shared_ptr<Channel> channel_;
    BatchSession session_; // the preview's own log; read by the run's thread
    std::atomic<bool> stop_{false};
    bool running_ = false;
    bool questions_held_ = false; // the user interface's thread only
    PreviewResult result_;
    RunSettings settings_; // set before the run's thread starts, read by it only
    std::thread thread_;
};

} // namespace vornel::app
