// Drives the real main dialog, its file dialogs, message boxes, help window
// and version dialog on the offscreen platform.
#include "app/accel_spin_box.h"
#include "app/font_check.h"
#include "app/help_file.h"
#include "app/help_window.h"
#include "app/main_app.h"
#include "app/main_dlg.h"
#include "app/message_box.h"
#include "app/single_instance.h"
#include "app/source_list.h"
#include "app/version_dlg.h"
#include "batch/batch_engines.h"
#include "batch/run_state.h"
#include "platform/version.h"
#include "tests/app/app_test_support.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <QUrl>
#include <array>
#include <climits>
#include <deque>
#include <functional>

using namespace vornel;
using namespace vornel::app;

using namespace app_test;

// Exercises the dialog as a user would, with clicks, keys, drops and answered message boxes, and
// compares texts, list entries and files on disk with fixed expectations. Qt Test runs the private
// slots in declaration order and wraps each call, and each row of a data-driven test, in init and
// cleanup. The tests share process-wide state: the current directory, the fake engines, the run
// flags, the message hook and the poll generation. init and cleanup put these back between tests,
// so a test may change them freely. Slots ending in _data supply the rows for the test of the same
// name.
class TestApp : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void startState();
    void toolTips_data();
    void toolTips();
    void toolTipFontCheck();
    void dropFiles();
    void dropIntoMissingFolder();
    void chooseFiles();
    void listKeys_data();
    void listKeys();
    void deleteLastEntryDisablesButtons();
    void spinRangesAndWrapping();
    void startAcceleration_data();
    void startAcceleration();
    void incrementText();
    void summaryOfRunWithFakeEngines();
    void interruptDuringRun_data();
    void interruptDuringRun();
    void filesRefusedDuringRun();
    void renumberRealFiles();
    void splitRealFiles();
    void modernizeRealFiles();
    void modernizeFollowsTheTruncateBox();
    void perUnitCheckBox();
    void lineLengthChoice();
    void verifyCheckBox();
    void destinationRemembered();
    void helpFound();
    void helpNotFound();
    void helpSearchOrder();
    void versionDialog();
    void messageBoxExecutes();
    void singleInstance();
    void workingFolder();
    void startUpPassesArgument();
    void startArguments_data();
    void startArguments();
    void startUpWithFiles();
    void helpAndVersionWithoutWindow();
    void desktopEntryMatchesProgram();
    void startUpTime();

private:
    // Valid only between init and cleanup: End drops the temporary folder object, and the path is
    // read through it.
    QString Dir() const { return state_.Dir(); }

    // A member because setup and teardown are separate calls: it carries the temporary folder and
    // the saved current directory from init to cleanup.
    DialogTestState state_;
};

// A failed QVERIFY here makes Qt Test skip the test function, so a test body can rely on an
// existing, empty folder. The six X in the pattern are replaced by random characters, which keeps
// two runs in different folders.
void TestApp::init() {
    QVERIFY(state_.Begin("talvix_test_XXXXXX"));
}

// Runs after a failed test as well. That matters because a failed check returns from the middle of
// a test: End then still restores the current directory and moves the poll generation on, so a
// poll waiting for a dialog that did not come stops instead of acting in the next test.
void TestApp::cleanup() {
    state_.End();
}

// Fixes what the user finds on a first start, before any input. Begin has already removed the
// stored window geometry, so an earlier test or run cannot influence the window.
void TestApp::startState() {
    CMainDlg dlg;
    QCOMPARE(dlg.windowTitle(), QStringLiteral("Talvix"));
    QVERIFY(!dlg.windowIcon().isNull());
    auto* list = Child<SourceListWidget>(dlg, "m_listSource");
    // The hint shown in an empty list is a real list row, so counting rows does not tell it from a
    // file. ListPlaceholder is the flag that does, and it is checked together with the text for
    // that reason.
    QCOMPARE(ListTexts(list), QStringList{kPlaceholderLine});
    QVERIFY(dlg.ListPlaceholder());
    QVERIFY(!Child<QPushButton>(dlg, "m_btnRenumber")->isEnabled());
    QVERIFY(!Child<QPushButton>(dlg, "m_btnSplit")->isEnabled());
    QVERIFY(Child<QPushButton>(dlg, "m_btnSource")->isEnabled());
    QVERIFY(Child<QPushButton>(dlg, "m_btnRenumber")->isDefault());
    QVERIFY(Child<QRadioButton>(dlg, "m_radioAuto")->isChecked());
    QVERIFY(Child<QCheckBox>(dlg, "m_chkDebug")->isChecked());
    QVERIFY(Child<QCheckBox>(dlg, "m_chkTruncate")->isChecked());
    QCOMPARE(Child<QComboBox>(dlg, "m_comboLineLength")->currentText(), QStringLiteral("72"));
    // The box shows a text and the run takes a number, so both are checked: a wrong mapping from
    // entry to length would leave the text right and the run wrong.
    QCOMPARE(dlg.SettingsForRun().fixed_line_length, 72);
    QVERIFY(!Child<QCheckBox>(dlg, "m_chkPerUnit")->isChecked());
    QCOMPARE(Child<QCheckBox>(dlg, "m_chkPerUnit")->text(),
             QStringLiteral("Renumber &each program unit separately"));
    QVERIFY(!Child<QCheckBox>(dlg, "m_chkVerify")->isChecked());
    QCOMPARE(Child<QCheckBox>(dlg, "m_chkVerify")->text(), QStringLiteral("Verify &with compiler"));
    QVERIFY(Child<QLineEdit>(dlg, "m_editDest")->text().isEmpty());
    // Start and increment travel to the run as text, not as numbers, which is why they are
    // compared with strings. incrementText shows what that allows.
    QCOMPARE(dlg.SettingsForRun().start, std::string("100"));
    QCOMPARE(dlg.SettingsForRun().increment, std::string("10"));
    QCOMPARE(dlg.FormChoice(), FormOption::Auto);
    QCOMPARE(Child<QLabel>(dlg, "m_staticTitle")->text(), QStringLiteral("TALVIX"));
    QCOMPARE(Child<QLabel>(dlg, "m_staticTitle")->font().pointSize(), 20);
    // QFont::family returns the family that was asked for, not the one the system substituted, so
    // this holds on machines without the font.
    QCOMPARE(list->font().family(), QStringLiteral("MS UI Gothic"));

    // Menus with their items, in order.
    auto* bar = dlg.findChild<QMenuBar*>();
    QVERIFY(bar != nullptr);
    QStringList menu_texts;
    // Flattens the menus into one list, with two blanks before each item to mark its level. Moving
    // an item to another menu or reordering items therefore changes the list. Each top-level entry
    // must have a submenu, because menu() is used without a null check.
    for (QAction* menu : bar->actions()) {
        menu_texts << menu->text();
        for (QAction* item : menu->menu()->actions())
            menu_texts << "  " + item->text();
    }
    QCOMPARE(menu_texts, (QStringList{"File (&F)", "  Open (&O)", "  Preview...", "  Open Log",
                                      "  Jobs (&J)...", "  Exit (&X)", "Help", "  About (&A)",
                                      "  Usage (&U)"}));

    // Tab runs through the controls in the form's order.
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    QStringList chain;
    QWidget* first = Child<QPushButton>(dlg, "m_btnSource");
    // The focus chain is a ring without an end, so the loop stops by count. The 22 has to equal
    // the number of names in the expected list below: a control added to or taken from the form
    // means changing both together.
    for (QWidget* w = first; chain.size() < 22; w = w->nextInFocusChain()) {
        // Keeps the form's own controls that Tab can reach. Helper widgets inside controls, such
        // as the line edit of a spin box, do not carry the m_ prefix and are passed over.
        if (w->focusPolicy() & Qt::TabFocus && !w->objectName().isEmpty() &&
            w->objectName().startsWith("m_") && !chain.contains(w->objectName()))
            chain << w->objectName();
    }
    QCOMPARE(
        chain,
        (QStringList{"m_btnSource",        "m_listSource",  "m_btnDestination", "m_editDest",
                     "m_radioAuto",        "m_radioFixed",  "m_radioFree",      "m_spinStart",
                     "m_spinIncrement",    "m_chkDebug",    "m_chkTruncate",    "m_comboLineLength",
                     "m_chkPerUnit",       "m_chkVerify",   "m_chkDoLoops",     "m_chkKeepLabels",
                     "m_chkRenumberAfter", "m_btnRenumber", "m_btnPreview",     "m_btnSplit",
                     "m_btnModernize",     "m_btnQuit"}));
}

// One row per control with a tip: its object name, the Japanese text and the English text. A new
// tip needs its row here, since toolTips looks only at the controls named in these rows.
void TestApp::toolTips_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("tip");
    QTest::addColumn<QString>("english");
    const std::tuple<const char*, const char*, const char*> rows[] = {
        {"m_btnSource", "ソースファイルの選択ダイアログを表示します",
         "Shows the dialog for choosing source files"},
        {"m_listSource", "ここにソースファイルをドラッグ＆ドロップこともできます",
         "Source files can also be dragged and dropped here"},
        {"m_btnDestination", "出力先フォルダを指定することができます",
         "Lets you choose the output folder"},
        {"m_radioAuto", "ソースファイルの拡張子で自動的に判断します",
         "Decides automatically from the source file's extension"},
        {"m_radioFixed", "強制的に固定型式とみなします", "Always treats the source as fixed form"},
        {"m_radioFree", "強制的に自由型式とみなします", "Always treats the source as free form"},
        {"m_spinStart", "新文番号の初期値を設定します", "Sets the first new statement number"},
        {"m_spinIncrement", "新文番号の増分値を設定します",
         "Sets the step between new statement numbers"},
        {"m_chkDebug", "デバッグ行の有効/無効を選択します",
         "Chooses whether debug lines are active or not"},
        {"m_chkTruncate", "行番号を削除する/しないを選択します",
         "Chooses whether the sequence numbers are deleted"},
        {"m_chkPerUnit", "プログラム単位ごとに文番号を付け直します",
         "Renumbers the statement labels of each program unit on its own"},
        {"m_chkVerify", "ソースを置き換える前にコンパイラで同じプログラムであることを確かめます",
         "Checks with the compiler that it is the same program before the source is replaced"},
        {"m_chkDoLoops", "文番号付きDOループをDO ... END DOに書き換えます",
         "Rewrites labelled DO loops as DO ... END DO"},
        {"m_chkKeepLabels", "参照されない文番号を残します",
         "Keeps the statement labels that nothing refers to"},
        {"m_chkRenumberAfter", "近代化の後、Start No.とIncrementで文番号を付け直します",
         "After modernizing, renumbers the labels with Start No. and Increment"},
        {"m_btnRenumber", "これを押すとRenumberを開始します", "Press to start renumbering"},
        {"m_btnPreview", "Renumberで変わる行を差分で表示します（ファイルは書き換えません）",
         "Shows as a diff the lines that renumbering changes (no file is rewritten)"},
        {"m_btnSplit", "これを押すとソースファイルの分割を開始します",
         "Press to start splitting the source files"},
        {"m_btnModernize", "これを押すとDOループの近代化を開始します",
         "Press to start modernizing the DO loops"},
        {"m_btnQuit", "これを押すと中断または終了します", "Press to interrupt or to quit"},
    };
    // The object name doubles as the row name, so a failure names the control. The Japanese text
    // is decoded as UTF-8; the other two columns are plain ASCII, for which Latin-1 gives the same
    // result.
    for (const auto& [control, tip, english] : rows)
        QTest::newRow(control) << QString::fromLatin1(control) << QString::fromUtf8(tip)
                               << QString::fromLatin1(english);
}

// The Japanese tool tip where a font draws it, else the English one; the
// dialog starts with the fonts installed.
void TestApp::toolTips() {
    QFETCH(QString, control);
    QFETCH(QString, tip);
    QFETCH(QString, english);
    CMainDlg dlg;
    QWidget* widget = dlg.findChild<QWidget*>(control);
    QVERIFY(widget != nullptr);
    // The expectation is computed with the font check itself, so this line shows that the
    // constructor applied the rule, not that the rule is right. toolTipFontCheck tests the rule
    // against an outside source.
    QCOMPARE(widget->toolTip(), InstalledFontsDraw(tip, QToolTip::font()) ? tip : english);
    // The predicate stands in for the font check, so both languages are tested whatever fonts the
    // machine has. The two calls on one dialog also show that the tips can be switched in either
    // direction after construction.
    dlg.ApplyToolTips([](const QString&) { return false; });
    QCOMPARE(widget->toolTip(), english);
    dlg.ApplyToolTips([](const QString&) { return true; });
    QCOMPARE(widget->toolTip(), tip);
}

// A text counts as drawable only where an installed font holds every one of
// its characters, as fontconfig lists them.
void TestApp::toolTipFontCheck() {
    const QFont font = QToolTip::font();
    QVERIFY(InstalledFontsDraw(QStringLiteral("Press to quit"), font));
    // U+0378 is assigned to no character.
    QVERIFY(!InstalledFontsDraw(QString(QChar(0x0378)), font));
    // fc-list asks fontconfig directly and so gives an answer that does not come from the code
    // under test. The pattern :lang=ja restricts the list to fonts that cover Japanese.
    QProcess fc_list;
    fc_list.start(QStringLiteral("fc-list"),
                  {QStringLiteral(":lang=ja"), QStringLiteral("family")});
    // waitForFinished also returns false when the program could not be started, so a machine
    // without fontconfig's tools skips the rest instead of failing. The two checks above have
    // already run by then.
    if (!fc_list.waitForFinished(10000) || fc_list.exitCode() != 0)
        QSKIP("fc-list is not available");
    // One family line is enough to count as a Japanese font being present. Trimming keeps an
    // output of nothing but line ends from counting as one.
    const bool japanese_font = !fc_list.readAllStandardOutput().trimmed().isEmpty();
    QCOMPARE(InstalledFontsDraw(QString::fromUtf8("これを押すと中断または終了します"), font),
             japanese_font);
}

// The dropped files are not created: the list takes paths as they come. The folders must exist,
// because a drop also changes the current directory.
void TestApp::dropFiles() {
    const QString sub = Dir() + "/zz";
    QVERIFY(QDir().mkpath(sub));
    CMainDlg dlg;
    auto* list = Child<SourceListWidget>(dlg, "m_listSource");

    // The first drop replaces the placeholder; the order is case-insensitive.
    QVERIFY(DropOnList(list, {Dir() + "/c.F", Dir() + "/a.f", Dir() + "/B.for"}));
    // Compared without case the order is a, B, c. A comparison by character code would put B.for
    // first, since capital letters come before small ones.
    QCOMPARE(ListTexts(list), (QStringList{NativePath(Dir() + "/a.f"), NativePath(Dir() + "/B.for"),
                                           NativePath(Dir() + "/c.F")}));
    QVERIFY(!dlg.ListPlaceholder());
    QVERIFY(Child<QPushButton>(dlg, "m_btnRenumber")->isEnabled());
    QVERIFY(Child<QPushButton>(dlg, "m_btnSplit")->isEnabled());
    // The current directory is reported with symbolic links resolved, while the temporary path may
    // contain one. Comparing canonical paths avoids a false failure there.
    QCOMPARE(QDir::currentPath(), QDir(Dir()).canonicalPath());

    // A second drop appends; duplicates stay; the folder of the entry that
    // sorts last becomes current, whichever file was dropped.
    QVERIFY(DropOnList(list, {Dir() + "/a.f", sub + "/m.f"}));
    // Three entries plus two make a.f, a.f, B.for, c.F and zz/m.f. The folder name zz is chosen to
    // sort behind the files, so zz/m.f ends up last and its folder becomes current. Dropping b0.f
    // afterwards leaves that last entry, and with it the current directory, unchanged.
    QCOMPARE(list->count(), 5);
    QCOMPARE(list->item(0)->text(), NativePath(Dir() + "/a.f"));
    QCOMPARE(list->item(1)->text(), NativePath(Dir() + "/a.f"));
    QCOMPARE(list->item(4)->text(), NativePath(sub + "/m.f"));
    QCOMPARE(QDir::currentPath(), QDir(sub).canonicalPath());
    QVERIFY(DropOnList(list, {Dir() + "/b0.f"}));
    QCOMPARE(QDir::currentPath(), QDir(sub).canonicalPath());

    // Something other than files is not taken.
    QMimeData text;
    // The event is built by hand because DropOnList can only offer file URLs. Here the data holds
    // plain text and no URL, and the refusal already has to come at the enter event.
    text.setText("hello");
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &enter);
    QVERIFY(!enter.isAccepted());
}

// Calls OnDropFiles directly, with the path of a folder that was not made. The recorder is
// declared before the dialog, so it is destroyed after it and the hook stays in place for the
// dialog's whole life. Without the hook, the warning would open a modal box and wait.
void TestApp::dropIntoMissingFolder() {
    MessageRecorder messages;
    CMainDlg dlg;
    const QString missing = Dir() + "/gone";
    dlg.OnDropFiles({missing + "/x.f"});
    QCOMPARE(messages.shown.size(), size_t(1));
    // The folder is shown with a slash at its end, as it is in the destination message checked in
    // summaryOfRunWithFakeEngines.
    QCOMPARE(messages.shown[0].text, QString("Folder (%1/) is not found.").arg(missing));
    QCOMPARE(messages.shown[0].caption, QCoreApplication::applicationName());
    QCOMPARE(messages.shown[0].icon, QMessageBox::Warning);
    QCOMPARE(messages.shown[0].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    // The path stays and the buttons are enabled all the same.
    QCOMPARE(dlg.SettingsForRun().files.size(), std::size_t(1));
    QVERIFY(Child<QPushButton>(dlg, "m_btnRenumber")->isEnabled());
}

// Covers the file dialog from both entry points, the button and the menu item. The current
// directory is set explicitly several times, because a drop or a choice changes it and the
// dialog's starting folder depends on it.
void TestApp::chooseFiles() {
    const QString src = Dir() + "/src";
    QVERIFY(QDir().mkpath(src));
    for (const char* name : {"c.f", "a.f", "b.f90", "notes.txt"})
        WriteFile(src + "/" + name, "      END\n");
    QDir::setCurrent(src);
    CMainDlg dlg;
    dlg.OnDropFiles({Dir() + "/dropped.f"});
    // The drop above made the temporary folder current. This puts the source folder back, so that
    // the starting folder checked further down differs from the folder of the listed file.
    QDir::setCurrent(src);
    auto* list = Child<SourceListWidget>(dlg, "m_listSource");

    // Cancel leaves the list as it was.
    OnNextModal<QFileDialog>([](QFileDialog* files) { files->reject(); });
    // click() returns only after the file dialog has closed, so the reaction must be registered
    // before it. The other way round, the test would wait in the dialog with nobody to close it.
    Child<QPushButton>(dlg, "m_btnSource")->click();
    QCOMPARE(ListTexts(list), QStringList{NativePath(Dir() + "/dropped.f")});

    // A choice replaces the list, sorted, and its folder becomes current.
    QString title;
    QStringList filters;
    QString start;
    // The lambda may hold references to these locals because click() below blocks until it has
    // run. The values are compared after the dialog has closed, since a failed check inside the
    // lambda would leave the lambda but not the test, with the dialog still open.
    OnNextModal<QFileDialog>([&](QFileDialog* files) {
        title = files->windowTitle();
        filters = files->nameFilters();
        start = files->directory().absolutePath();
        // Names in quotes separated by blanks are the form in which the dialog's name field takes
        // several files. They are given as c, a, b so that the sorted result is the list's work
        // and not the input's order.
        files->selectFile("\"c.f\" \"a.f\" \"b.f90\"");
        // QFileDialog declares accept as protected, while QDialog has it public. The call through
        // the base class is still virtual, so the file dialog's own version runs and processes the
        // chosen names.
        static_cast<QDialog*>(files)->accept();
    });
    Child<QPushButton>(dlg, "m_btnSource")->click();
    QCOMPARE(title, QStringLiteral("Select Multi Files of Fortran Source Program :"));
    QCOMPARE(filters.size(), 2);
    // Only the beginning is compared. The pattern list in the second pair of parentheses is left
    // open, so changing the patterns does not break this test.
    QVERIFY(filters[0].startsWith("Fortran File (*.f, *.for, *.f90, *.f95) ("));
    QVERIFY(filters[1].startsWith("All Files (*.*) ("));
    QCOMPARE(QDir(start).canonicalPath(), QDir(src).canonicalPath());
    QCOMPARE(ListTexts(list), (QStringList{NativePath(src + "/a.f"), NativePath(src + "/b.f90"),
                                           NativePath(src + "/c.f")}));
    QVERIFY(Child<QPushButton>(dlg, "m_btnSplit")->isEnabled());
    QVERIFY(!dlg.ListPlaceholder());

    // "Open (&O)" takes the same way; the current directory followed the choice.
    QDir::setCurrent(Dir());
    dlg.SetChosenFiles({src + "/notes.txt"});
    // The current directory was the temporary folder just before the call, so the change to src
    // comes from SetChosenFiles alone.
    QCOMPARE(QDir::currentPath(), QDir(src).canonicalPath());
    QDir::setCurrent(Dir());
    OnNextModal<QFileDialog>([&](QFileDialog* files) {
        start = files->directory().absolutePath();
        files->reject();
    });
    dlg.findChild<QAction*>("actionOpen")->trigger();
    // The dialog opens at the directory that is current when it is requested. The last choice was
    // in src, but the directory was moved since, and the later setting counts.
    QCOMPARE(QDir(start).canonicalPath(), QDir(Dir()).canonicalPath());
}

// In both selection columns -1 means that no row is selected. The two directions differ without a
// selection: Down takes the first row, while Up leaves nothing selected. After Delete the
// selection stays at the same index, or moves to the new last row when the last was removed, as
// with 2 becoming 1.
void TestApp::listKeys_data() {
    QTest::addColumn<int>("selected");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("expected_selected");
    QTest::addColumn<int>("expected_count");
    QTest::newRow("End") << 0 << int(Qt::Key_End) << 2 << 3;
    QTest::newRow("Home") << 2 << int(Qt::Key_Home) << 0 << 3;
    QTest::newRow("Up") << 1 << int(Qt::Key_Up) << 0 << 3;
    QTest::newRow("Up at first") << 0 << int(Qt::Key_Up) << 0 << 3;
    QTest::newRow("Up without selection") << -1 << int(Qt::Key_Up) << -1 << 3;
    QTest::newRow("Down") << 1 << int(Qt::Key_Down) << 2 << 3;
    QTest::newRow("Down at last") << 2 << int(Qt::Key_Down) << 2 << 3;
    QTest::newRow("Down without selection") << -1 << int(Qt::Key_Down) << 0 << 3;
    QTest::newRow("Delete middle") << 1 << int(Qt::Key_Delete) << 1 << 2;
    QTest::newRow("Delete last") << 2 << int(Qt::Key_Delete) << 1 << 2;
    QTest::newRow("Delete without selection") << -1 << int(Qt::Key_Delete) << -1 << 3;
}

void TestApp::listKeys() {
    QFETCH(int, selected);
    QFETCH(int, key);
    QFETCH(int, expected_selected);
    QFETCH(int, expected_count);
    CMainDlg dlg;
    // The dialog has to be shown and the list focused, since the keys are sent to the widget as a
    // user's would be.
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    auto* list = Child<SourceListWidget>(dlg, "m_listSource");
    dlg.OnDropFiles({Dir() + "/a.f", Dir() + "/b.f", Dir() + "/c.f"});
    list->setFocus();
    // Clears whatever selection the drop may have left, so the rows with -1 really begin without
    // one.
    list->clearSelection();
    if (selected >= 0)
        dlg.SelectItem(selected);
    QTest::keyClick(list, Qt::Key(key));
    QCOMPARE(list->SelectedRow(), expected_selected);
    QCOMPARE(list->count(), expected_count);
    // Holds for each row, because at least two of the three files remain.
    QVERIFY(Child<QPushButton>(dlg, "m_btnRenumber")->isEnabled());
}

// Removing the last file is the one case in which Delete has to change the buttons as well. The
// button for choosing files must stay enabled, or there would be no way to fill the list by it
// again.
void TestApp::deleteLastEntryDisablesButtons() {
    CMainDlg dlg;
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    auto* list = Child<SourceListWidget>(dlg, "m_listSource");
    dlg.OnDropFiles({Dir() + "/only.f"});
    list->setFocus();
    dlg.SelectItem(0);
    QTest::keyClick(list, Qt::Key_Delete);
    QCOMPARE(list->count(), 0);
    // The list is empty at this point and the hint line is not put back, yet the flag is set. So
    // the flag means that the next files replace the content, not that the hint is visible.
    QVERIFY(dlg.ListPlaceholder());
    QVERIFY(!Child<QPushButton>(dlg, "m_btnRenumber")->isEnabled());
    QVERIFY(!Child<QPushButton>(dlg, "m_btnSplit")->isEnabled());
    QVERIFY(Child<QPushButton>(dlg, "m_btnSource")->isEnabled());
    // With the flag set again, the next drop starts a fresh list.
    dlg.OnDropFiles({Dir() + "/next.f"});
    QCOMPARE(ListTexts(list), QStringList{NativePath(Dir() + "/next.f")});
}

// Both boxes wrap round at their ends. The upper limits differ, 90000 for the start and 9000 for
// the increment, so each box is tested at its own.
void TestApp::spinRangesAndWrapping() {
    CMainDlg dlg;
    auto* start = Child<AccelSpinBox>(dlg, "m_spinStart");
    auto* increment = Child<AccelSpinBox>(dlg, "m_spinIncrement");
    QCOMPARE(start->minimum(), 1);
    QCOMPARE(start->maximum(), 90000);
    QCOMPARE(increment->minimum(), 1);
    QCOMPARE(increment->maximum(), 9000);
    QCOMPARE(start->text(), QStringLiteral("100"));
    QCOMPARE(increment->text(), QStringLiteral("10"));

    start->setValue(90000);
    QTest::keyClick(start, Qt::Key_Up);
    QCOMPARE(start->value(), 1);
    QTest::keyClick(start, Qt::Key_Down);
    QCOMPARE(start->value(), 90000);
    increment->setValue(9000);
    QTest::keyClick(increment, Qt::Key_Up);
    QCOMPARE(increment->value(), 1);
    QTest::keyClick(increment, Qt::Key_Down);
    QCOMPARE(increment->value(), 9000);
    // Large steps fold around the range instead of stopping at its end.
    QCOMPARE(WrapIntoRange(89990 + 20, 1, 90000), 10);
    QCOMPARE(WrapIntoRange(5 - 20, 1, 90000), 89985);
    // No thousands separators.
    start->setValue(12345);
    // A spin box can group digits by the locale. The text goes to the run as it stands, so a
    // separator in it would become part of the number's text.
    QCOMPARE(start->text(), QStringLiteral("12345"));
}

// The step after 2 s is ten times the tenth of the increment, after 5 s a hundred times it. For 25
// the tenth is 2 in whole numbers, so the steps are 1, 20 and 200: 101, 121, 321. For 5 it is 0
// and the value stands still. For 9000 it is 900: 101 + 9000 gives 9101, and another 90000 gives
// 99101, which wraps back to 9101.
void TestApp::startAcceleration_data() {
    QTest::addColumn<int>("increment");
    QTest::addColumn<int>("start");
    QTest::addColumn<QList<int>>("after_steps"); // values after 0 s, 2.5 s, 5.5 s
    QTest::newRow("increment 25") << 25 << 100 << QList<int>{101, 121, 321};
    QTest::newRow("increment 10") << 10 << 100 << QList<int>{101, 111, 211};
    QTest::newRow("increment below 10 stops") << 5 << 100 << QList<int>{101, 101, 101};
    QTest::newRow("increment 9000") << 9000 << 100 << QList<int>{101, 9101, 9101};
}

void TestApp::startAcceleration() {
    QFETCH(int, increment);
    QFETCH(int, start);
    QFETCH(QList<int>, after_steps);
    CMainDlg dlg;
    auto* spin_start = Child<AccelSpinBox>(dlg, "m_spinStart");
    Child<AccelSpinBox>(dlg, "m_spinIncrement")->setValue(increment);
    // Integer division drops the remainder, so increments 20 to 29 share one table. The checks
    // below read the table of the start box after only the increment box was changed, which shows
    // that the one updates the other.
    const int q = increment / 10;
    QCOMPARE(spin_start->Accel()[1].seconds, 2);
    QCOMPARE(spin_start->Accel()[1].increment, 10 * q);
    QCOMPARE(spin_start->Accel()[2].seconds, 5);
    QCOMPARE(spin_start->Accel()[2].increment, 100 * q);

    qint64 now = 0;
    // The clock returns milliseconds and reads this variable by reference, so assigning to now
    // moves time on. The test thereby covers 5.5 s of holding a key without waiting.
    spin_start->SetClock([&now] { return now; });
    spin_start->setValue(start);
    // Holding the Up key: the first press, then the keyboard's repeats.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
    // Sent as a bare press, since QTest::keyClick would release the key straight away and end the
    // acceleration.
    QApplication::sendEvent(spin_start, &press);
    QCOMPARE(spin_start->value(), after_steps[0]);
    // While the key is held, the spin box's repeat timer steps by one.
    now = 2500;
    spin_start->stepBy(1);
    QCOMPARE(spin_start->value(), after_steps[1]);
    now = 5500;
    spin_start->stepBy(1);
    QCOMPARE(spin_start->value(), after_steps[2]);
    // Letting go starts again at 1.
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Up, Qt::NoModifier);
    QApplication::sendEvent(spin_start, &release);
    QApplication::sendEvent(spin_start, &press);
    // The clock still shows 5500, so a step of 1 proves that the time counts from the new press.
    // Had the old press still counted, the row with increment 25 would add 200. The case for 90000
    // covers the wrap at the maximum, which none of the present rows reaches.
    QCOMPARE(spin_start->value(), after_steps[2] == 90000 ? 1 : after_steps[2] + 1);
}

// The settings take the text in the field, not the spin box's number. An emptied field therefore
// reaches the run as an empty string, where value() would still have returned some number in the
// range.
void TestApp::incrementText() {
    CMainDlg dlg;
    auto* increment = Child<AccelSpinBox>(dlg, "m_spinIncrement");
    auto* edit = increment->findChild<QLineEdit*>();
    QVERIFY(edit != nullptr);
    edit->setText("");
    QCOMPARE(dlg.SettingsForRun().increment, std::string());
    edit->setText("250");
    QCOMPARE(dlg.SettingsForRun().increment, std::string("250"));
    auto* start = Child<AccelSpinBox>(dlg, "m_spinStart");
    start->findChild<QLineEdit*>()->setText("150");
    QCOMPARE(dlg.SettingsForRun().start, std::string("150"));
}

// Runs the whole path from button to summary with engines that only record. That isolates the
// front end: the order of files, the counts, the captions and the state of the buttons afterwards.
void TestApp::summaryOfRunWithFakeEngines() {
    MessageRecorder messages;
    QVERIFY(QDir().mkpath(Dir() + "/out"));
    CMainDlg dlg;
    dlg.SetBatchEngines(kFakeEngines);
    dlg.OnDropFiles({Dir() + "/b.f", Dir() + "/a.f"});
    Child<QLineEdit>(dlg, "m_editDest")->setText(Dir() + "/out");
    Child<QPushButton>(dlg, "m_btnRenumber")->click();
    // The files were dropped as b, a and are processed as a, b: the run follows the sorted list.
    QCOMPARE(fake.files, (QStringList{Dir() + "/a.f", Dir() + "/b.f"}));
    QCOMPARE(messages.Texts(), QStringList{"2 Files Completed ! (Error on 0 files)"});
    QCOMPARE(messages.shown[0].text, QStringLiteral("2 Files Completed ! (Error on 0 files)"));
    QCOMPARE(messages.shown[0].caption, QCoreApplication::applicationName());
    QCOMPARE(messages.shown[0].icon, QMessageBox::Information);
    QCOMPARE(messages.shown[0].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    // The flag is global and belongs to the run, so one left set would make the dialog behave as
    // if still busy. The enabled buttons below show the same from the user's side.
    QVERIFY(!run_active);
    QVERIFY(Child<QPushButton>(dlg, "m_btnRenumber")->isEnabled());
    QVERIFY(Child<QPushButton>(dlg, "m_btnSource")->isEnabled());

    // Options checked before any file: a message with its own caption and icon.
    messages.shown.clear();
    fake.files.clear();
    Child<QLineEdit>(dlg, "m_editDest")->setText(Dir() + "/missing");
    Child<QPushButton>(dlg, "m_btnSplit")->click();
    // The destination is checked before the first file, so no engine is called. The summary still
    // follows with both counts at 0, which is why two messages are expected.
    QVERIFY(fake.files.isEmpty());
    QCOMPARE(messages.Texts(),
             (QStringList{QString("Destination Folder (%1/missing/) does not exist !").arg(Dir()),
                          "0 Files Completed ! (Error on 0 files)"}));
    QCOMPARE(messages.shown[0].caption, QStringLiteral("Split Error"));
    QCOMPARE(messages.shown[0].icon, QMessageBox::NoIcon);
}

// Four ways for a user to stop a run. The text in the column selects the branch in the test that
// triggers it.
void TestApp::interruptDuringRun_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("Quit button") << "quit";
    QTest::newRow("Exit menu item") << "exit";
    QTest::newRow("Esc key") << "esc";
    QTest::newRow("close box") << "close";
}

// All four ways must lead to the same question and must not close the dialog in the middle of a
// run. Four files are listed so that stopping after the first is clearly visible in the count.
void TestApp::interruptDuringRun() {
    QFETCH(QString, how);
    MessageRecorder messages;
    CMainDlg dlg;
    dlg.SetBatchEngines(kFakeEngines);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    dlg.OnDropFiles({Dir() + "/1.f", Dir() + "/2.f", Dir() + "/3.f", Dir() + "/4.f"});
    // Records whether the dialog ended. Esc and the close box would normally finish a dialog, so a
    // count of 0 after the run shows that they were turned into a request to interrupt.
    QSignalSpy finished(&dlg, &QDialog::finished);

    // The user's action arrives while the first file is being processed: it
    // is queued, and only the pump after that file dispatches it.
    fake.during_file = [&] {
        // The hook is called for each file; without this check the action would be queued again if
        // the run went on.
        if (fake.files.size() != 1)
            return;
        // The Esc event is allocated with new because postEvent takes ownership and deletes it
        // after delivery. An event on the stack would be gone by the time the queue reaches it.
        if (how == "quit")
            QMetaObject::invokeMethod(Child<QPushButton>(dlg, "m_btnQuit"), "click",
                                      Qt::QueuedConnection);
        else if (how == "exit")
            QMetaObject::invokeMethod(dlg.findChild<QAction*>("actionExit"), "trigger",
                                      Qt::QueuedConnection);
        else if (how == "esc")
            QCoreApplication::postEvent(
                &dlg, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
        else
            QMetaObject::invokeMethod(&dlg, "close", Qt::QueuedConnection);
        // Nothing has been delivered yet, so the flag must still be clear. If it were set here,
        // the action would have run directly inside the engine and the test would not cover the
        // pump between files.
        QVERIFY(!interrupt_requested);
    };
    // Refuse the first question, then confirm at the next request.
    messages.answers = {MessageAnswer::Yes};
    // The queued Yes answers the question about aborting. The summary that follows finds the queue
    // empty and gets the recorder's default, OK.
    Child<QPushButton>(dlg, "m_btnSplit")->click();
    QCOMPARE(fake.files.size(), 1);
    QCOMPARE(messages.Texts(), (QStringList{"Interrupted by User.\nAre you sure to abort ?",
                                            "1 Files Completed ! (Error on 0 files)"}));
    QCOMPARE(messages.shown[0].caption, QStringLiteral("BREAK"));
    QCOMPARE(messages.shown[0].icon, QMessageBox::Warning);
    QCOMPARE(messages.shown[0].buttons, QMessageBox::Yes | QMessageBox::No);
    // The dialog stays open; after the run Quit closes it.
    QVERIFY(dlg.isVisible());
    QCOMPARE(finished.count(), 0);
    // The request has to be cleared at the end of the run, or the next run would begin already
    // interrupted.
    QVERIFY(!interrupt_requested);
    // Outside a run the same button closes the dialog, so the count now rises to 1.
    Child<QPushButton>(dlg, "m_btnQuit")->click();
    QCOMPARE(finished.count(), 1);
}

// Tries three ways of adding files while the first file is processed: a drop event, a direct call
// and the file dialog. The list must stay as it was, because the run is working through it.
void TestApp::filesRefusedDuringRun() {
    MessageRecorder messages;
    CMainDlg dlg;
    dlg.SetBatchEngines(kFakeEngines);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    auto* list = Child<SourceListWidget>(dlg, "m_listSource");
    dlg.OnDropFiles({Dir() + "/1.f", Dir() + "/2.f"});
    // The three flags start with the values that would fail the checks. If the hook were not
    // called at all, the test would fail instead of passing unnoticed.
    bool drop_taken = true;
    bool source_enabled = true;
    bool open_enabled = true;
    fake.during_file = [&] {
        if (fake.files.size() != 1)
            return;
        drop_taken = DropOnList(list, {Dir() + "/0.f"});
        dlg.OnDropFiles({Dir() + "/00.f"});
        dlg.OnSelectSourceFiles(); // no dialog appears: it would block the test
        source_enabled = Child<QPushButton>(dlg, "m_btnSource")->isEnabled();
        open_enabled = dlg.findChild<QAction*>("actionOpen")->isEnabled();
    };
    Child<QPushButton>(dlg, "m_btnSplit")->click();
    QVERIFY(!drop_taken);
    QVERIFY(!source_enabled);
    QVERIFY(!open_enabled);
    QCOMPARE(fake.files, (QStringList{Dir() + "/1.f", Dir() + "/2.f"}));
    QCOMPARE(list->count(), 2);
    QCOMPARE(messages.Texts(), QStringList{"2 Files Completed ! (Error on 0 files)"});
    // Once the run has ended files are taken again.
    QVERIFY(DropOnList(list, {Dir() + "/0.f"}));
    // Two files plus this one make 3. The two refused during the run were therefore dropped for
    // good and not added once it had ended.
    QCOMPARE(list->count(), 3);
}

// Uses the real engine from source file to result. With start 500 and step 5, the labels 10, 20
// and 30 become 500, 505 and 510, and the statements that refer to them must change along with
// them.
void TestApp::renumberRealFiles() {
    MessageRecorder messages;
    const QString src = Dir() + "/src";
    const QString out = Dir() + "/out";
    QVERIFY(QDir().mkpath(src));
    QVERIFY(QDir().mkpath(out));
    WriteFile(src + "/prog.f", kFixedProgram);
    WriteFile(src + "/other.for", kFixedProgram);
    CMainDlg dlg;
    dlg.OnDropFiles({src + "/prog.f", src + "/other.for"});
    // The blanks around the path are deliberate: the results are found in the folder without them,
    // so the field's text is trimmed before use.
    Child<QLineEdit>(dlg, "m_editDest")->setText("  " + out + "  ");
    Child<AccelSpinBox>(dlg, "m_spinStart")->setValue(500);
    Child<AccelSpinBox>(dlg, "m_spinIncrement")->setValue(5);
    Child<QPushButton>(dlg, "m_btnRenumber")->click();
    QCOMPARE(messages.Texts(), QStringList{"2 Files Completed ! (Error on 0 files)"});
    QCOMPARE(messages.shown[0].caption, QCoreApplication::applicationName());
    const QByteArray renumbered = ReadFile(out + "/prog.f");
    // The label moves from "   10" to "  500": it stays right-aligned in the first five columns,
    // and the statement keeps its place.
    QVERIFY2(renumbered.contains("  500 I = I + 1\n"), renumbered.constData());
    QVERIFY(renumbered.contains("GO TO 500\n"));
    QVERIFY(renumbered.contains("  505 FORMAT (I5)\n"));
    QVERIFY(renumbered.contains("WRITE (*, 505) I\n"));
    QVERIFY(renumbered.contains("  510 CONTINUE\n"));
    // Both sources have the same content, so equal results show that the numbering begins again at
    // 500 for each file.
    QCOMPARE(ReadFile(out + "/other.for"), renumbered);
    // The renumbered program still does what the source did.
    const QString compiler = QStandardPaths::findExecutable("gfortran");
    // The compiler is optional: without it, the text checks above have to do.
    if (!compiler.isEmpty()) {
        const QByteArray expected = CompileAndRun(compiler, src + "/prog.f");
        // CompileAndRun returns an empty result when building fails. Without this check, two
        // failed builds would compare as equal.
        QVERIFY(!expected.isEmpty());
        QCOMPARE(CompileAndRun(compiler, out + "/prog.f"), expected);
    }
    QVERIFY(QFile::exists(out + "/$_ERROR_$.log"));
    // With a destination folder set, the source is left as it is and only the copy in that folder
    // is renumbered.
    QCOMPARE(ReadFile(src + "/prog.f"), kFixedProgram);
}

// Two subroutines that both define label 10: refused with a message naming
// the check box while it is unchecked, renumbered each from the start when
// it is checked.  It is unchecked again in the next dialog.
void TestApp::perUnitCheckBox() {
    MessageRecorder messages;
    const QString out = Dir() + "/out";
    QVERIFY(QDir().mkpath(out));
    // Label 10 appears twice, which is valid Fortran because a label belongs to its program unit,
    // but ambiguous for a numbering that runs through the whole file.
    const QByteArray source = "      SUBROUTINE A\n   10 CONTINUE\n      END\n"
                              "      SUBROUTINE B\n   10 CONTINUE\n      END\n";
    WriteFile(Dir() + "/reused.f", source);
    {
        // The block destroys this dialog before the next one is made. An option saved on closing
        // would thus show up in the second dialog.
        CMainDlg dlg;
        dlg.OnDropFiles({Dir() + "/reused.f"});
        Child<QLineEdit>(dlg, "m_editDest")->setText(out);
        Child<AccelSpinBox>(dlg, "m_spinStart")->setValue(500);
        auto* per_unit = Child<QCheckBox>(dlg, "m_chkPerUnit");
        QVERIFY(per_unit->isEnabled());
        Child<QPushButton>(dlg, "m_btnRenumber")->click();
        QCOMPARE(messages.Texts(),
                 (QStringList{"Error: <<reused.f>>\nAbort due to Duplicate Definition of "
                              "Statement Label in Source Program.\nEach program unit can be "
                              "renumbered on its own: check \"Renumber each program unit "
                              "separately\".",
                              "0 Files Completed ! (Error on 1 files)"}));
        // A refused file must leave nothing in the destination that could be taken for a result.
        QVERIFY(!QFile::exists(out + "/reused.f"));

        messages.shown.clear();
        per_unit->click();
        Child<QPushButton>(dlg, "m_btnRenumber")->click();
        QCOMPARE(messages.Texts(), QStringList{"1 Files Completed ! (Error on 0 files)"});
        // Both units begin at 500, so the counter restarts for each unit. Numbered through, the
        // second label would be 510 at the default step of 10.
        QCOMPARE(ReadFile(out + "/reused.f"),
                 QByteArray("      SUBROUTINE A\n  500 CONTINUE\n      END\n"
                            "      SUBROUTINE B\n  500 CONTINUE\n      END\n"));
    }
    CMainDlg next;
    QVERIFY(!Child<QCheckBox>(next, "m_chkPerUnit")->isChecked());
}

// A statement with text past column 80 is refused with the way out in the
// dialog's own words; at a line length of 132 its label in columns 73 and 74
// is renumbered.  Columns 73-80 cut from a line are counted below the summary.
void TestApp::lineLengthChoice() {
    MessageRecorder messages;
    const QString out = Dir() + "/out";
    QVERIFY(QDir().mkpath(out));
    // Padding to 67 columns puts GOTO 10 in columns 68 to 74, so the digits of the label stand in
    // 73 and 74. Read at 72 columns, the statement would lose its target.
    const QByteArray if_code = QByteArray("      IF (K .GT. 0)").leftJustified(67, ' ');
    // The padding fills 81 columns, so +2 stands in 82 and 83. That is beyond the sequence number
    // area, which ends at 80, and cannot be taken for a card number.
    const QByteArray past_80 = QByteArray("      K = 1").leftJustified(81, ' ') + "+2\n";
    WriteFile(Dir() + "/long.f", if_code + "GOTO 10\n" + past_80 + "   10 CONTINUE\n      END\n");
    WriteFile(Dir() + "/cards.f",
              QByteArray("   10 CONTINUE").leftJustified(72, ' ') + "SEQ00010\n      END\n");
    CMainDlg dlg;
    dlg.OnDropFiles({Dir() + "/long.f", Dir() + "/cards.f"});
    Child<QLineEdit>(dlg, "m_editDest")->setText(out);
    Child<QPushButton>(dlg, "m_btnRenumber")->click();
    QCOMPARE(messages.Texts(),
             (QStringList{"Error: <<long.f>>\ntext past column 80 on line 2: choose Line length "
                          "132 or clear \"Truncate 73-80 col. for Fixed Form\"",
                          "1 Files Completed ! (Error on 1 files)\n1 line lost columns 73-80"}));
    QVERIFY(!QFile::exists(out + "/long.f"));

    messages.shown.clear();
    QFile::remove(out + "/cards.f");
    // The index is the position in the box, so the check of 132 below guards against a changed
    // order of entries.
    Child<QComboBox>(dlg, "m_comboLineLength")->setCurrentIndex(2);
    QCOMPARE(dlg.SettingsForRun().fixed_line_length, 132);
    Child<QPushButton>(dlg, "m_btnRenumber")->click();
    // The truncate box is still checked, yet no shortened line is reported: at 132 the columns 73
    // to 80 belong to the statement.
    QCOMPARE(messages.Texts(), QStringList{"2 Files Completed ! (Error on 0 files)"});
    // The new label has three digits, so it takes columns 73 to 75. The long second line must come
    // through without a change.
    QCOMPARE(ReadFile(out + "/long.f"),
             if_code + "GOTO 100\n" + past_80 + "  100 CONTINUE\n      END\n");
}

// A debug line that jumps to label 10 keeps its number when debug lines are
// read as comments (10 and 20 swap): compiled as a build that reads them as
// code, the check box shows that the renumbered file is another program,
// and the source stays in place.
void TestApp::verifyCheckBox() {
    MessageRecorder messages;
    const QByteArray source = "      PROGRAM P\nD     GO TO 10\n"
                              "   20 PRINT *, 1\n   10 PRINT *, 2\n      END\n";
    // Label 20 is met first and becomes 10, and label 10 becomes 20. The debug line still says GO
    // TO 10, so where the source jumps to PRINT *, 2, the result jumps to PRINT *, 1.
    WriteFile(Dir() + "/split.f", source);
    const QByteArray flags = qgetenv("VORNEL_FFLAGS");
    // qgetenv returns an empty value both for an empty variable and for one that is not set. The
    // separate flag lets the test restore exactly what it found.
    const bool had_flags = qEnvironmentVariableIsSet("VORNEL_FFLAGS");
    // This gfortran option compiles lines with D in the first column as code. Without it the debug
    // line would be a comment for the compiler too, and the two programs would behave alike.
    qputenv("VORNEL_FFLAGS", "-fd-lines-as-code");
    CMainDlg dlg;
    dlg.OnDropFiles({Dir() + "/split.f"});
    Child<AccelSpinBox>(dlg, "m_spinStart")->setValue(10);
    Child<AccelSpinBox>(dlg, "m_spinIncrement")->setValue(10);
    Child<QCheckBox>(dlg, "m_chkVerify")->click();
    Child<QPushButton>(dlg, "m_btnRenumber")->click();
    // Restored before the comparisons, because a failed QCOMPARE returns at once and would leave
    // the variable set for the tests that follow.
    if (had_flags)
        qputenv("VORNEL_FFLAGS", flags);
    else
        qunsetenv("VORNEL_FFLAGS");
    QCOMPARE(messages.Texts(), (QStringList{"Error: <<split.f>>\nVerification failed: the "
                                            "renumbered program differs from the source.",
                                            "0 Files Completed ! (Error on 1 files)"}));
    // No destination is set, so a success would have replaced the source. After the failed
    // verification the source is unchanged, there is no .old copy, and the rejected result remains
    // as split.f$$ for inspection.
    QCOMPARE(ReadFile(Dir() + "/split.f"), source);
    QVERIFY(!QFile::exists(Dir() + "/split.old"));
    QVERIFY(ReadFile(Dir() + "/split.f$$").contains("   10 PRINT *, 1\n"));
}

void TestApp::splitRealFiles() {
    MessageRecorder messages;
    WriteFile(Dir() + "/prog.f", kFixedProgram);
    CMainDlg dlg;
    dlg.OnDropFiles({Dir() + "/prog.f"});
    // No destination is given, so the units go into a folder beside the source that is named after
    // it without its extension: prog.f gives prog.
    Child<QPushButton>(dlg, "m_btnSplit")->click();
    QCOMPARE(messages.Texts(), QStringList{"1 Files Completed ! (Error on 0 files)"});
    QCOMPARE(messages.shown[0].caption, QCoreApplication::applicationName());
    QCOMPARE(messages.shown[0].icon, QMessageBox::Information);
    const QByteArray main_unit = ReadFile(Dir() + "/prog/MAIN.f");
    const QByteArray sub_unit = ReadFile(Dir() + "/prog/SUB.f");
    QVERIFY2(main_unit.startsWith("      PROGRAM MAIN\n"), main_unit.constData());
    QVERIFY(sub_unit.startsWith("      SUBROUTINE SUB\n"));
    // Joining the two units must give back the source byte for byte. This catches a line lost,
    // doubled or altered at the cut, which the checks of the first lines would miss.
    QCOMPARE(main_unit + sub_unit, kFixedProgram);
}

void TestApp::modernizeRealFiles() {
    // Both loops end on the same labelled CONTINUE. END DO closes just one loop, so the shared
    // ending has to become two of them; since nothing else refers to label 10, it disappears.
    const QByteArray loops = "      PROGRAM P\n      INTEGER I, J, K\n      K = 0\n"
                             "      DO 10 I = 1, 2\n      DO 10 J = 1, 2\n      K = K + J\n"
                             "   10 CONTINUE\n      PRINT *, K\n      END\n";
    const QByteArray modernized = "      PROGRAM P\n      INTEGER I, J, K\n      K = 0\n"
                                  "      DO I = 1, 2\n      DO J = 1, 2\n      K = K + J\n"
                                  "      END DO\n      END DO\n      PRINT *, K\n      END\n";
    MessageRecorder messages;
    WriteFile(Dir() + "/loops.f", loops);
    QVERIFY(QDir().mkpath(Dir() + "/out"));
    CMainDlg dlg;
    dlg.OnDropFiles({Dir() + "/loops.f"});
    Child<QLineEdit>(dlg, "m_editDest")->setText(Dir() + "/out");
    Child<QPushButton>(dlg, "m_btnModernize")->click();
    // Modernizing shows a second message with totals. Here two loops were converted, one shared
    // ending was separated and one label was removed.
    QCOMPARE(messages.Texts(),
             (QStringList{"1 Files Completed ! (Error on 0 files)",
                          "Loops converted: 2, shared terminations undone: 1, labels removed: 1, "
                          "loops left: 0 (see the log)"}));
    QCOMPARE(ReadFile(Dir() + "/out/loops.f"), modernized);
    QCOMPARE(ReadFile(Dir() + "/loops.f"), loops);
    QVERIFY(Child<QPushButton>(dlg, "m_btnModernize")->isEnabled());

    // Without the DO loops, the labels the DOs name stay: nothing changes;
    // renumbered after, from the Start No. by the Increment.
    messages.shown.clear();
    Child<QCheckBox>(dlg, "m_chkDoLoops")->setChecked(false);
    Child<QPushButton>(dlg, "m_btnModernize")->click();
    // The output file is written again by each run, so this compares the new result and not the
    // one from the first run.
    QCOMPARE(ReadFile(Dir() + "/out/loops.f"), loops);
    Child<QCheckBox>(dlg, "m_chkRenumberAfter")->setChecked(true);
    Child<QSpinBox>(dlg, "m_spinStart")->setValue(700);
    Child<QPushButton>(dlg, "m_btnModernize")->click();
    QByteArray renumbered = loops;
    // The expected text is derived from the source. The first replacement changes both DO
    // statements; the second takes one blank away for the additional digit, so that CONTINUE stays
    // in its column.
    renumbered.replace("DO 10", "DO 700").replace("   10 CONTINUE", "  700 CONTINUE");
    QCOMPARE(ReadFile(Dir() + "/out/loops.f"), renumbered);
}

// The columns past the line length of a changed line: cut with the box
// checked, kept in their columns with it cleared; unchanged lines keep them.
void TestApp::modernizeFollowsTheTruncateBox() {
    // A line of code with its sequence number in columns 73-80.
    const auto seq = [](const char* code, const char* number) {
        // The padding puts the eight characters of the number in columns 73 to 80. leftJustified
        // does not shorten a longer text, so the code passed in must fit in 72 columns.
        return QByteArray(code).leftJustified(72, ' ') + number + "\n";
    };
    const QByteArray loops =
        "      PROGRAM P\n      K = 0\n" + seq("      DO 10 I = 1, 2", "SEQ00030") +
        seq("      K = K + I", "SEQ00040") + seq("   10 CONTINUE", "SEQ00050") + "      END\n";
    MessageRecorder messages;
    WriteFile(Dir() + "/seq.f", loops);
    QVERIFY(QDir().mkpath(Dir() + "/out"));
    CMainDlg dlg;
    dlg.OnDropFiles({Dir() + "/seq.f"});
    Child<QLineEdit>(dlg, "m_editDest")->setText(Dir() + "/out");
    auto* truncate = Child<QCheckBox>(dlg, "m_chkTruncate");
    const struct {
        bool checked;
        QByteArray expected;
    } cases[] = {
        {true, "      PROGRAM P\n      K = 0\n      DO I = 1, 2\n" +
                   seq("      K = K + I", "SEQ00040") + "      END DO\n      END\n"},
        {false, "      PROGRAM P\n      K = 0\n" + seq("      DO I = 1, 2", "SEQ00030") +
                    seq("      K = K + I", "SEQ00040") + seq("      END DO", "SEQ00050") +
                    "      END\n"},
    };
    for (const auto& c : cases) {
        // The same dialog serves both cases. The source is not touched because the results go to
        // another folder, so the second run starts from the same text as the first.
        truncate->setChecked(c.checked);
        Child<QPushButton>(dlg, "m_btnModernize")->click();
        QCOMPARE(ReadFile(Dir() + "/out/seq.f"), c.expected);
    }
}

void TestApp::destinationRemembered() {
    // Removes a folder stored earlier, so the first dialog has nothing to go by but the current
    // directory. Settings outlive a test, as init resets only the window geometry.
    QSettings(kSettingsOrganization, kSettingsApplication).remove(kDestFolderKey);
    const QString chosen = Dir() + "/dest";
    QVERIFY(QDir().mkpath(chosen));
    QDir::setCurrent(Dir());
    {
        CMainDlg dlg;
        QString opened_at;
        QString title;
        OnNextModal<QFileDialog>([&](QFileDialog* folders) {
            opened_at = folders->directory().absolutePath();
            title = folders->windowTitle();
            folders->selectFile(chosen);
            static_cast<QDialog*>(folders)->accept();
        });
        Child<QPushButton>(dlg, "m_btnDestination")->click();
        QCOMPARE(title, QStringLiteral("Select Destination Folder :"));
        QCOMPARE(QDir(opened_at).canonicalPath(), QDir(Dir()).canonicalPath());
        QCOMPARE(Child<QLineEdit>(dlg, "m_editDest")->text(), NativePath(chosen));
        // The browser does not change the current directory.
        QCOMPARE(QDir::currentPath(), QDir(Dir()).canonicalPath());
    }
    // Read through a new QSettings object after the dialog is gone, so the value must really have
    // been stored and not just kept in the dialog.
    QCOMPARE(
        QSettings(kSettingsOrganization, kSettingsApplication).value(kDestFolderKey).toString(),
        NativePath(chosen));

    // The next start: an empty field, and the browser opens at the folder.
    CMainDlg dlg;
    // The remembered folder serves as the browser's starting point and is not filled in by itself.
    // Otherwise a new session would write to the old destination without being asked to.
    QVERIFY(Child<QLineEdit>(dlg, "m_editDest")->text().isEmpty());
    QString opened_at;
    OnNextModal<QFileDialog>([&](QFileDialog* folders) {
        opened_at = folders->directory().absolutePath();
        folders->reject();
    });
    Child<QPushButton>(dlg, "m_btnDestination")->click();
    QCOMPARE(QDir(opened_at).canonicalPath(), QDir(chosen).canonicalPath());
    QVERIFY(Child<QLineEdit>(dlg, "m_editDest")->text().isEmpty());
    // Leaves no stored folder behind for the tests that follow.
    QSettings(kSettingsOrganization, kSettingsApplication).remove(kDestFolderKey);
}

void TestApp::helpFound() {
    const QString help_file = QStringLiteral(TALVIX_HELP_FILE);
    // The help archive is built by a separate tool that may be absent, so the test is skipped and
    // not failed when the archive is missing.
    if (!QFile::exists(help_file))
        QSKIP("Vornel.chm was not built (chmcmd missing)");
    const QString beside = Dir() + "/bin";
    QVERIFY(QDir().mkpath(beside));
    // Works on a copy, because the test deletes the file further down.
    QVERIFY(QFile::copy(help_file, beside + "/Vornel.chm"));
    MessageRecorder messages;
    CMainDlg dlg;
    // The first folder does not exist, which must not end the search before the second one is
    // tried.
    dlg.LookForHelpFile({Dir() + "/empty", beside});
    QVERIFY(dlg.HelpFound());
    // The topic joins the archive's path and the page inside it with two colons, the notation for
    // pages in CHM files.
    QCOMPARE(dlg.HelpTopic(), NativePath(beside + "/Vornel.chm") + "::/Function.htm");

    dlg.findChild<QAction*>("actionUsage")->trigger();
    QVERIFY(messages.shown.empty());
    auto* window = dlg.findChild<HelpWindow*>();
    QVERIFY(window != nullptr);
    QVERIFY(window->isVisible());
    ChmBrowser* browser = window->Browser();
    QCOMPARE(browser->documentTitle(), QStringLiteral("Vornel Help"));
    QVERIFY(browser->toPlainText().contains("Renumbering statement labels"));
    QVERIFY(browser->toPlainText().contains("Splitting into program units"));
    // Images and links come out of the archive.
    QVERIFY(!browser->loadResource(QTextDocument::ImageResource, QUrl("images/talvix.png"))
                 .toByteArray()
                 .isEmpty());
    browser->setSource(QUrl("Options.htm"));
    QCOMPARE(browser->documentTitle(), QStringLiteral("Options and controls"));
    QVERIFY(browser->toPlainText().contains("Truncate 73-80 col. for Fixed Form"));
    QVERIFY(browser->toPlainText().contains("Treat Debug Line as Comment"));

    // A second request reuses the window; a file removed after the start
    // shows nothing and no warning.
    dlg.WinHelp();
    QCOMPARE(dlg.findChildren<HelpWindow*>().size(), 1);
    window->close();
    // Objects released with deleteLater go away only when their deferred event is delivered.
    // Delivering it here gets rid of a window closed that way before the next request, instead of
    // leaving it to be found again.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(QFile::remove(beside + "/Vornel.chm"));
    dlg.WinHelp();
    // The flag records the search made at the start and is not updated, so it stays true although
    // the file is gone. That is why the missing file brings no warning here, unlike in
    // helpNotFound.
    QVERIFY(dlg.HelpFound());
    QVERIFY(messages.shown.empty());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (HelpWindow* left : dlg.findChildren<HelpWindow*>())
        QVERIFY(!left->isVisible());
}

void TestApp::helpNotFound() {
    MessageRecorder messages;
    CMainDlg dlg;
    dlg.LookForHelpFile({Dir()});
    QVERIFY(!dlg.HelpFound());
    dlg.findChild<QAction*>("actionUsage")->trigger();
    // Triggered twice to show that the warning comes with each request and not just the first
    // time.
    dlg.findChild<QAction*>("actionUsage")->trigger();
    QCOMPARE(messages.shown.size(), size_t(2));
    for (const ShownMessage& message : messages.shown) {
        QCOMPARE(
            message.text,
            QStringLiteral("HELP is not available because \nHelp File (Vornel.chm) is not found."));
        QCOMPARE(message.caption, QStringLiteral("Help"));
        QCOMPARE(message.icon, QMessageBox::Warning);
        QCOMPARE(message.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    }
    QVERIFY(dlg.findChild<HelpWindow*>() == nullptr);
}

// Checks the order of the folders first and then the search itself. The current directory is set
// beforehand because it is the second folder searched, after that of the program.
void TestApp::helpSearchOrder() {
    QDir::setCurrent(Dir());
    const QStringList folders = HelpSearchFolders();
    // Only the first two places are fixed by the checks below; the ones after them may change.
    QVERIFY(folders.size() >= 3);
    QCOMPARE(folders[0], QCoreApplication::applicationDirPath());
    QCOMPARE(QDir(folders[1]).canonicalPath(), QDir(Dir()).canonicalPath());
    // The first folder that holds the file wins.
    const QString one = Dir() + "/one";
    const QString two = Dir() + "/two";
    QVERIFY(QDir().mkpath(one) && QDir().mkpath(two));
    // The content does not matter, as the search looks only for the name. The file is created in
    // the second folder first, so adding it to the first folder must change the answer.
    WriteFile(two + "/Vornel.chm", "x");
    QCOMPARE(FindFileInFolders({one, two}, "Vornel.chm"), NativePath(two + "/Vornel.chm"));
    WriteFile(one + "/Vornel.chm", "x");
    QCOMPARE(FindFileInFolders({one, two}, "Vornel.chm"), NativePath(one + "/Vornel.chm"));
    // Both subfolders hold the file by now, but their parent does not: the search does not descend
    // into subfolders.
    QVERIFY(FindFileInFolders({Dir()}, "Vornel.chm").isEmpty());
}

void TestApp::versionDialog() {
    CMainDlg dlg;
    QString title;
    QString version_text;
    bool icon_shown = false;
    bool ok_default = false;
    // The lambda copies what it sees into locals, because the dialog must be closed before
    // anything is compared. Pressing OK comes last, as it ends the modal dialog that trigger()
    // below waits for.
    OnNextModal<CVersionDlg>([&](CVersionDlg* version) {
        title = version->windowTitle();
        version_text = Child<QLabel>(*version, "versionLabel")->text();
        const QLabel* icon = Child<QLabel>(*version, "iconLabel");
        icon_shown = !icon->pixmap().isNull();
        auto* ok = Child<QPushButton>(*version, "okButton");
        ok_default = ok->isDefault() && ok->text() == "OK";
        ok->click();
    });
    dlg.findChild<QAction*>("actionAbout")->trigger();
    const QString japanese = QString::fromUtf8("Vornelのﾊﾞｰｼﾞｮﾝ情報");
    // The title follows the same rule as the tool tips, but is checked with the application's
    // font, the one used here for the decision.
    QCOMPARE(title, InstalledFontsDraw(japanese, QApplication::font())
                        ? japanese
                        : QStringLiteral("Vornel Version Information"));
    // fromUtf8 reads up to the terminating zero, so the version constant has to be
    // zero-terminated.
    QCOMPARE(version_text,
             QStringLiteral("Vornel Version ") + QString::fromUtf8(kVornelVersion.data()));
    QVERIFY(icon_shown);
    QVERIFY(ok_default);
}

void TestApp::messageBoxExecutes() {
    // Without a hook the box really runs; a timer presses its default button.
    CMainDlg dlg;
    // The temporary folder holds no help file, so asking for help produces a message box that can
    // be tested.
    dlg.LookForHelpFile({Dir()});
    QString text;
    QString caption;
    OnNextModal<QMessageBox>([&](QMessageBox* box) {
        text = box->text();
        caption = box->windowTitle();
        box->button(QMessageBox::Ok)->click();
    });
    dlg.WinHelp();
    QCOMPARE(caption, QStringLiteral("Help"));
    QVERIFY(text.startsWith("HELP is not available because \n"));

    // Each reaction serves a single box, so every question needs its own registration beforehand.
    OnNextModal<QMessageBox>([](QMessageBox* box) { box->button(QMessageBox::Cancel)->click(); });
    QCOMPARE(dlg.Ask({"text", std::nullopt, MessageIcon::Error}, MessageButtons::OkCancel),
             MessageAnswer::Cancel);
    OnNextModal<QMessageBox>([](QMessageBox* box) { box->button(QMessageBox::No)->click(); });
    QCOMPARE(dlg.Ask({"text", "BREAK", MessageIcon::Warning}, MessageButtons::YesNo),
             MessageAnswer::No);
    OnNextModal<QMessageBox>([](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); });
    // Esc counts as No in a question with Yes and No, so dismissing the question about aborting
    // does not abort.
    QCOMPARE(dlg.Ask({"text", std::nullopt, MessageIcon::Warning}, MessageButtons::YesNo),
             MessageAnswer::No);
}

void TestApp::singleInstance() {
    // The process number makes the name unique, so tests running at the same time do not take each
    // other for a first copy.
    const QString name = QStringLiteral("TalvixTest-%1").arg(QCoreApplication::applicationPid());
    SingleInstance first(name);
    QVERIFY(first.BecomePrimary());
    QSignalSpy activated(&first, &SingleInstance::activationRequested);
    SingleInstance second(name);
    QVERIFY(!second.BecomePrimary());
    // Both instances live in this thread, so the message can arrive only while events are
    // processed, which wait() does. Returning false from BecomePrimary tells the later copy to
    // stop, and the signal tells the first to come forward.
    QVERIFY(activated.wait(2000));
    QCOMPARE(activated.count(), 1);
    QCOMPARE(activated.takeFirst().at(0).toStringList(), QStringList());

    // A later copy's files reach the first, whatever their names hold.
    const QStringList files = {"/src/a b.f", "/src/line\nbreak%41.f",
                               QString::fromUtf8("/src/ü.f")};
    SingleInstance third(name);
    QVERIFY(!third.BecomePrimary(files));
    QVERIFY(activated.wait(2000));
    QCOMPARE(activated.takeFirst().at(0).toStringList(), files);
}

// An empty name and a missing folder are both answered with false; an existing folder is entered
// and becomes current.
void TestApp::workingFolder() {
    QVERIFY(!EnterWorkingFolder(QString()));
    QVERIFY(!EnterWorkingFolder(Dir() + "/missing"));
    QVERIFY(EnterWorkingFolder(Dir()));
    QCOMPARE(QDir::currentPath(), QDir(Dir()).canonicalPath());
}

void TestApp::startUpPassesArgument() {
    MessageRecorder messages;
    CMainApp app;
    // A name of its own keeps a running copy of the program from taking over this start.
    app.SetInstanceName(
        QStringLiteral("TalvixStartTest-%1").arg(QCoreApplication::applicationPid()));
    bool shown = false;
    // The hook runs while InitInstance is still busy with the shown dialog, so it does all the
    // user's work. The click on Quit at its end is what lets InitInstance return.
    app.SetShownHook([&](CMainDlg& dlg) {
        dlg.SetBatchEngines(kFakeEngines);
        shown = dlg.isVisible() && dlg.windowTitle() == "Talvix";
        WriteFile(Dir() + "/a.f", kFixedProgram); // renumbered in place: it must exist
        dlg.OnDropFiles({Dir() + "/a.f"});
        dlg.findChild<QPushButton*>("m_btnRenumber")->click();
        dlg.findChild<QPushButton*>("m_btnQuit")->click();
    });
    // The first element is the program's name, as in argv, and is not read as a file. The fake
    // engine notes the limit it was given, which shows that /2000 travelled from the command line
    // to the engine.
    QCOMPARE(app.InitInstance({"talvix", "/2000"}), 0);
    QVERIFY(shown);
    QCOMPARE(fake.max_labels_seen, 2000);
    // Only Windows reports a missing documents folder; elsewhere the home
    // folder takes its place (test_app_user).
#ifdef _WIN32
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!QDir(documents).exists())
        QCOMPARE(messages.Texts().first(), QStringLiteral("My Documents Folder is not found."));
#else
    QVERIFY(!messages.Texts().contains("My Documents Folder is not found."));
#endif
}

// Fixes how each argument is read: a slash followed by digits alone is a limit, a leading minus an
// option, and anything else a file. The action is passed as a number because the enumeration is
// not known to Qt's test data.
void TestApp::startArguments_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("action");
    QTest::addColumn<int>("max_labels");
    QTest::addColumn<QStringList>("files");
    using Action = StartArguments::Action;
    const auto run = static_cast<int>(Action::run);
    const auto usage = static_cast<int>(Action::usage_error);
    // Qt Test collects the rows before it calls init for the first one. The directory read here is
    // still current when the rows run, since init does not change it, so the relative names
    // resolve to the same paths.
    const QString here = QDir::toNativeSeparators(QDir::currentPath());
    const auto at = [&](const QString& name) {
        return QDir::toNativeSeparators(here + '/' + name);
    };
    QTest::newRow("none") << QStringList() << run << 1000 << QStringList();
    QTest::newRow("limit") << QStringList{"/2000"} << run << 2000 << QStringList();
    // A limit of 0 gives 50. This is not a general lower bound: the row with /40 below keeps its
    // 40.
    QTest::newRow("limit 0") << QStringList{"/0"} << run << 50 << QStringList();
    // The number does not fit into an int and is held at the largest value instead of wrapping to
    // a wrong or negative one.
    QTest::newRow("limit past int")
        << QStringList{"/99999999999"} << run << INT_MAX << QStringList();
    QTest::newRow("last limit counts")
        << QStringList{"/30", "a.f", "/40"} << run << 40 << QStringList{at("a.f")};
    QTest::newRow("a file is no limit")
        << QStringList{"prog.f"} << run << 1000 << QStringList{at("prog.f")};
    QTest::newRow("digits are a file")
        << QStringList{"2000"} << run << 1000 << QStringList{at("2000")};
    // One character that is not a digit, even a blank, makes the argument a path. A slash alone
    // counts as a path as well, so the limit stays at 1000.
    QTest::newRow("absolute paths")
        << QStringList{"/30x", "/ 25", "/abc", "/"} << run << 1000
        << QStringList{"/30x", QDir::toNativeSeparators("/ 25"), QDir::toNativeSeparators("/abc"),
                       QDir::toNativeSeparators("/")};
    // The path is cleaned as text, so the folder sub need not exist.
    QTest::newRow("relative paths cleaned")
        << QStringList{"./sub/../b.f", "c.f"} << run << 1000 << QStringList{at("b.f"), at("c.f")};
    // After the double dash nothing is an option any more. Even /20 becomes a file, and the limit
    // keeps its default.
    QTest::newRow("after -- all files")
        << QStringList{"--", "-x.f", "--help", "/20"} << run << 1000
        << QStringList{at("-x.f"), at("--help"), QDir::toNativeSeparators("/20")};
    QTest::newRow("help") << QStringList{"a.f", "--help"} << static_cast<int>(Action::help) << 1000
                          << QStringList();
    QTest::newRow("-h") << QStringList{"-h"} << static_cast<int>(Action::help) << 1000
                        << QStringList();
    // A request for the version wins over the unknown option before it. The rows for help
    // similarly return no files, although one was given.
    QTest::newRow("version after an error")
        << QStringList{"-x", "--version"} << static_cast<int>(Action::version) << 1000
        << QStringList();
    // Files read before the wrong option are still returned with the error.
    QTest::newRow("unknown option")
        << QStringList{"a.f", "-2000"} << usage << 1000 << QStringList{at("a.f")};
    QTest::newRow("empty") << QStringList{""} << usage << 1000 << QStringList();
}

void TestApp::startArguments() {
    QFETCH(QStringList, arguments);
    QFETCH(int, action);
    QFETCH(int, max_labels);
    QFETCH(QStringList, files);
    const StartArguments start = ReadStartArguments(arguments);
    QCOMPARE(static_cast<int>(start.action), action);
    QCOMPARE(start.max_labels, max_labels);
    QCOMPARE(start.files, files);
    // An error text comes with a usage error and with nothing else, so a caller can rely on either
    // one.
    QCOMPARE(start.error.isEmpty(), start.action != StartArguments::Action::usage_error);
}

// `talvix prog.f other.f` starts with the files in the list, the folder of
// the last one current, and the default label limit.
void TestApp::startUpWithFiles() {
    MessageRecorder messages;
    QVERIFY(QDir().mkpath(Dir() + "/src"));
    WriteFile(Dir() + "/src/prog.f", kFixedProgram);
    WriteFile(Dir() + "/src/other.f", kFixedProgram);
    QVERIFY(QDir::setCurrent(Dir() + "/src"));
    CMainApp app;
    app.SetInstanceName(
        QStringLiteral("TalvixFilesTest-%1").arg(QCoreApplication::applicationPid()));
    QStringList listed;
    QString current;
    QStringList handed_over;
    // The hook stores what it sees and leaves the comparisons for later. A failed check in here
    // would return before the click on Quit, and InitInstance would go on waiting.
    app.SetShownHook([&](CMainDlg& dlg) {
        dlg.SetBatchEngines(kFakeEngines);
        auto* list = Child<SourceListWidget>(dlg, "m_listSource");
        listed = ListTexts(list);
        current = QDir::currentPath();
        // A second copy started with a file hands it to this one.
        SingleInstance second(
            QStringLiteral("TalvixFilesTest-%1").arg(QCoreApplication::applicationPid()));
        if (!second.BecomePrimary({Dir() + "/src/third.f"})) {
            QElapsedTimer waited;
            waited.start();
            // The name of the third file arrives through the event loop, so events are processed
            // until the list has grown. The limit of 5 s ends the wait if it does not come, and
            // the comparison of the lists then fails.
            while (list->count() < 3 && waited.elapsed() < 5000)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        }
        handed_over = ListTexts(list);
        // The file is created only now: the list accepted its path without it, but the run that
        // follows works in place.
        WriteFile(Dir() + "/src/third.f", kFixedProgram);
        dlg.findChild<QPushButton*>("m_btnRenumber")->click();
        dlg.findChild<QPushButton*>("m_btnQuit")->click();
    });
    QCOMPARE(app.InitInstance({"talvix", "prog.f", "../src/other.f"}), 0);
    const QString src = QDir::toNativeSeparators(QDir(Dir() + "/src").absolutePath());
    // The second argument was ../src/other.f and appears without the detour. The order is that of
    // the list, not of the command line.
    QCOMPARE(listed, (QStringList{src + QDir::separator() + "other.f",
                                  src + QDir::separator() + "prog.f"}));
    QCOMPARE(QDir(current).canonicalPath(), QDir(Dir() + "/src").canonicalPath());
    QCOMPARE(handed_over, listed + QStringList{Dir() + "/src/third.f"});
    QCOMPARE(fake.max_labels_seen, 1000);
    QCOMPARE(fake.files.size(), 3);
}

// The real program answers --help and --version on stdout and a wrong
// option on stderr, and ends: no display is needed, no window is shown.
void TestApp::helpAndVersionWithoutWindow() {
    // Each case gives the complete expected output, and stderr must be empty. The second one shows
    // that a file name before -h changes nothing.
    const struct {
        QStringList arguments;
        int exit_code;
        QString out;
        QString err;
    } cases[] = {
        {{"--help"}, 0, StartHelpText(), {}},
        {{"prog.f", "-h"}, 0, StartHelpText(), {}},
        {{"--version"}, 0, VersionText() + '\n', {}},
    };
    for (const auto& c : cases) {
        QProcess talvix;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // main sets the platform variable for this process, and a child would inherit it. Without
        // the three variables the program has no display to connect to, so it must answer before
        // it needs one.
        for (const char* variable : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
            environment.remove(QString::fromLatin1(variable));
        talvix.setProcessEnvironment(environment);
        talvix.start(QStringLiteral(TALVIX_PROGRAM), c.arguments);
        QVERIFY2(talvix.waitForFinished(10000), qPrintable(c.arguments.join(' ')));
        QCOMPARE(talvix.exitStatus(), QProcess::NormalExit);
        QCOMPARE(talvix.exitCode(), c.exit_code);
        QCOMPARE(QString::fromLocal8Bit(talvix.readAllStandardOutput()), c.out);
        QCOMPARE(QString::fromLocal8Bit(talvix.readAllStandardError()), c.err);
    }
    QVERIFY(StartHelpText().contains("/N") && StartHelpText().contains("FILE"));
    QVERIFY(VersionText().endsWith(QString::fromUtf8(kVornelVersion.data())));

    // A wrong option is told on stderr, with exit status 2 and no window.
    QProcess talvix;
    // Here the platform is given on the command line, and Qt's own options must not be reported as
    // unknown.
    talvix.start(QStringLiteral(TALVIX_PROGRAM), {"-platform", "offscreen", "--frobnicate"});
    QVERIFY(talvix.waitForFinished(10000));
    QCOMPARE(talvix.exitCode(), 2);
    // (Qt may add notes of its own about the platform on stderr.)
    const QStringList lines = QString::fromLocal8Bit(talvix.readAllStandardError()).split('\n');
    // The message is looked for among all lines, because notes by Qt may stand before or after it.
    QVERIFY2(lines.contains("talvix: unknown option --frobnicate (see talvix --help)"),
             qPrintable(lines.join('\n')));
    QCOMPARE(talvix.readAllStandardOutput(), QByteArray());
}

// The desktop entry opens Fortran files with the program and names the
// window class and desktop file name the program gives itself.
void TestApp::desktopEntryMatchesProgram() {
    const QString entry_path = QStringLiteral(TALVIX_SOURCE_DIR "/app/org.zantrel.Talvix.desktop");
    // A desktop entry has the layout of an INI file, so QSettings can read it once its group is
    // selected.
    QSettings entry(entry_path, QSettings::IniFormat);
    entry.beginGroup("Desktop Entry");
    QCOMPARE(entry.value("Exec").toString(), QStringLiteral("talvix %F"));
    QVERIFY(entry.value("MimeType").toString().split(';').contains("text/x-fortran"));
    // Every type named is one the desktop's database knows, where it is installed.
    if (QDir("/usr/share/mime").exists()) {
        // The list of types ends each entry with a semicolon, so splitting it can leave an empty
        // part, which would be looked up as a file called .xml.
        for (const QString& type :
             entry.value("MimeType").toString().split(';', Qt::SkipEmptyParts))
            QVERIFY2(QFile::exists("/usr/share/mime/" + type + ".xml"), qPrintable(type));
    }
    // Sets the names that the two checks below read, so it has to come first.
    SetDesktopIdentity();
    QCOMPARE(entry.value("StartupWMClass").toString(), QCoreApplication::applicationName());
    QCOMPARE(QGuiApplication::desktopFileName() + ".desktop", QFileInfo(entry_path).fileName());
}

void TestApp::startUpTime() {
    // Started before the constructor, so the time covers building the dialog as well as showing it
    // until the window is exposed.
    QElapsedTimer timer;
    timer.start();
    CMainDlg dlg;
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    const qint64 elapsed = timer.elapsed();
    // Printed before the check, so the measured time is in the log even when the limit is
    // exceeded.
    qInfo("main dialog constructed and shown in %lld ms", static_cast<long long>(elapsed));
    QVERIFY(elapsed < 2000);
}

int main(int argc, char** argv) {
    // A platform already set in the environment is respected, so the tests can also be watched on
    // a real display. This has to happen before QApplication is constructed, which is when the
    // variable is read.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Settings go to <home>/.qttest in test mode; a home of its own keeps
    // parallel runs of this executable apart.
    QTemporaryDir home(QDir::tempPath() + "/talvix_home_XXXXXX");
    if (home.isValid())
        qputenv("HOME", QFile::encodeName(home.path()));
    QStandardPaths::setTestModeEnabled(true);
    QApplication application(argc, argv);
    TestApp tests;
    // The result is the number of failed tests, so the exit status is 0 only when none failed. The
    // temporary home is removed after that, as main returns.
    return QTest::qExec(&tests, argc, argv);
}

#include "test_app.moc"
