// The window that shows a preview's unified diff, added lines green, removed
// lines red, hunk lines blue and the file headers bold.  It runs the preview
// and shows the lines as they come, with the file at work, and a Stop button
// while it runs.
#pragma once

#include "app/preview_run.h"

#include <QDialog>
#include <QString>
#include <memory>
#include <optional>

class QLabel;
class QProgressBar;
class QPushButton;
class QTableView;

namespace vornel::app {

class DiffLineModel;

class PreviewWindow : public QDialog {
    Q_OBJECT
public:
    explicit PreviewWindow(QWidget* owner);
    ~PreviewWindow() override;

    // Runs the preview of the settings' list, or of its entry `only_row`,
    // in place of what the window showed, with `front_end` asked and told
    // on this window's thread.  The window shows itself once the first file
    // is at work, or at the end when the run refused nothing.  The files go
    // through `engines`.
    void Start(RunSettings settings, const FrontEnd& front_end, std::optional<int> only_row,
               const BatchEngines& engines);
    // Stops the preview after the file at work; what it made so far stays.
    void Stop();
    bool Running() const { return run_ && run_->Running(); }
    // Asks the question a run asks when the user wants it to stop; Yes stops
    // the preview.
    void AskToStop(QWidget* parent);

    DiffLineModel* Lines() const { return lines_; }
    QTableView* View() const { return view_; }

signals:
    // The file `row` of the list is at work.
    void fileStarted(int row);
    // The preview has ended, completed or stopped.
    void previewEnded();

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void OnLines(const DiffLines& lines);
    void OnFileStarted(int index, int count, int row, const QString& path);
    void OnFinished();
    void FitColumn();

    std::unique_ptr<PreviewRun> run_;
    DiffLineModel* lines_ = nullptr;
    QLabel* summary_ = nullptr;
    QTableView* view_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QLabel* status_ = nullptr;
    QPushButton* stop_ = nullptr;
    bool close_when_finished_ = false;
};

} // namespace vornel::app
