// The main dialog: source list, destination folder, options and the three
// buttons.  It starts the batch runs with the settings its widgets give and
// is their front end (progress, questions, messages); a Quit or close during
// a run only asks the run to stop after the current file.
#pragma once

#include "app/accel_spin_box.h"
#include "batch/batch_engines.h"
#include "batch/front_end.h"
#include "ui_main_dlg.h"

#include <QDialog>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QLineEdit;
class QMenuBar;

namespace vornel::app {

class PreviewWindow;

inline constexpr char kSettingsOrganization[] = "Zantrel";
inline constexpr char kSettingsApplication[] = "Vornel";
inline constexpr char kDestFolderKey[] = "Settings/DestFolder";
// The window's size and place when it was closed last.
inline constexpr char kGeometryKey[] = "Window/Geometry";
inline constexpr char kPlaceholderLine[] = "Drag and Drop of Files is accepted into this area.";

class CMainDlg : public QDialog,
                 public ProgressSink,
                 public UserQuestions,
                 public MessageSink,
                 private Ui::CMainDlg {
    Q_OBJECT
public:
    explicit CMainDlg(QWidget* parent = nullptr);
    ~CMainDlg() override;

    // The settings of a run as the widgets give them now.
    RunSettings SettingsForRun();
    // The run's three ways to its front end, all this dialog.
    FrontEnd RunFrontEnd() { return {*this, *this, *this}; }

    // ProgressSink: the actions are off while a run lasts, the list shows
    // the file at its turn with the progress bar below it.
    void RunStarted(int files) override;
    void RunEnded() override;
    void RunAbandoned() override;
    void FileStarted(int index, std::string_view path) override;
    // UserQuestions: message boxes, the form's radio buttons and the event
    // loop between two files.
    MessageAnswer Ask(const Message& message, MessageButtons buttons) override;
    FormOption FormChoice() override;
    bool DispatchPendingEvent() override;
    // MessageSink: a message box; a file's box shows its record's last
    // message.
    void Show(const Message& message) override;

    void SelectItem(int i);

    // Command handlers.
    void OnSelectSourceFiles();
    void OnDropFiles(const QStringList& paths);
    void OnBrowseDestination();
    void OnRenumber();
    void OnSplit();
    // Modernizes every file, each result verified where a compiler is
    // found, then shows the run's counts.
    void OnModernize();
    // Shows the diff that renumbering the selected file, or every file when
    // none is selected, would make; writes nothing.
    void OnPreview();
    // Opens the last renumbering run's log on the desktop.
    void OnOpenLog();
    // Lets the user choose how many files a run works on at once.
    void OnJobs();
    // The log of the last renumbering run; empty before one wrote a log.
    QString LogPath() const { return log_path_; }
    void OnAbout();
    void OnExit();
    void WinHelp();
    // The Quit button, Esc during a run and every close of the window.
    void OnCancel();
    // End, Home, Up, Down and Delete on the source list; true when handled.
    bool HandleListKey(int key);

    // Gives each control its Japanese tool tip where `drawable` says it can be
    // drawn, else its English one; the dialog starts with the installed fonts.
    void ApplyToolTips(const std::function<bool(const QString&)>& drawable);

    // Looks for the help file in these folders, in order.
    void LookForHelpFile(const QStringList& folders);
    bool HelpFound() const { return help_found; }
    QString HelpTopic() const { return help_topic; }
    bool ListPlaceholder() const { return list_placeholder; }

    // The label limit of every renumbering run, from the program's arguments.
    void SetMaxLabels(int max_labels) { max_labels_ = max_labels; }
    // The engine calls of the dialog's runs (a test's fakes).
    void SetBatchEngines(const BatchEngines& engines) { session_.engines = engines; }

    // Fills the list from the chosen files (the file selection's result).
    void SetChosenFiles(const QStringList& paths);

    void reject() override;
    void done(int result) override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
#ifdef _WIN32
    bool nativeEvent(const QByteArray& type, void* message, qintptr* result) override;
#endif

private:
    void BuildMenu();
    void FitToScreen();
    // Start No. and Increment as typed.
    RunSettings TypedNumbers() const;
    // Shows the renumbering run's message and gives false when the typed
    // numbers are refused.
    bool TypedNumbersValid();
    void UpdateStartAccel();
    void EnableRunButtons(bool on);
    void ShowProgress(int row);
    void ClearProgress();
    void KeepListAndFocus();
    void RestoreListAndFocus();
    // A run or a preview is in progress.  The preview's flag is looked at
    // first: the batch's state belongs to the preview's thread meanwhile.
    bool Busy() const;
    PreviewWindow* RunningPreview() const;
    void OnPreviewDone();
    QString RenumberingLogOfLastFile() const;

    enum class RunKind { none, renumber, split, preview, modernize };

    QLineEdit* m_editStart = nullptr;
    QMenuBar* m_menuBar = nullptr;
    std::array<SpinAccel, 3> start_accel{};
    // No file added by the user yet, or the Delete key emptied the list.
    bool list_placeholder = true;
    bool help_found = true;
    // Shows a message box; `buttons` says which.
    MessageAnswer ShowMessage(const Message& message, MessageButtons buttons);
    void EnableActions(bool on);

    int max_labels_ = RunSettings::kDefaultMaxLabels;
    RunKind run_kind_ = RunKind::none;
    int progress_total_ = 0; // files of the run in progress; 0 when none runs
    int last_run_total_ = 0; // files of the run in progress or ended last
    int files_taken_ = 0;    // files that run has taken so far
    QString last_file_;      // the file the run took last
    // The destination folder of the last run (empty: none); nothing after a
    // preview, whose outputs are gone.
    std::optional<std::string> run_destination_;
    // The renumbering log, kept open from run to run, and the engines.
    BatchSession session_;
    QString log_path_; // the last renumbering run's log
    QString help_topic;
    // Each control's tool tip in both languages.
    struct ToolTipTexts {
        QWidget* control;
        QString japanese;
        QString english;
    };
    std::vector<ToolTipTexts> tool_tips_;
    // What the user had before the run: the control with the focus, the
    // selected and the current entry of the list (-1 for none).
    QPointer<QWidget> focus_before_run_;
    int selected_before_run_ = -1;
    int current_before_run_ = -1;
    bool geometry_restored_ = false; // the size and place of the last session
    bool fitted_ = false;
};

} // namespace vornel::app
