/*
 * Runs one preview at a time in a window of its own and shows its diff as it grows. Start builds a
 * PreviewRun, whose signals carry the work from then on: lines go to the model behind the table,
 * each file begun moves the progress bar and status text, and the end of the run settles the final
 * texts. Stopping is only a request, so the window stays in its running state until OnFinished. A
 * close during a run therefore just hides the window, and close_when_finished_ has OnFinished
 * delete it later.
 */
#include "app/preview_window.h"

#include "app/message_box.h"
#include "batch/batch_steps.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

namespace vornel::app {
namespace {

QString Wide(std::string_view text) {
    // The length is passed along because a string_view need not end in a null character.
    return QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size()));
}

// The lines of the diff, one row each at one height, in one column as wide
// as the widest line; Ctrl+C copies the selected lines as text.
class DiffLinesView : public QTableView {
public:
    explicit DiffLinesView(QWidget* parent) : QTableView(parent) {
        setObjectName(QStringLiteral("previewLines"));
        setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        setShowGrid(false);
        setWordWrap(false);
        setTextElideMode(Qt::ElideNone);
        setEditTriggers(QAbstractItemView::NoEditTriggers);
        setSelectionBehavior(QAbstractItemView::SelectRows);
        setSelectionMode(QAbstractItemView::ExtendedSelection);
        setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
        setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
        horizontalHeader()->hide();
        verticalHeader()->hide();
        // With both headers fixed, neither the contents nor the user can change a size: rows keep
        // the default height set below, and the column width comes from FitColumn alone.
        horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        const int height = fontMetrics().height() + 2;
        // A style's own minimum can be taller than a line of this font, so it is lowered to let
        // the font decide the row height.
        verticalHeader()->setMinimumSectionSize(1);
        verticalHeader()->setDefaultSectionSize(height);
    }

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (!event->matches(QKeySequence::Copy)) {
            QTableView::keyPressEvent(event);
            return;
        }
        // The cast is unchecked: the view must be given a DiffLineModel directly, not a proxy
        // model.
        auto* lines = static_cast<DiffLineModel*>(model());
        QModelIndexList rows = selectionModel()->selectedRows();
        // The selection lists rows in no promised order. Sorted, rows picked as 9 and then 2 are
        // copied as 2, 9, the order on the screen.
        std::sort(rows.begin(), rows.end(),
                  [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
        QString text;
        for (const QModelIndex& row : rows) {
            text += lines->Line(row.row());
            text += QLatin1Char('\n');
        }
        // With nothing selected the clipboard keeps what it had; a selected blank line still
        // counts, as it adds its line break.
        if (!text.isEmpty())
            QApplication::clipboard()->setText(text);
        event->accept();
    }
};

} // namespace

PreviewWindow::PreviewWindow(QWidget* owner) : QDialog(owner, Qt::Window) {
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("previewWindow"));
    setWindowTitle(QStringLiteral("Preview"));
    resize(760, 520);
    auto* layout = new QVBoxLayout(this);
    summary_ = new QLabel(this);
    summary_->setObjectName(QStringLiteral("previewSummary"));
    layout->addWidget(summary_);
    lines_ = new DiffLineModel(this);
    view_ = new DiffLinesView(this);
    QFont bold = view_->font();
    bold.setBold(true);
    lines_->SetHeaderFont(bold);
    view_->setModel(lines_);
    layout->addWidget(view_, 1);
    auto* status_row = new QHBoxLayout;
    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("previewProgress"));
    // A range of 0 to 0 would make Qt draw a busy indicator; 0 to 1 at value 0 is an empty bar.
    progress_->setRange(0, 1);
    progress_->setValue(0);
    status_row->addWidget(progress_);
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("previewStatus"));
    status_row->addWidget(status_, 1);
    layout->addLayout(status_row);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    stop_ = buttons->addButton(QStringLiteral("&Stop"), QDialogButtonBox::ActionRole);
    stop_->setObjectName(QStringLiteral("previewStop"));
    stop_->setEnabled(false);
    connect(stop_, &QPushButton::clicked, this, &PreviewWindow::Stop);
    // reject is virtual, so the Close button reaches the override below, which treats a running
    // preview differently.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    connect(lines_, &QAbstractItemModel::rowsInserted, this, &PreviewWindow::FitColumn);
    connect(lines_, &QAbstractItemModel::modelReset, this, &PreviewWindow::FitColumn);
}

PreviewWindow::~PreviewWindow() = default;

void PreviewWindow::Start(RunSettings settings, const FrontEnd& front_end,
                          std::optional<int> only_row, const BatchEngines& engines) {
    if (Running())
        return;
    // Replacing run_ destroys the previous run and its result. The signals are connected and the
    // widgets reset before the run starts, so that nothing it reports is missed or wiped.
    run_ = std::make_unique<PreviewRun>(front_end, only_row, engines);
    connect(run_.get(), &PreviewRun::linesArrived, this, &PreviewWindow::OnLines);
    connect(run_.get(), &PreviewRun::fileStarted, this, &PreviewWindow::OnFileStarted);
    connect(run_.get(), &PreviewRun::runEnded, this, &PreviewWindow::OnFinished);
    lines_->Clear();
    summary_->clear();
    status_->clear();
    progress_->setRange(0, 1);
    progress_->setValue(0);
    stop_->setEnabled(true);
    close_when_finished_ = false;
    run_->Start(std::move(settings));
}

void PreviewWindow::Stop() {
    if (!Running())
        return;
    run_->Stop();
    // The disabled button also marks that a stop was asked for: OnFileStarted then leaves the
    // status text below in place.
    stop_->setEnabled(false);
    status_->setText(QStringLiteral("Stopping after the file at work..."));
}

// The file at work goes on meanwhile; a message about it waits until the
// question is answered, so that the two do not meet.
void PreviewWindow::AskToStop(QWidget* parent) {
    if (!run_)
        return;
    run_->HoldQuestions(true);
    const MessageAnswer answer =
        ShowMessageBox(parent, Wide(kInterruptQuestion), Wide(kInterruptCaption),
                       MessageButtons::YesNo, MessageIcon::Warning);
    run_->HoldQuestions(false);
    // The run may have ended while the question was open; Stop then does nothing.
    if (answer == MessageAnswer::Yes)
        Stop();
}

void PreviewWindow::OnLines(const DiffLines& lines) {
    lines_->Append(lines);
}

void PreviewWindow::OnFileStarted(int index, int count, int row, const QString& path) {
    // index counts from 0, so the bar shows files already done: index 2 of 5 sets it to 2 while
    // the text says "File 3 of 5". The lower limit of 1 avoids the busy indicator when count is 0.
    progress_->setRange(0, std::max(count, 1));
    progress_->setValue(index);
    // The file name is filled in last, so that a "%1" inside it is not taken for a placeholder.
    if (stop_->isEnabled())
        status_->setText(QStringLiteral("File %1 of %2: %3")
                             .arg(index + 1)
                             .arg(count)
                             .arg(QFileInfo(path).fileName()));
    status_->setToolTip(path);
    // The window first appears when a file is begun, and one closed during the run must not come
    // back.
    if (!isVisible() && !close_when_finished_) {
        show();
        raise();
        activateWindow();
    }
    emit fileStarted(row);
}

void PreviewWindow::OnFinished() {
    const PreviewResult& result = run_->Result();
    stop_->setEnabled(false);
    progress_->setRange(0, 1);
    progress_->setValue(1);
    const bool any_diff = lines_->rowCount() > 0;
    // Counted before the notice below is added, so a preview without differences reports 0 lines.
    const int shown_lines = lines_->rowCount();
    if (!result.started) {
        hide();
        ShowMessageBox(parentWidget(),
                       QStringLiteral("No temporary folder for the preview can be created."),
                       QStringLiteral("Preview Error"), MessageButtons::Ok, MessageIcon::Error);
    } else if (!result.failure.empty()) {
        status_->setText(QStringLiteral("Ended early: %1 lines.").arg(shown_lines));
        ShowMessageBox(parentWidget(),
                       QStringLiteral("The preview ended early: %1").arg(Wide(result.failure)),
                       QStringLiteral("Preview Error"), MessageButtons::Ok, MessageIcon::Error);
    } else if (result.summary.empty()) {
        // Refused before any file: its message has been shown.
        hide();
    } else {
        summary_->setText(Wide(result.summary));
        // After a stop, files not reached could still have changes, so the notice is left out.
        if (!any_diff && !result.stopped)
            lines_->Append({{QStringLiteral("No label would change.")}, 22});
        status_->setText(
            result.stopped ? QStringLiteral("Stopped: %1 lines of the files done.").arg(shown_lines)
                           : QStringLiteral("%1 lines.").arg(shown_lines));
        if (!isVisible() && !close_when_finished_) {
            show();
            raise();
            activateWindow();
        }
    }
    // Queued, so that the owner closes only after this slot has returned and previewEnded has been
    // sent.
    if (result.close_asked && parentWidget() != nullptr)
        QMetaObject::invokeMethod(parentWidget(), "close", Qt::QueuedConnection);
    emit previewEnded();
    // This slot runs inside a signal of run_, which the window owns; deleting at once would
    // destroy the sender in the middle of its signal.
    if (close_when_finished_)
        deleteLater();
}

// A close during the preview stops it; the window goes once it has ended.
void PreviewWindow::closeEvent(QCloseEvent* event) {
    if (Running()) {
        Stop();
        close_when_finished_ = true;
        hide();
        // An accepted close would delete the window, and the run with it, because of
        // WA_DeleteOnClose.
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void PreviewWindow::reject() {
    // Escape and the Close button arrive here without a close event, so a running preview is sent
    // through closeEvent to be stopped first.
    if (Running()) {
        close();
        return;
    }
    QDialog::reject();
}

void PreviewWindow::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    FitColumn();
}

// The column is as wide as the widest line, and at least as the view, so
// that a line's colour runs across the window.
void PreviewWindow::FitColumn() {
    const int columns = lines_->WidestColumns();
    QFont bold = view_->font();
    bold.setBold(true);
    // Header lines are bold and may be wider, so the larger advance of the two fonts is used. With
    // 100 columns, an advance of 8 and a margin of 3, text is 800 + 6 + 8 = 814; a viewport of 740
    // then scrolls sideways, while one of 900 stretches the column to 900.
    const int advance = std::max(view_->fontMetrics().horizontalAdvance(QLatin1Char('M')),
                                 QFontMetrics(bold).horizontalAdvance(QLatin1Char('M')));
    const int text =
        columns * advance + 2 * view_->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 8;
    const int width = std::max(text, view_->viewport()->width());
    // The header has no section 0 while the model has no column, and an unchanged width needs no
    // new layout.
    if (view_->horizontalHeader()->count() > 0 &&
        view_->horizontalHeader()->sectionSize(0) != width)
        view_->horizontalHeader()->resizeSection(0, width);
}

} // namespace vornel::app
