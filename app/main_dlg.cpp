#include "app/main_dlg.h"

#include "app/app_icon.h"
#include "app/file_choosers.h"
#include "app/font_check.h"
#include "app/help_file.h"
#include "app/jobs_setting.h"
#include "app/message_box.h"
#include "app/preview_run.h"
#include "app/preview_window.h"
#include "app/version_dlg.h"
#include "batch/batch_steps.h"
#include "batch/modernize_batch.h"
#include "batch/renumber_batch.h"
#include "batch/run_state.h"
#include "batch/split_batch.h"
#include "platform/platform_path.h"
#include "renumber/renumber_log.h"
#include "verify/find_compiler.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenuBar>
#include <QProgressBar>
#include <QScreen>
#include <QScrollBar>
#include <QSettings>
#include <QShowEvent>
#include <QToolTip>
#include <QUrl>

#ifdef _WIN32
#include <windows.h>
#endif

namespace vornel::app {
namespace {

#ifdef _WIN32
// Windows keeps the low four bits of a system command for itself and starts its own commands at
// 0xF000, so this id has to be a multiple of 16 below that.
constexpr UINT kVersionSysCommand = 16;
#endif

std::string Narrow(const QString& text) {
    return QFile::encodeName(text).toStdString();
}

// The length goes along because a string_view need not end in a null character.
QString Wide(std::string_view text) {
    return QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size()));
}

// A control's text as the user reads it: without the mnemonic marker.
std::string Plain(const QString& text) {
    QString plain;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('&') && i + 1 < text.size())
            ++i;
        plain += text[i];
    }
    return plain.toStdString();
}

// The tool tips in English, of the same meaning as the Japanese ones of the
// form, for a machine without a font that draws those.
struct EnglishToolTip {
    const char* control;
    const char* text;
};
constexpr EnglishToolTip kEnglishToolTips[] = {
    {"m_btnSource", "Shows the dialog for choosing source files"},
    {"m_listSource", "Source files can also be dragged and dropped here"},
    {"m_btnDestination", "Lets you choose the output folder"},
    {"m_radioAuto", "Decides automatically from the source file's extension"},
    {"m_radioFixed", "Always treats the source as fixed form"},
    {"m_radioFree", "Always treats the source as free form"},
    {"m_spinStart", "Sets the first new statement number"},
    {"m_spinIncrement", "Sets the step between new statement numbers"},
    {"m_chkDebug", "Chooses whether debug lines are active or not"},
    {"m_chkTruncate", "Chooses whether the sequence numbers are deleted"},
    {"m_chkPerUnit", "Renumbers the statement labels of each program unit on its own"},
    {"m_chkVerify", "Checks with the compiler that it is the same program before the source is "
                    "replaced"},
    {"m_chkDoLoops", "Rewrites labelled DO loops as DO ... END DO"},
    {"m_chkKeepLabels", "Keeps the statement labels that nothing refers to"},
    {"m_chkRenumberAfter", "After modernizing, renumbers the labels with Start No. and Increment"},
    {"m_btnRenumber", "Press to start renumbering"},
    {"m_btnPreview", "Shows as a diff the lines that renumbering changes (no file is rewritten)"},
    {"m_btnSplit", "Press to start splitting the source files"},
    {"m_btnModernize", "Press to start modernizing the DO loops"},
    {"m_btnQuit", "Press to interrupt or to quit"},
};

} // namespace

CMainDlg::CMainDlg(QWidget* parent) : QDialog(parent) {
    setupUi(this);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    const QIcon icon = AppIcon();
    setWindowIcon(icon);
    m_iconLabel->setPixmap(icon.pixmap(32, 32));
    m_editStart = m_spinStart->findChild<QLineEdit*>();
    for (const EnglishToolTip& tip : kEnglishToolTips) {
        if (auto* control = findChild<QWidget*>(QString::fromLatin1(tip.control)))
            tool_tips_.push_back({control, control->toolTip(), QString::fromLatin1(tip.text)});
    }
    ApplyToolTips([](const QString& text) { return InstalledFontsDraw(text, QToolTip::font()); });
    // The "..." buttons have no letter of their own to underline.
    m_btnSource->setShortcut(QKeySequence(Qt::ALT | Qt::Key_O));
    m_btnDestination->setShortcut(QKeySequence(Qt::ALT | Qt::Key_B));
    BuildMenu();
    // A control that takes the focus in a window too small for all of them
    // (a small screen, a large scale) is scrolled into view.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now != nullptr && m_content->isAncestorOf(now))
            m_scrollArea->ensureWidgetVisible(now);
    });
    QSettings settings(QString::fromLatin1(kSettingsOrganization),
                       QString::fromLatin1(kSettingsApplication));
    geometry_restored_ =
        restoreGeometry(settings.value(QString::fromLatin1(kGeometryKey)).toByteArray());

    LookForHelpFile(HelpSearchFolders());

    m_listSource->addItem(QString::fromLatin1(kPlaceholderLine));
    m_listSource->installEventFilter(this);
    m_listSource->SetDropAllowed([this] { return !Busy(); });

    connect(m_btnSource, &QPushButton::clicked, this, &CMainDlg::OnSelectSourceFiles);
    connect(m_btnDestination, &QPushButton::clicked, this, &CMainDlg::OnBrowseDestination);
    connect(m_listSource, &SourceListWidget::filesDropped, this, &CMainDlg::OnDropFiles);
    connect(m_btnRenumber, &QPushButton::clicked, this, &CMainDlg::OnRenumber);
    connect(m_btnSplit, &QPushButton::clicked, this, &CMainDlg::OnSplit);
    connect(m_btnModernize, &QPushButton::clicked, this, &CMainDlg::OnModernize);
    connect(m_btnPreview, &QPushButton::clicked, this, &CMainDlg::OnPreview);
    connect(m_btnQuit, &QPushButton::clicked, this, &CMainDlg::reject);
    connect(m_spinIncrement, qOverload<int>(&QSpinBox::valueChanged), this,
            &CMainDlg::UpdateStartAccel);
    // The Increment spin counts as an up-down control does by default.
    m_spinIncrement->SetAccel({{{0, 1}, {2, 5}, {5, 20}}});
    UpdateStartAccel();
    EnableRunButtons(false);
    QSizePolicy bar_policy = m_progress->sizePolicy();
    bar_policy.setRetainSizeWhenHidden(true);
    m_progress->setSizePolicy(bar_policy);
    ClearProgress();

#ifdef _WIN32
    const QString version_item = QString::fromUtf8("Vornel のﾊﾞｰｼﾞｮﾝ情報(&A)...");
    HMENU system_menu = GetSystemMenu(reinterpret_cast<HWND>(winId()), FALSE);
    if (system_menu != nullptr && !version_item.isEmpty()) {
        AppendMenuW(system_menu, MF_SEPARATOR, 0, nullptr);
        AppendMenuW(system_menu, MF_STRING, kVersionSysCommand,
                    reinterpret_cast<LPCWSTR>(version_item.utf16()));
    }
#endif
}

CMainDlg::~CMainDlg() = default;

// Without a size kept from the last session the window first opens at the
// size that shows every control, as far as the screen allows; beyond that
// the controls scroll.  The controls' sizes are known once they are polished,
// just before the window is shown.
void CMainDlg::showEvent(QShowEvent* event) {
    if (!geometry_restored_ && !fitted_) {
        fitted_ = true;
        FitToScreen();
    }
    QDialog::showEvent(event);
}

void CMainDlg::FitToScreen() {
    QSize wanted = m_content->sizeHint();
    wanted.rheight() += m_menuBar->sizeHint().height() + progressRow->sizeHint().height();
    const QScreen* shown_on = screen();
    if (shown_on == nullptr) {
        resize(wanted);
        return;
    }
    // Room for the window's frame and title bar.
    const QSize room = shown_on->availableGeometry().size() - QSize(16, 48);
    if (wanted.height() > room.height())
        wanted.rwidth() += m_scrollArea->verticalScrollBar()->sizeHint().width();
    resize(wanted.boundedTo(room));
}

// The window's size and place are kept for the next start.
void CMainDlg::done(int result) {
    QSettings settings(QString::fromLatin1(kSettingsOrganization),
                       QString::fromLatin1(kSettingsApplication));
    settings.setValue(QString::fromLatin1(kGeometryKey), saveGeometry());
    QDialog::done(result);
}

void CMainDlg::BuildMenu() {
    m_menuBar = new QMenuBar(this);
    QMenu* file_menu = m_menuBar->addMenu(QStringLiteral("File (&F)"));
    file_menu->addAction(actionOpen);
    file_menu->addAction(actionPreview);
    file_menu->addAction(actionOpenLog);
    QAction* jobs = file_menu->addAction(QStringLiteral("Jobs (&J)..."));
    jobs->setObjectName(QStringLiteral("actionJobs"));
    connect(jobs, &QAction::triggered, this, &CMainDlg::OnJobs);
    file_menu->addAction(actionExit);
    QMenu* help_menu = m_menuBar->addMenu(QStringLiteral("Help"));
    help_menu->addAction(actionAbout);
    help_menu->addAction(actionUsage);
    actionUsage->setShortcut(QKeySequence::HelpContents);
    addAction(actionUsage);
    layout()->setMenuBar(m_menuBar);

    connect(actionOpen, &QAction::triggered, this, &CMainDlg::OnSelectSourceFiles);
    connect(actionPreview, &QAction::triggered, this, &CMainDlg::OnPreview);
    connect(actionOpenLog, &QAction::triggered, this, &CMainDlg::OnOpenLog);
    connect(actionExit, &QAction::triggered, this, &CMainDlg::OnExit);
    connect(actionAbout, &QAction::triggered, this, &CMainDlg::OnAbout);
    connect(actionUsage, &QAction::triggered, this, &CMainDlg::WinHelp);
}

void CMainDlg::ApplyToolTips(const std::function<bool(const QString&)>& drawable) {
    for (const ToolTipTexts& tip : tool_tips_)
        tip.control->setToolTip(drawable(tip.japanese) ? tip.japanese : tip.english);
}

// The Start spin counts by 1 at first, by 10·q after two seconds and by 100·q
// after five, q being a tenth of the increment.
void CMainDlg::UpdateStartAccel() {
    // The division drops the remainder: an increment of 25 gives q = 2 and so steps of 1, 20 and
    // 200.
    const int q = m_spinIncrement->value() / 10;
    start_accel = {{{0, 1}, {2, 10 * q}, {5, 100 * q}}};
    m_spinStart->SetAccel(start_accel);
}

void CMainDlg::EnableRunButtons(bool on) {
    m_btnRenumber->setEnabled(on);
    m_btnSplit->setEnabled(on);
    m_btnModernize->setEnabled(on);
    m_btnPreview->setEnabled(on);
    actionPreview->setEnabled(on);
}

// At idle the bar is hidden, its place kept, so that it is not taken for a
// field to type in.
void CMainDlg::ClearProgress() {
    m_progress->setRange(0, 1);
    m_progress->setValue(0);
    m_progress->setTextVisible(false);
    m_progress->hide();
    m_labelProgress->clear();
    m_labelProgress->setToolTip(QString());
}

// "File k of n: name" and the bar at the files done so far, painted at once:
// the engine keeps the window from painting until the file is done.
void CMainDlg::ShowProgress(int row) {
    if (progress_total_ <= 0)
        return;
    const QString path = m_listSource->item(row) ? m_listSource->item(row)->text() : QString();
    last_file_ = path;
    files_taken_ = row + 1;
    m_progress->setMaximum(progress_total_);
    m_progress->setValue(row);
    m_labelProgress->setText(QStringLiteral("File %1 of %2: %3")
                                 .arg(row + 1)
                                 .arg(progress_total_)
                                 .arg(QFileInfo(path).fileName()));
    m_labelProgress->setToolTip(path);
    m_labelProgress->repaint();
    m_progress->repaint();
}

// Where the renumbering log of the file renumbered last lies: in the current
// directory when the file was renumbered in place, else in the destination.
QString CMainDlg::RenumberingLogOfLastFile() const {
    if (last_file_.isEmpty() || !run_destination_)
        return {};
    const platform::PathParts parts = platform::split_path(Narrow(last_file_));
    const QString folder = WritesBesideSource(parts, *run_destination_) ? QDir::currentPath()
                                                                        : Wide(*run_destination_);
    const QString log = QDir(folder).absoluteFilePath(QString::fromLatin1(renumber::LOG_FILE_NAME));
    return QFileInfo(log).isFile() ? QDir::toNativeSeparators(log) : QString();
}

// --- Front end of the runs -----------------------------------------------------

RunSettings CMainDlg::SettingsForRun() {
    RunSettings settings;
    for (int i = 0; i < m_listSource->count(); ++i)
        settings.files.push_back(Narrow(m_listSource->item(i)->text()));
    settings.destination = Narrow(m_editDest->text());
    const RunSettings typed = TypedNumbers();
    settings.start = typed.start;
    settings.increment = typed.increment;
    settings.debug_as_comment = m_chkDebug->isChecked();
    settings.truncate_73_80 = m_chkTruncate->isChecked();
    // The choices of "Line length", in their order; 0 for "No limit".
    static constexpr int kLengths[] = {72, 80, 132, 0};
    const int index = m_comboLineLength->currentIndex();
    settings.fixed_line_length =
        index >= 0 && index < 4 ? kLengths[index] : RunSettings::kDefaultFixedLineLength;
    settings.way_out_of_long_lines = [label = Plain(m_staticLineLength->text()),
                                      no_limit = m_comboLineLength->itemText(3).toStdString(),
                                      truncate = Plain(m_chkTruncate->text())](int longer) {
        const std::string length = longer == 0 ? no_limit : std::to_string(longer);
        return "choose " + label + " " + length + " or clear \"" + truncate + "\"";
    };
    settings.max_labels = max_labels_;
    settings.per_unit = m_chkPerUnit->isChecked();
    settings.per_unit_hint = "Each program unit can be renumbered on its own: check \"" +
                             Plain(m_chkPerUnit->text()) + "\".";
    // The compiler is the one of VORNEL_FC, else gfortran on PATH.  A
    // modernizing run verifies wherever a compiler is found.
    settings.verify.enabled = run_kind_ == RunKind::modernize
                                  ? verify::find_compiler({}).path.has_value()
                                  : m_chkVerify->isChecked();
    // One job per processor unless the user chose a number.
    settings.jobs = DialogJobs();
    return settings;
}

RunSettings CMainDlg::TypedNumbers() const {
    RunSettings typed;
    typed.start = m_spinStart->text().toStdString();
    typed.increment = m_spinIncrement->cleanText().toStdString();
    return typed;
}

// Serves the batches and the list keys alike; the progress display moves only during a run.
void CMainDlg::SelectItem(int i) {
    m_listSource->setCurrentRow(i);
    if (QListWidgetItem* entry = m_listSource->item(i))
        m_listSource->scrollToItem(entry);
    if (run_active)
        ShowProgress(i);
}

void CMainDlg::FileStarted(int index, std::string_view /*path*/) {
    SelectItem(index);
}

void CMainDlg::RunStarted(int /*files*/) {
    EnableActions(false);
}

void CMainDlg::RunEnded() {
    EnableActions(true);
}

// Out of memory: the application ends as Quit ends it when no run is active.
void CMainDlg::RunAbandoned() {
    OnCancel();
}

FormOption CMainDlg::FormChoice() {
    if (m_radioFixed->isChecked())
        return FormOption::Fixed;
    if (m_radioFree->isChecked())
        return FormOption::Free;
    // Auto is what remains when neither of the other two is checked.
    return FormOption::Auto;
}

MessageAnswer CMainDlg::Ask(const Message& message, MessageButtons buttons) {
    return ShowMessage(message, buttons);
}

void CMainDlg::Show(const Message& message) {
    ShowMessage(message, MessageButtons::Ok);
}

MessageAnswer CMainDlg::ShowMessage(const Message& message, MessageButtons buttons) {
    std::optional<QString> title;
    if (message.caption)
        title = Wide(*message.caption);
    // A file's box is its record's last message.
    const std::string_view text = message.kind == MessageKind::file && message.record != nullptr &&
                                          !message.record->messages.empty()
                                      ? std::string_view(message.record->messages.back())
                                      : message.text;
    // The summary of a renumbering run says in a second line where its log is.
    QString detail;
    if (message.kind == MessageKind::summary && run_kind_ == RunKind::renumber) {
        const QString log = RenumberingLogOfLastFile();
        if (!log.isEmpty()) {
            log_path_ = log;
            actionOpenLog->setEnabled(true);
            detail = QStringLiteral("Log: ") + log;
        }
    }
    if (message.kind != MessageKind::summary || buttons != MessageButtons::Ok ||
        run_kind_ == RunKind::none)
        return ShowMessageBox(this, Wide(text), title, buttons, message.icon, detail);
    // Under the summary of a run the bar counts every file it took, n of n
    // for a whole run.
    m_progress->setRange(0, qMax(last_run_total_, 1));
    m_progress->setValue(files_taken_);
    m_progress->setTextVisible(true);
    m_progress->show();
    const MessageAnswer answer =
        ShowMessageBox(this, Wide(text), title, buttons, message.icon, detail);
    if (!run_active)
        ClearProgress();
    return answer;
}

// One pass of the event dispatcher over what is pending now, without waiting:
// input, timers and posted events, so that a Quit pressed during a run reaches
// OnCancel between two files.
bool CMainDlg::DispatchPendingEvent() {
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(thread());
    if (dispatcher == nullptr)
        return false;
    return dispatcher->processEvents(QEventLoop::AllEvents);
}

void CMainDlg::EnableActions(bool on) {
    // A run begins with the actions disabled and ends with them enabled.
    if (!on)
        KeepListAndFocus();
    EnableRunButtons(on);
    m_btnSource->setEnabled(on);
    actionOpen->setEnabled(on);
    if (!on) {
        // A disabled button hands the focus on down the chain, to Quit; the
        // list holds it for the run instead.
        if (focus_before_run_ != nullptr && !focus_before_run_->isEnabled())
            m_listSource->setFocus(Qt::OtherFocusReason);
        progress_total_ = m_listSource->count();
        last_run_total_ = progress_total_;
        files_taken_ = 0;
        last_file_.clear();
        m_progress->show();
        m_progress->setRange(0, qMax(progress_total_, 1));
        m_progress->setValue(0);
        m_progress->setTextVisible(true);
    } else {
        progress_total_ = 0;
        ClearProgress();
        RestoreListAndFocus();
    }
}

void CMainDlg::KeepListAndFocus() {
    focus_before_run_ = focusWidget();
    selected_before_run_ = m_listSource->SelectedRow();
    current_before_run_ = m_listSource->currentRow();
}

// The run selects each file it takes; afterwards the list shows the
// selection the user made, so that Preview keeps meaning what it meant, and
// the control the user worked in has the focus again (the list when that
// control is gone or disabled), never Quit by accident.
void CMainDlg::RestoreListAndFocus() {
    const int count = m_listSource->count();
    m_listSource->clearSelection();
    m_listSource->setCurrentRow(current_before_run_ < count ? current_before_run_ : -1,
                                QItemSelectionModel::NoUpdate);
    if (selected_before_run_ >= 0 && selected_before_run_ < count)
        m_listSource->item(selected_before_run_)->setSelected(true);
    QWidget* focus = focus_before_run_;
    if (focus == nullptr || !focus->isEnabled() || !focus->isVisibleTo(this))
        focus = m_listSource;
    focus->setFocus(Qt::OtherFocusReason);
    focus_before_run_ = nullptr;
}

// --- Commands ----------------------------------------------------------------

// Start No. and Increment as the renumbering run reads them
// (ReadStartAndIncrement).  Out of range, or not a number, the message of
// the renumbering run is shown and false returned.
bool CMainDlg::TypedNumbersValid() {
    int start = 0;
    int increment = 0;
    if (ReadStartAndIncrement(TypedNumbers(), start, increment))
        return true;
    Show({"Invalid Start No. or Increment No.!", "Error Information", MessageIcon::Error});
    return false;
}

void CMainDlg::OnRenumber() {
    if (Busy())
        return;
    run_kind_ = RunKind::renumber;
    const RunSettings settings = SettingsForRun();
    run_destination_ = DestinationFolderOf(settings.destination);
    RunRenumberBatch(settings, RunFrontEnd(), session_);
    run_kind_ = RunKind::none;
}

void CMainDlg::OnSplit() {
    if (Busy())
        return;
    run_kind_ = RunKind::split;
    const RunSettings settings = SettingsForRun();
    run_destination_ = DestinationFolderOf(settings.destination);
    RunSplitBatch(settings, RunFrontEnd(), session_);
    run_kind_ = RunKind::none;
}

namespace {

// The counts of a modernizing run, added up over its files.
class ModernizeTotals : public ModernizeObserver {
public:
    void FileModernized(const ModernizedFile& file, std::string_view /*source_text*/) override {
        const modernize::ModernizeCounts& counts = file.result.counts;
        totals.loops_converted += counts.loops_converted;
        totals.shared_terminations_undone += counts.shared_terminations_undone;
        totals.labels_removed += counts.labels_removed;
        totals.loops_left += counts.loops_left;
    }
    modernize::ModernizeCounts totals;
};

} // namespace

void CMainDlg::OnModernize() {
    if (Busy() || !TypedNumbersValid())
        return;
    run_kind_ = RunKind::modernize;
    ModernizeRunSettings settings;
    settings.engine.do_loops = m_chkDoLoops->isChecked();
    settings.engine.keep_unused_labels = m_chkKeepLabels->isChecked();
    settings.engine.debug_lines_as_comments = m_chkDebug->isChecked();
    // The box says what becomes of the columns past the line length on a
    // changed line, for every run of the dialog; its line length is the
    // run's own.
    settings.engine.truncate_73_80 = m_chkTruncate->isChecked();
    settings.renumber_after = m_chkRenumberAfter->isChecked();
    ReadStartAndIncrement(TypedNumbers(), settings.renumbering.start,
                          settings.renumbering.increment);
    settings.renumbering.per_unit = m_chkPerUnit->isChecked();
    ModernizeTotals totals;
    const RunSettings run = SettingsForRun();
    run_destination_ = DestinationFolderOf(run.destination);
    const RunOutcome outcome = RunModernizeBatch(run, RunFrontEnd(), settings, &totals);
    run_kind_ = RunKind::none;
    if (outcome.files_processed > 0) {
        const std::string counts = ModernizeCountsText(totals.totals) + " (see the log)";
        Show({counts, "Modernize", MessageIcon::Information});
    }
}

void CMainDlg::OnPreview() {
    if (Busy() || list_placeholder || m_listSource->count() == 0 || !TypedNumbersValid())
        return;
    const int selected = m_listSource->SelectedRow();
    auto* window = findChild<PreviewWindow*>();
    if (window == nullptr) {
        window = new PreviewWindow(this);
        connect(window, &PreviewWindow::fileStarted, this, &CMainDlg::ShowProgress);
        connect(window, &PreviewWindow::previewEnded, this, &CMainDlg::OnPreviewDone);
    }
    run_kind_ = RunKind::preview;
    run_destination_.reset();
    // The dialog's log is closed as after a run into another folder; the
    // preview keeps a log of its own.
    session_.renumbering_log.close();
    session_.log_text.clear();
    EnableActions(false);
    window->Start(SettingsForRun(), RunFrontEnd(),
                  selected >= 0 ? std::optional<int>(selected) : std::nullopt, session_.engines);
}

void CMainDlg::OnPreviewDone() {
    run_kind_ = RunKind::none;
    EnableActions(true);
}

PreviewWindow* CMainDlg::RunningPreview() const {
    auto* window = findChild<PreviewWindow*>();
    return window != nullptr && window->Running() ? window : nullptr;
}

bool CMainDlg::Busy() const {
    return RunningPreview() != nullptr || run_active;
}

void CMainDlg::OnOpenLog() {
    if (!log_path_.isEmpty())
        QDesktopServices::openUrl(QUrl::fromLocalFile(log_path_));
}

void CMainDlg::OnJobs() {
    if (Busy())
        return;
    JobsDlg jobs(this);
    jobs.Choose();
}

void CMainDlg::OnAbout() {
    CVersionDlg version(this);
    version.exec();
}

void CMainDlg::OnExit() {
    close();
}

void CMainDlg::OnCancel() {
    if (PreviewWindow* preview = RunningPreview()) {
        preview->AskToStop(this);
        return;
    }
    if (run_active) {
        interrupt_requested = true;
        return;
    }
    QDialog::reject();
}

void CMainDlg::reject() {
    OnCancel();
}

// OnClose: the close box, Alt+F4 and "Exit (&X)" go the way of Quit.
void CMainDlg::closeEvent(QCloseEvent* event) {
    if (PreviewWindow* preview = RunningPreview()) {
        event->ignore();
        preview->AskToStop(this);
        return;
    }
    if (run_active) {
        interrupt_requested = true;
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

// Sets both help members together, so that help_topic is empty exactly when the file was not
// found.
void CMainDlg::LookForHelpFile(const QStringList& folders) {
    const QString found = FindFileInFolders(folders, QString::fromLatin1(kHelpFileName));
    help_found = !found.isEmpty();
    help_topic = help_found ? found + QString::fromLatin1(kHelpTopicSuffix) : QString();
}

void CMainDlg::WinHelp() {
    if (help_found) {
        DisplayHelpTopic(this, help_topic);
        return;
    }
    ShowMessageBox(this,
                   QStringLiteral("HELP is not available because \n"
                                  "Help File (Vornel.chm) is not found."),
                   QStringLiteral("Help"), MessageButtons::Ok, MessageIcon::Warning);
}

// --- Source list and destination folder ------------------------------------

void CMainDlg::OnSelectSourceFiles() {
    // The list stays as it is under a running batch.
    if (Busy())
        return;
    const QStringList chosen = ChooseSourceFiles(nullptr);
    if (chosen.isEmpty() || Busy())
        return;
    SetChosenFiles(chosen);
}

// Replaces the whole list, where OnDropFiles adds to it. interrupt_requested is cleared so that a
// stop asked of an earlier run does not carry over.
void CMainDlg::SetChosenFiles(const QStringList& paths) {
    m_listSource->clear();
    for (const QString& path : paths)
        m_listSource->AddSorted(path);
    // The first path as given counts, not the first in sorted order. The current directory matters
    // later: RenumberingLogOfLastFile looks there for the log of a file renumbered in place.
    if (!paths.isEmpty())
        QDir::setCurrent(QFileInfo(paths.first()).absolutePath());
    if (m_listSource->count() > 0) {
        EnableRunButtons(true);
        interrupt_requested = false;
        list_placeholder = false;
    }
}

void CMainDlg::OnDropFiles(const QStringList& paths) {
    if (Busy())
        return;
    if (list_placeholder)
        m_listSource->clear();
    for (const QString& path : paths)
        m_listSource->AddSorted(path);
    if (paths.isEmpty())
        return;
    // The folder of the entry that sorts last becomes the current directory.
    const QString last = m_listSource->item(m_listSource->count() - 1)->text();
    QString folder = QFileInfo(last).path();
    if (!QDir::setCurrent(folder)) {
        if (!folder.endsWith(QDir::separator()))
            folder += QDir::separator();
        ShowMessageBox(
            this, QStringLiteral("Folder (%1) is not found.").arg(QDir::toNativeSeparators(folder)),
            std::nullopt, MessageButtons::Ok, MessageIcon::Warning);
    }
    EnableRunButtons(true);
    interrupt_requested = false;
    list_placeholder = false;
}

// The five keys count as handled even when nothing moves, such as Up on the first row, so that the
// list widget does not act on them as well. eventFilter keeps them away during a run, when
// SelectItem would also move the progress display.
bool CMainDlg::HandleListKey(int key) {
    const int count = m_listSource->count();
    const int selected = m_listSource->SelectedRow();
    switch (key) {
    case Qt::Key_End:
        if (count > 0)
            SelectItem(count - 1);
        return true;
    case Qt::Key_Home:
        if (count > 0)
            SelectItem(0);
        return true;
    case Qt::Key_Up:
        if (selected > 0)
            SelectItem(selected - 1);
        return true;
    case Qt::Key_Down:
        // Without a selection Down takes the first row, while Up does nothing.
        if (selected < 0 && count > 0)
            SelectItem(0);
        else if (selected >= 0 && selected < count - 1)
            SelectItem(selected + 1);
        return true;
    case Qt::Key_Delete:
        if (selected < 0)
            return true;
        // takeItem hands the entry over to the caller, so it has to be deleted here.
        delete m_listSource->takeItem(selected);
        if (m_listSource->count() > 0) {
            // The same row is selected again and now holds the next entry. After deleting row 4 of
            // five entries the count is 4, and qMin(4, 3) picks row 3, the new last one.
            SelectItem(qMin(selected, m_listSource->count() - 1));
        } else {
            EnableRunButtons(false);
            list_placeholder = true;
        }
        return true;
    default:
        return false;
    }
}

// Enter finishes the field it is typed in; a run starts only from its button
// (a focused button takes Enter and Space itself).
// Esc does nothing in the idle window, so that a stray key loses neither the
// list nor the options; during a run it asks the run to stop, as Quit does.
void CMainDlg::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
        (event->key() == Qt::Key_Escape && !run_active)) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool CMainDlg::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_listSource && event->type() == QEvent::KeyPress && !Busy()) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->modifiers() == Qt::NoModifier || key->modifiers() == Qt::KeypadModifier)
            return HandleListKey(key->key());
    }
    return QDialog::eventFilter(watched, event);
}

void CMainDlg::OnBrowseDestination() {
    QSettings settings(QString::fromLatin1(kSettingsOrganization),
                       QString::fromLatin1(kSettingsApplication));
    QString start = settings.value(QString::fromLatin1(kDestFolderKey)).toString();
    // The folder stored at the last choice comes first, the current directory when none is stored.
    if (start.isEmpty())
        start = QDir::currentPath();
    const QString folder = ChooseDestinationFolder(this, start);
    // An empty result leaves both the field and the stored folder as they were.
    if (folder.isEmpty())
        return;
    m_editDest->setText(folder);
    settings.setValue(QString::fromLatin1(kDestFolderKey), folder);
}

#ifdef _WIN32
// Item 16 of the system menu opens the version dialog.
bool CMainDlg::nativeEvent(const QByteArray& type, void* message, qintptr* result) {
    const MSG* msg = static_cast<const MSG*>(message);
    // The mask clears the four bits Windows uses, so 0x0010 and 0x0013 both count as 16.
    if (msg->message == WM_SYSCOMMAND && (msg->wParam & 0xFFF0) == kVersionSysCommand) {
        OnAbout();
        *result = 0;
        return true;
    }
    return QDialog::nativeEvent(type, message, result);
}
#endif

} // namespace vornel::app
