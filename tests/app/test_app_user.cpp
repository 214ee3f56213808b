// The dialog as a user drives it: keys typed and buttons clicked on the real
// widgets, help links clicked, start-up from another display, the progress of
// a run, its log and the preview of a renumbering.
#include "app/accel_spin_box.h"
#include "app/app_icon.h"
#include "app/help_contents.h"
#include "app/help_window.h"
#include "app/main_app.h"
#include "app/main_dlg.h"
#include "app/preview_lines.h"
#include "app/preview_window.h"
#include "app/single_instance.h"
#include "app/source_list.h"
#include "batch/batch_engines.h"
#include "batch/run_state.h"
#include "tests/app/app_test_support.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QDirIterator>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTreeWidget>

using namespace app_test;

namespace {

// Sets an environment variable for the life of the object.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const QByteArray& value)
        : name_(name), had_(qEnvironmentVariableIsSet(name)), old_(qgetenv(name)) {
        qputenv(name, value);
    }
    ~ScopedEnvironment() {
        if (had_)
            qputenv(name_, old_);
        else
            qunsetenv(name_);
    }

private:
    const char* name_;
    bool had_;
    QByteArray old_;
};

// Starts the application as the desktop does; true when its window was shown.
// The window is closed again with a click on Quit.
bool StartApplication(CMainApp& app) {
    bool shown = false;
    app.SetShownHook([&](CMainDlg& dlg) {
        shown = dlg.isVisible();
        QTest::mouseClick(dlg.findChild<QPushButton*>("m_btnQuit"), Qt::LeftButton);
    });
    app.InitInstance({"talvix"});
    return shown;
}

// Shows the dialog as the active window, so that focus moves as it does on a
// desktop when the user clicks or tabs.
bool ShowActive(QWidget& window) {
    window.show();
    window.activateWindow();
    return QTest::qWaitForWindowActive(&window);
}

// Where a link with this target is drawn in the browser's viewport; a null
// point when the page has none.
QPoint LinkPosition(QTextBrowser* browser, const QString& href) {
    for (QTextBlock block = browser->document()->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.charFormat().anchorHref() != href)
                continue;
            QTextCursor cursor(browser->document());
            cursor.setPosition(fragment.position() + fragment.length() / 2);
            browser->setTextCursor(cursor);
            browser->ensureCursorVisible();
            return browser->cursorRect(cursor).center();
        }
    }
    return {};
}

void ClickLink(QTextBrowser* browser, const QString& href) {
    const QPoint at = LinkPosition(browser, href);
    QVERIFY2(!at.isNull(), qPrintable(href));
    QTest::mouseClick(browser->viewport(), Qt::LeftButton, {}, at);
}

// Takes the URLs that the desktop would open.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void Open(const QUrl& url) { opened << url; }
};

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++count;
        return false;
    }
};

// Opens a menu of the bar with its Alt mnemonic and clicks one of its items.
void ClickMenuItem(QWidget& window, Qt::Key mnemonic, QAction* item) {
    QTest::keyClick(&window, mnemonic, Qt::AltModifier);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    QVERIFY(menu != nullptr);
    QVERIFY(item->isEnabled());
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
}

} // namespace

class TestAppUser : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void enterFinishesAFieldOnly_data();
    void enterFinishesAFieldOnly();
    void typedStartAndIncrementAreChecked_data();
    void typedStartAndIncrementAreChecked();
    void typedNumbersReadAsARunReadsThem_data();
    void typedNumbersReadAsARunReadsThem();
    void escAtIdleKeepsTheWindow();
    void focusComesBackAfterARun_data();
    void focusComesBackAfterARun();
    void runKeepsTheSelection();
    void everyControlReachableOnASmallScreen();
    void sizeAndPlaceKept();
    void spinBoxesKeepTheirWidth();
    void mnemonicsUniqueAndAsTheHelpSays();
    void helpLinksContentsHistoryAndFind();
    void helpContentsNesting();
    void logDeletedBetweenRunsIsWrittenAgain();
    void unreplacedFileCountsAsError();
    void startsInHomeWithoutDocuments();
    void progressBetweenFiles_data();
    void progressBetweenFiles();
    void logAtHand();
    void previewShowsTheDiffAndWritesNothing();
    void iconAtEverySize();
    void oneCopyPerDisplay();

private:
    QString Dir() const { return state_.Dir(); }

    DialogTestState state_;
};

void TestAppUser::init() {
    QVERIFY(state_.Begin("talvix_user_XXXXXX"));
}

void TestAppUser::cleanup() {
    state_.End();
}

void TestAppUser::enterFinishesAFieldOnly_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::newRow("Destination Folder") << "m_editDest"
                                        << "out";
    QTest::newRow("Start No.") << "m_spinStart"
                               << "250";
    QTest::newRow("Increment") << "m_spinIncrement"
                               << "5";
}

// Enter finishes the field; a run starts only from its button.
void TestAppUser::enterFinishesAFieldOnly() {
    QFETCH(QString, field);
    QFETCH(QString, typed);
    MessageRecorder messages;
    CMainDlg dlg;
    dlg.SetBatchEngines(kFakeEngines);
    QVERIFY(ShowActive(dlg));
    WriteFile(Dir() + "/a.f", kFixedProgram); // renumbered in place: it must exist
    dlg.OnDropFiles({Dir() + "/a.f"});
    QWidget* edit = Child<QWidget>(dlg, field.toLatin1().constData());
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(edit))
        edit = spin->findChild<QLineEdit*>();
    TypeInto(edit, typed);
    QTest::keyClick(edit, Qt::Key_Return);
    QTest::keyClick(edit, Qt::Key_Enter, Qt::KeypadModifier);
    QVERIFY(fake.files.isEmpty());
    QVERIFY(messages.shown.empty());
    QVERIFY(edit->hasFocus());
    if (field != "m_editDest")
        QCOMPARE(QString::fromStdString(field == "m_spinStart" ? dlg.SettingsForRun().start
                                                               : dlg.SettingsForRun().increment),
                 typed);

    // Space on the focused button starts the run.
    auto* renumber = Child<QPushButton>(dlg, "m_btnRenumber");
    renumber->setFocus(Qt::TabFocusReason);
    QVERIFY(QDir().mkpath(Dir() + "/out"));
    QDir::setCurrent(Dir());
    QTest::keyClick(renumber, Qt::Key_Space);
    QCOMPARE(fake.files, QStringList{Dir() + "/a.f"});
}

void TestAppUser::typedStartAndIncrementAreChecked_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    const std::pair<const char*, const char*> rows[] = {
        {"m_spinStart", "0"},         {"m_spinStart", ""},        {"m_spinStart", "90001"},
        {"m_spinStart", "-5"},        {"m_spinStart", "   "},     {"m_spinStart", "abc"},
        {"m_spinIncrement", "0"},     {"m_spinIncrement", ""},    {"m_spinIncrement", "9001"},
        {"m_spinIncrement", "-5"},    {"m_spinIncrement", "1e3"}, {"m_spinIncrement", "   "},
        {"m_spinIncrement", "90000"},
    };
    for (const auto& [field, typed] : rows)
        QTest::addRow("%s '%s'", field, typed)
            << QString::fromLatin1(field) << QString::fromLatin1(typed);
}

// What the user typed is what Vornel, Preview and Modernize check, not the
// last valid number: out of range or not a number, each refuses and leaves
// every file as it was.
void TestAppUser::typedStartAndIncrementAreChecked() {
    QFETCH(QString, field);
    QFETCH(QString, typed);
    MessageRecorder messages;
    CMainDlg dlg;
    dlg.SetBatchEngines(kFakeEngines);
    QVERIFY(ShowActive(dlg));
    WriteFile(Dir() + "/a.f", kFixedProgram); // renumbered in place: it must exist
    dlg.OnDropFiles({Dir() + "/a.f"});
    const QMap<QString, QByteArray> before = Snapshot(Dir());
    auto* edit =
        Child<QAbstractSpinBox>(dlg, field.toLatin1().constData())->findChild<QLineEdit*>();
    TypeInto(edit, typed);
    // The field shows every keystroke.
    QCOMPARE(edit->text(), typed);
    for (const char* button : {"m_btnRenumber", "m_btnPreview", "m_btnModernize"}) {
        messages.shown.clear();
        QTest::mouseClick(Child<QPushButton>(dlg, button), Qt::LeftButton);
        QVERIFY2(fake.files.isEmpty(), button);
        QCOMPARE(messages.Texts(), QStringList{"Invalid Start No. or Increment No.!"});
        QCOMPARE(messages.shown[0].caption, QStringLiteral("Error Information"));
        QCOMPARE(messages.shown[0].icon, QMessageBox::Critical);
        QVERIFY(dlg.findChild<PreviewWindow*>() == nullptr);
        QCOMPARE(Snapshot(Dir()), before);
        // The field still shows what was typed.
        QCOMPARE(edit->text(), typed);
    }

    // Typed right again, the run goes ahead with the new number.
    TypeInto(edit, "7");
    QTest::mouseClick(Child<QPushButton>(dlg, "m_btnRenumber"), Qt::LeftButton);
    QCOMPARE(fake.files, QStringList{Dir() + "/a.f"});
    QCOMPARE(field == "m_spinStart" ? fake.start_seen : fake.increment_seen, 7);
}

void TestAppUser::typedNumbersReadAsARunReadsThem_data() {
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("increment");
    QTest::addColumn<int>("start_seen");
    QTest::addColumn<int>("increment_seen");
    QTest::newRow("Start No. 1e3 is 1") << "1e3"
                                        << "10" << 1 << 10;
    QTest::newRow("leading zeros and blanks") << "  00150xyz"
                                              << " 25 " << 150 << 25;
    QTest::newRow("both ends of the ranges") << "90000"
                                             << "9000" << 90000 << 9000;
    QTest::newRow("lowest") << "+1"
                            << "1" << 1 << 1;
}

// Texts the run accepts reach the engine as the numbers it reads from them.
void TestAppUser::typedNumbersReadAsARunReadsThem() {
    QFETCH(QString, start);
    QFETCH(QString, increment);
    QFETCH(int, start_seen);
    QFETCH(int, increment_seen);
    MessageRecorder messages;
    CMainDlg dlg;
    dlg.SetBatchEngines(kFakeEngines);
    QVERIFY(ShowActive(dlg));
    WriteFile(Dir() + "/a.f", kFixedProgram);
    dlg.OnDropFiles({Dir() + "/a.f"});
    TypeInto(Child<QAbstractSpinBox>(dlg, "m_spinStart")->findChild<QLineEdit*>(), start);
    TypeInto(Child<QAbstractSpinBox>(dlg, "m_spinIncrement")->findChild<QLineEdit*>(), increment);
    QTest::mouseClick(Child<QPushButton>(dlg, "m_btnRenumber"), Qt::LeftButton);
    QCOMPARE(fake.files, QStringList{Dir() + "/a.f"});
    QCOMPARE(fake.start_seen, start_seen);
    QCOMPARE(fake.increment_seen, increment_seen);
}

// Esc in any control of the idle window leaves the window open with its list
// and options; only Quit, Exit and the close box end it.
void TestAppUser::escAtIdleKeepsTheWindow() {
    MessageRecorder messages;
    CMainDlg dlg;
    QVERIFY(ShowActive(dlg));
    dlg.OnDropFiles({Dir() + "/a.f", Dir() + "/b.f"});
    auto* start = Child<QAbstractSpinBox>(dlg, "m_spinStart");
    TypeInto(start->findChild<QLineEdit*>(), "500");
    QSignalSpy finished(&dlg, &QDialog::finished);
    QStringList controls;
    for (QWidget* control : dlg.findChildren<QWidget*>()) {
        if (!control->objectName().startsWith("m_") || control->focusPolicy() == Qt::NoFocus ||
            !control->isVisibleTo(&dlg))
            continue;
        control->setFocus(Qt::TabFocusReason);
        QVERIFY2(QApplication::focusWidget() != nullptr, qPrintable(control->objectName()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY2(dlg.isVisible() && finished.isEmpty(), qPrintable(control->objectName()));
        controls << control->objectName();
    }
    QVERIFY2(controls.size() == 22, qPrintable(controls.join(' ')));
    QCOMPARE(Child<SourceListWidget>(dlg, "m_listSource")->count(), 2);
    QCOMPARE(start->text(), QStringLiteral("500"));
    QVERIFY(messages.shown.empty());
    QTest::mouseClick(Child<QPushButton>(dlg, "m_btnQuit"), Qt::LeftButton);
    QCOMPARE(finished.count(), 1);
}

void TestAppUser::focusComesBackAfterARun_data() {
    QTest::addColumn<QString>("focused"); // the control with the focus when the run starts
    QTest::addColumn<QString>("button");  // the button that starts it
    QTest::addColumn<QString>("how");     // "click" or "space"
    QTest::newRow("Vornel clicked") << "m_btnRenumber"
                                    << "m_btnRenumber"
                                    << "click";
    QTest::newRow("Split by Space") << "m_btnSplit"
                                    << "m_btnSplit"
                                    << "space";
    QTest::newRow("Modernize clicked") << "m_btnModernize"
                                       << "m_btnModernize"
                                       << "click";
}

// After a run, and after the Enter that closes its summary, the focus is
// where it was; the next Enter does not quit.
void TestAppUser::focusComesBackAfterARun() {
    QFETCH(QString, focused);
    QFETCH(QString, button);
    QFETCH(QString, how);
    QVERIFY(QDir().mkpath(Dir() + "/out"));
    WriteFile(Dir() + "/a.f", kFixedProgram);
    CMainDlg dlg;
    dlg.SetBatchEngines(kFakeEngines);
    QVERIFY(ShowActive(dlg));
    dlg.OnDropFiles({Dir() + "/a.f"});
    TypeInto(Child<QLineEdit>(dlg, "m_editDest"), Dir() + "/out");
    QSignalSpy finished(&dlg, &QDialog::finished);
    auto* start = Child<QPushButton>(dlg, button.toLatin1().constData());
    Child<QWidget>(dlg, focused.toLatin1().constData())->setFocus(Qt::TabFocusReason);

    // Every message box of the run is a real one, closed by Enter.
    int boxes = 0;
    std::function<void(QMessageBox*)> close_by_enter = [&](QMessageBox* box) {
        ++boxes;
        QTest::keyClick(box, Qt::Key_Return);
        if (run_active || QApplication::activeModalWidget() != nullptr)
            OnNextModal<QMessageBox>(close_by_enter);
    };
    OnNextModal<QMessageBox>(close_by_enter);
    if (how == "click")
        QTest::mouseClick(start, Qt::LeftButton);
    else
        QTest::keyClick(start, Qt::Key_Space);
    QVERIFY(boxes >= 1);
    // The window manager gives the window back its activation.
    dlg.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    QCOMPARE(QApplication::focusWidget()->objectName(), focused);

    // The next Enters go to that control, not to Quit.
    MessageRecorder messages;
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter, Qt::KeypadModifier);
    QVERIFY(dlg.isVisible());
    QCOMPARE(finished.count(), 0);
    QCOMPARE(QApplication::focusWidget()->objectName(), focused);
}

// A run leaves the selection of the list as it was: with none, Preview
// afterwards shows every file; with one, that file.  After a preview the
// focus is back on its button.
void TestAppUser::runKeepsTheSelection() {
    MessageRecorder messages;
    QVERIFY(QDir().mkpath(Dir() + "/out"));
    WriteFile(Dir() + "/a.f", kFixedProgram);
    WriteFile(Dir() + "/b.f", kFixedProgram);
    CMainDlg dlg;
    QVERIFY(ShowActive(dlg));
    auto* list = Child<SourceListWidget>(dlg, "m_listSource");
    QVERIFY(DropOnList(list, {Dir() + "/a.f", Dir() + "/b.f"}));
    TypeInto(Child<QLineEdit>(dlg, "m_editDest"), Dir() + "/out");
    auto* preview = Child<QPushButton>(dlg, "m_btnPreview");
    QVERIFY(list->selectedItems().isEmpty());
    QTest::mouseClick(Child<QPushButton>(dlg, "m_btnRenumber"), Qt::LeftButton);
    QCOMPARE(messages.Texts(), QStringList{"2 Files Completed ! (Error on 0 files)"});
    QVERIFY(list->selectedItems().isEmpty());
    QTest::mouseClick(preview, Qt::LeftButton);
    auto* window = dlg.findChild<PreviewWindow*>();
    QVERIFY(window != nullptr);
    QTRY_VERIFY(!window->Running());
    QCOMPARE(Child<QLabel>(*window, "previewSummary")->text(),
             QStringLiteral("2 Files Completed ! (Error on 0 files)"));
    QVERIFY(list->selectedItems().isEmpty());
    // Back from the preview, the focus is on the button that opened it.
    window->close();
    QVERIFY(ShowActive(dlg));
    QCOMPARE(QApplication::focusWidget(), preview);

    // b.f selected by the user stays selected through a split and a preview.
    QVERIFY(ShowActive(dlg));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(list->item(1)).center());
    QTest::mouseClick(Child<QPushButton>(dlg, "m_btnSplit"), Qt::LeftButton);
    QCOMPARE(list->selectedItems(), QList<QListWidgetItem*>{list->item(1)});
    QTest::mouseClick(preview, Qt::LeftButton);
    window = dlg.findChild<PreviewWindow*>();
    QVERIFY(window != nullptr);
    QTRY_VERIFY(!window->Running());
    QCOMPARE(Child<QLabel>(*window, "previewSummary")->text(),
             QStringLiteral("1 Files Completed ! (Error on 0 files)"));
    QCOMPARE(list->selectedItems(), QList<QListWidgetItem*>{list->item(1)});
}

// The control of the dialog that holds `widget` (a spin box for its field).
QWidget* ControlOf(QWidget* widget) {
    while (widget != nullptr && !widget->objectName().startsWith("m_"))
        widget = widget->parentWidget();
    return widget;
}

// On a 1280 x 900 screen at 200 % the window has 640 x 450 logical pixels,
// less its title bar: it shrinks to that, and every control can be reached
// and is then shown whole, by Tab as by its mnemonic.
void TestAppUser::everyControlReachableOnASmallScreen() {
    CMainDlg dlg;
    dlg.OnDropFiles({Dir() + "/a.f"});
    QVERIFY(ShowActive(dlg));
    const QSize small(640, 420);
    QVERIFY(dlg.minimumSizeHint().boundedTo(small) == dlg.minimumSizeHint());
    dlg.resize(small);
    QTRY_COMPARE(dlg.size(), small);
    auto* scroll = Child<QScrollArea>(dlg, "m_scrollArea");
    auto shown_whole = [&](QWidget* control) {
        const QRect in_view(control->mapTo(scroll->viewport(), QPoint(0, 0)), control->size());
        return scroll->viewport()->rect().contains(in_view);
    };
    // Tab from the first control to Quit and round again.
    Child<QWidget>(dlg, "m_btnSource")->setFocus(Qt::TabFocusReason);
    QStringList visited;
    for (int i = 0; i < 25; ++i) {
        QWidget* control = ControlOf(QApplication::focusWidget());
        QVERIFY(control != nullptr);
        QVERIFY2(shown_whole(control), qPrintable(control->objectName()));
        visited << control->objectName();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    QVERIFY(visited.contains("m_btnSource") && visited.contains("m_btnQuit"));
    QVERIFY(visited.contains("m_chkRenumberAfter"));
    // Up from the end: the last check box again, by its mnemonic.
    QTest::keyClick(&dlg, Qt::Key_G, Qt::AltModifier);
    QVERIFY(shown_whole(Child<QWidget>(dlg, "m_chkRenumberAfter")));
    QTest::keyClick(&dlg, Qt::Key_U, Qt::AltModifier);
    QCOMPARE(QApplication::focusWidget(), Child<QWidget>(dlg, "m_listSource"));
    QVERIFY(shown_whole(Child<QWidget>(dlg, "m_listSource")));
    // The progress row stays in view below the controls.
    QVERIFY(Child<QWidget>(dlg, "m_labelProgress")->geometry().bottom() < dlg.height());
}

// Closed and opened again, the window has the size and the place it had.
void TestAppUser::sizeAndPlaceKept() {
    QRect before;
    {
        CMainDlg first;
        QVERIFY(ShowActive(first));
        first.resize(700, 480);
        first.move(40, 50);
        QTRY_COMPARE(first.size(), QSize(700, 480));
        QTest::qWait(50);
        before = first.geometry();
        QTest::mouseClick(Child<QPushButton>(first, "m_btnQuit"), Qt::LeftButton);
        QVERIFY(!first.isVisible());
    }
    CMainDlg second;
    QVERIFY(ShowActive(second));
    QTRY_COMPARE(second.geometry(), before);
}

// A wider window gives the spin boxes no more width: they hold five digits.
void TestAppUser::spinBoxesKeepTheirWidth() {
    CMainDlg dlg;
    QVERIFY(ShowActive(dlg));
    auto* start = Child<QWidget>(dlg, "m_spinStart");
    auto* increment = Child<QWidget>(dlg, "m_spinIncrement");
    dlg.resize(560, dlg.height());
    QTRY_COMPARE(dlg.width(), 560);
    const int narrow = start->width();
    QCOMPARE(increment->width(), narrow);
    dlg.resize(1200, dlg.height());
    QTRY_COMPARE(dlg.width(), 1200);
    QCOMPARE(start->width(), narrow);
    QCOMPARE(increment->width(), narrow);
    QVERIFY(narrow >= start->fontMetrics().horizontalAdvance("90000"));
}

// Every button, field label and check box has an Alt key of its own, the
// key the help's table gives it; a check box's key sets it, a label's key
// puts the focus into its field.
void TestAppUser::mnemonicsUniqueAndAsTheHelpSays() {
    CMainDlg dlg;
    QVERIFY(ShowActive(dlg));
    QMap<QString, QString> keys; // key -> control, as the window has them
    auto add = [&](const QKeySequence& key, const QString& control) {
        QVERIFY2(!key.isEmpty(), qPrintable(control));
        const QString text = key.toString(QKeySequence::PortableText);
        QVERIFY2(!keys.contains(text), qPrintable(text + " " + control + " " + keys[text]));
        QVERIFY2(text != "Alt+F", qPrintable(control)); // the File menu
        keys[text] = control;
    };
    auto plain = [](QString text) { return text.remove(QRegularExpression("&(?!&)")); };
    for (QAbstractButton* button : dlg.findChildren<QAbstractButton*>()) {
        if (!button->objectName().startsWith("m_"))
            continue;
        const QString name = button->text() == "..."
                                 ? "... (" +
                                       plain(ControlOf(button)->objectName() == "m_btnSource"
                                                 ? Child<QLabel>(dlg, "m_staticSource")->text()
                                                 : Child<QLabel>(dlg, "m_staticDest")->text()) +
                                       ")"
                                 : plain(button->text());
        add(button->shortcut(), name);
    }
    for (const char* label : {"m_staticSource", "m_staticDest", "m_staticStart",
                              "m_staticIncrement", "m_staticLineLength"}) {
        auto* field_label = Child<QLabel>(dlg, label);
        QVERIFY2(field_label->buddy() != nullptr, label);
        add(QKeySequence::mnemonic(field_label->text()), plain(field_label->text()));
    }
    QCOMPARE(keys.size(), 22);

    QFile help(QStringLiteral(TALVIX_SOURCE_DIR "/app/help/Options.htm"));
    QVERIFY(help.open(QIODevice::ReadOnly));
    const QString page = QString::fromUtf8(help.readAll());
    QMap<QString, QString> described;
    const QRegularExpression row("<tr><td><b>(Alt\\+.)</b></td><td>([^<]+)</td></tr>");
    for (auto it = row.globalMatch(page); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        described[match.captured(1)] = match.captured(2);
    }
    QCOMPARE(described, keys);

    // The keys at work.
    auto* per_unit = Child<QCheckBox>(dlg, "m_chkPerUnit");
    // A key presses its button as a click does, after a short animation.
    QTest::keyClick(&dlg, Qt::Key_E, Qt::AltModifier);
    QTRY_VERIFY(per_unit->isChecked());
    QTest::keyClick(&dlg, Qt::Key_X, Qt::AltModifier);
    QTRY_VERIFY(Child<QRadioButton>(dlg, "m_radioFixed")->isChecked());
    QTest::keyClick(&dlg, Qt::Key_I, Qt::AltModifier);
    QCOMPARE(ControlOf(QApplication::focusWidget()), Child<QWidget>(dlg, "m_spinIncrement"));
    QTest::keyClick(&dlg, Qt::Key_D, Qt::AltModifier);
    QCOMPARE(QApplication::focusWidget(), Child<QWidget>(dlg, "m_editDest"));
}

// The help window follows its own links, shows the contents tree of the
// archive, goes back and forward, finds a word, and gives links to the
// outside to the desktop.
void TestAppUser::helpLinksContentsHistoryAndFind() {
    const QString help_file = QStringLiteral(TALVIX_HELP_FILE);
    if (!QFile::exists(help_file))
        QSKIP("Vornel.chm was not built (chmcmd missing)");
    UrlRecorder desktop;
    QDesktopServices::setUrlHandler("https", &desktop, "Open");
    QDesktopServices::setUrlHandler("chm", &desktop, "Open");
    MessageRecorder messages;
    CMainDlg dlg;
    dlg.LookForHelpFile({QFileInfo(help_file).path()});
    QVERIFY(ShowActive(dlg));
    QTest::keyClick(&dlg, Qt::Key_F1);
    auto* window = dlg.findChild<HelpWindow*>();
    QVERIFY(window != nullptr);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    ChmBrowser* browser = window->Browser();
    QCOMPARE(browser->documentTitle(), QStringLiteral("Vornel Help"));

    ClickLink(browser, "Options.htm");
    QCOMPARE(browser->documentTitle(), QStringLiteral("Options and controls"));
    QCOMPARE(window->windowTitle(), QStringLiteral("Options and controls"));
    ClickLink(browser, "Function.htm");
    QCOMPARE(browser->documentTitle(), QStringLiteral("Vornel Help"));
    ClickLink(browser, "Renumber.htm");
    QCOMPARE(browser->documentTitle(), QStringLiteral("Renumbering statement labels"));
    QVERIFY(desktop.opened.isEmpty());

    // Back and Forward, by key.
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    QTest::keyClick(browser, Qt::Key_Left, Qt::AltModifier);
    QCOMPARE(browser->documentTitle(), QStringLiteral("Vornel Help"));
    QTest::keyClick(browser, Qt::Key_Left, Qt::AltModifier);
    QCOMPARE(browser->documentTitle(), QStringLiteral("Options and controls"));
    QTest::keyClick(browser, Qt::Key_Right, Qt::AltModifier);
    QCOMPARE(browser->documentTitle(), QStringLiteral("Vornel Help"));
    ClickLink(browser, "Modernize.htm");
    QCOMPARE(browser->documentTitle(), QStringLiteral("Modernizing DO loops and labels"));

    // The contents tree of the archive; a click shows its page.
    QTreeWidget* contents = window->Contents();
    QVERIFY(contents->isVisible());
    QStringList names;
    for (int i = 0; i < contents->topLevelItemCount(); ++i)
        names << contents->topLevelItem(i)->text(0);
    QCOMPARE(names, (QStringList{"What Vornel does", "Renumbering statement labels",
                                 "Splitting into program units", "Modernizing DO loops and labels",
                                 "Options and controls"}));
    QTreeWidgetItem* split = contents->topLevelItem(2);
    QTest::mouseClick(contents->viewport(), Qt::LeftButton, {},
                      contents->visualItemRect(split).center());
    QCOMPARE(browser->documentTitle(), QStringLiteral("Splitting into program units"));
    QCOMPARE(contents->currentItem()->text(0), split->text(0));

    // Find a word: Ctrl+F, type, Enter.
    QTest::mouseClick(contents->viewport(), Qt::LeftButton, {},
                      contents->visualItemRect(contents->topLevelItem(3)).center());
    QTest::keyClick(window, Qt::Key_F, Qt::ControlModifier);
    auto* find = Child<QLineEdit>(*window, "helpFind");
    QVERIFY(find->hasFocus());
    QTest::keyClicks(find, "Truncate");
    QTest::keyClick(find, Qt::Key_Return);
    QCOMPARE(browser->textCursor().selectedText(), QStringLiteral("Truncate"));
    QTest::keyClick(find, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(find, "no such word here");
    QTest::keyClick(find, Qt::Key_Return);
    QCOMPARE(Child<QLabel>(*window, "helpFindResult")->text(), QStringLiteral("Not found"));

    // A link to the outside goes to the desktop; the page stays.  Another
    // page clears what the search on the last one found.
    QTest::mouseClick(contents->viewport(), Qt::LeftButton, {},
                      contents->visualItemRect(contents->topLevelItem(0)).center());
    QVERIFY(Child<QLabel>(*window, "helpFindResult")->text().isEmpty());
    ClickLink(browser, "https://gcc.gnu.org/onlinedocs/gfortran/");
    QCOMPARE(desktop.opened, QList<QUrl>{QUrl("https://gcc.gnu.org/onlinedocs/gfortran/")});
    QCOMPARE(browser->documentTitle(), QStringLiteral("Vornel Help"));
    QVERIFY(messages.shown.empty());
    QDesktopServices::unsetUrlHandler("https");
    QDesktopServices::unsetUrlHandler("chm");
}

// Nested lists nest their entries under the entry before them; the
// sitemap's own properties and entries without a name are not topics.
void TestAppUser::helpContentsNesting() {
    const QByteArray sitemap = R"(<HTML><BODY>
<OBJECT type="text/site properties"><param name="Window Styles" value="0x800025"></OBJECT>
<UL>
 <LI><OBJECT type="text/sitemap"><param name="Name" value="A &amp; B"><param name="Local" value="a.htm"></OBJECT>
 <UL>
  <LI><object type="text/sitemap"><PARAM NAME="name" VALUE="A1"><param name="Local" value='a1.htm'></object>
  <UL><LI><OBJECT type="text/sitemap"><param name="Name" value="A1x"></OBJECT></UL>
  <LI><OBJECT type="text/sitemap"><param name="Name" value="A2"><param name="Local" value=a2.htm></OBJECT>
 </UL>
 <LI><OBJECT type="text/sitemap"><param name="Local" value="nameless.htm"></OBJECT>
 <LI><OBJECT type="text/sitemap"><param name="Name" value="B"><param name="Local" value="b.htm#part"></OBJECT>
</UL></BODY></HTML>)";
    const std::vector<HelpTopic> topics = ParseHelpContents(sitemap);
    QCOMPARE(topics.size(), size_t(2));
    QCOMPARE(topics[0].name, QStringLiteral("A & B"));
    QCOMPARE(topics[0].local, QStringLiteral("a.htm"));
    QCOMPARE(topics[0].children.size(), size_t(2));
    QCOMPARE(topics[0].children[0].local, QStringLiteral("a1.htm"));
    QCOMPARE(topics[0].children[0].children.size(), size_t(1));
    QCOMPARE(topics[0].children[0].children[0].name, QStringLiteral("A1x"));
    QCOMPARE(topics[0].children[1].local, QStringLiteral("a2.htm"));
    QCOMPARE(topics[1].local, QStringLiteral("b.htm#part"));
    QVERIFY(ParseHelpContents("not a sitemap").empty());
}

// A log deleted between two in-place runs into the same folder is created
// again by the second run, not written into the deleted file.
void TestAppUser::logDeletedBetweenRunsIsWrittenAgain() {
    MessageRecorder messages;
    QVERIFY(QDir().mkpath(Dir() + "/src"));
    WriteFile(Dir() + "/src/a.f", kFixedProgram);
    WriteFile(Dir() + "/src/b.f", kFixedProgram);
    CMainDlg dlg;
    QVERIFY(ShowActive(dlg));
    auto* list = Child<SourceListWidget>(dlg, "m_listSource");
    auto* renumber = Child<QPushButton>(dlg, "m_btnRenumber");
    QVERIFY(DropOnList(list, {Dir() + "/src/a.f"}));
    QTest::mouseClick(renumber, Qt::LeftButton);
    const QString log = Dir() + "/src/$_ERROR_$.log";
    QVERIFY(ReadFile(log).contains("a.f"));
    QVERIFY(QFile::remove(log));

    // The user takes a.f off the list, drops b.f and runs again.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(list->item(0)).center());
    QTest::keyClick(list, Qt::Key_Delete);
    QVERIFY(DropOnList(list, {Dir() + "/src/b.f"}));
    QTest::mouseClick(renumber, Qt::LeftButton);
    QCOMPARE(messages.Texts(), (QStringList{"1 Files Completed ! (Error on 0 files)",
                                            "1 Files Completed ! (Error on 0 files)"}));
    const QByteArray written = ReadFile(log);
    QVERIFY2(written.contains("b.f"), written.constData());
    QVERIFY(!written.contains("a.f"));
}

// A second in-place run finds NAME.old: the file is left as it was and the
// summary counts it as an error.
void TestAppUser::unreplacedFileCountsAsError() {
    MessageRecorder messages;
    WriteFile(Dir() + "/prog.f", kFixedProgram);
    WriteFile(Dir() + "/prog.old", "earlier\n");
    CMainDlg dlg;
    QVERIFY(ShowActive(dlg));
    QVERIFY(DropOnList(Child<SourceListWidget>(dlg, "m_listSource"), {Dir() + "/prog.f"}));
    QTest::mouseClick(Child<QPushButton>(dlg, "m_btnRenumber"), Qt::LeftButton);
    QVERIFY(!messages.shown.empty());
    QCOMPARE(messages.Texts().last(), QStringLiteral("0 Files Completed ! (Error on 1 files)"));
    QCOMPARE(
        messages.Texts().first(),
        QStringLiteral("Error: <<prog.f>>\nprog.old exists: not renumbered (move it away first)."));
    QVERIFY(!QFile::exists(Dir() + "/prog.f$$"));
    QCOMPARE(ReadFile(Dir() + "/prog.f"), kFixedProgram);
    QCOMPARE(ReadFile(Dir() + "/prog.old"), QByteArray("earlier\n"));
}

// An account without a documents folder starts in its home folder, without
// a warning; with one it starts there.
void TestAppUser::startsInHomeWithoutDocuments() {
    MessageRecorder messages;
    ScopedEnvironment home("HOME", QFile::encodeName(Dir()));
    ScopedEnvironment display("DISPLAY", ":talvix-home-test");
    CMainApp app;
    QVERIFY(StartApplication(app));
    QVERIFY(messages.shown.empty());
    QCOMPARE(QDir::currentPath(), QDir(Dir()).canonicalPath());

    QVERIFY(QDir().mkpath(Dir() + "/Documents"));
    QVERIFY(StartApplication(app));
    QVERIFY(messages.shown.empty());
    QCOMPARE(QDir::currentPath(), QDir(Dir() + "/Documents").canonicalPath());
}

// A start from another display shows its own window; a start from the same
// display brings the first copy to the front and shows nothing.
void TestAppUser::oneCopyPerDisplay() {
    const QByteArray pid = QByteArray::number(QCoreApplication::applicationPid());
    ScopedEnvironment no_wayland("WAYLAND_DISPLAY", "");
    ScopedEnvironment first_display("DISPLAY", "localhost:" + pid + ".0");
    SingleInstance first(InstanceName());
    QVERIFY(first.BecomePrimary());
    QSignalSpy activated(&first, &SingleInstance::activationRequested);
    {
        ScopedEnvironment other_display("DISPLAY", ":" + pid + "1");
        CMainApp second;
        QVERIFY(StartApplication(second));
    }
    {
        ScopedEnvironment wayland("WAYLAND_DISPLAY", "/run/user/0/wayland-" + pid);
        CMainApp seat;
        QVERIFY(StartApplication(seat));
    }
    CMainApp same;
    QVERIFY(!StartApplication(same));
    QVERIFY(activated.wait(2000));
}

void TestAppUser::progressBetweenFiles_data() {
    QTest::addColumn<QString>("button");
    QTest::newRow("Split") << "m_btnSplit";
    QTest::newRow("Vornel") << "m_btnRenumber";
}

// During a run the bar and "File k of n" follow the files, and both are
// painted before each file is processed; under the summary the bar reads
// n / n, at idle it is hidden.
void TestAppUser::progressBetweenFiles() {
    QFETCH(QString, button);
    QVERIFY(QDir().mkpath(Dir() + "/out"));
    MessageRecorder messages;
    CMainDlg dlg;
    dlg.SetBatchEngines(kFakeEngines);
    QVERIFY(ShowActive(dlg));
    QVERIFY(DropOnList(Child<SourceListWidget>(dlg, "m_listSource"),
                       {Dir() + "/one.f", Dir() + "/two.f", Dir() + "/three.f"}));
    TypeInto(Child<QLineEdit>(dlg, "m_editDest"), Dir() + "/out");
    auto* label = Child<QLabel>(dlg, "m_labelProgress");
    auto* bar = Child<QProgressBar>(dlg, "m_progress");
    PaintCounter label_paints(label);
    PaintCounter bar_paints(bar);
    QStringList seen;
    int painted_files = 0;
    int last_label_paints = 0;
    fake.during_file = [&] {
        seen << QStringLiteral("%1 %2/%3").arg(label->text()).arg(bar->value()).arg(bar->maximum());
        if (label_paints.count > last_label_paints && bar_paints.count > 0)
            ++painted_files;
        last_label_paints = label_paints.count;
    };
    QString at_summary;
    messages.on_message = [&](QMessageBox&) {
        at_summary = QStringLiteral("%1/%2 %3")
                         .arg(bar->value())
                         .arg(bar->maximum())
                         .arg(bar->isVisible() ? "shown" : "hidden");
    };
    // At idle the bar is hidden, its place kept.
    QVERIFY(!bar->isVisible());
    const QRect place = bar->geometry();
    QTest::mouseClick(Child<QPushButton>(dlg, button.toLatin1().constData()), Qt::LeftButton);
    // The list is sorted: one, three, two.
    QCOMPARE(seen, (QStringList{"File 1 of 3: one.f 0/3", "File 2 of 3: three.f 1/3",
                                "File 3 of 3: two.f 2/3"}));
    QCOMPARE(painted_files, 3);
    QCOMPARE(messages.Texts(), QStringList{"3 Files Completed ! (Error on 0 files)"});
    QCOMPARE(at_summary, QStringLiteral("3/3 shown"));
    QVERIFY(label->text().isEmpty());
    QVERIFY(!bar->isVisible());
    QCOMPARE(bar->geometry(), place);
}

// After a renumbering run the summary's second line names the log, and
// File -> Open Log opens it.
void TestAppUser::logAtHand() {
    MessageRecorder messages;
    UrlRecorder desktop;
    QDesktopServices::setUrlHandler("file", &desktop, "Open");
    const QString out = Dir() + "/out";
    QVERIFY(QDir().mkpath(out));
    WriteFile(Dir() + "/prog.f", kFixedProgram);
    CMainDlg dlg;
    QVERIFY(ShowActive(dlg));
    QVERIFY(!dlg.findChild<QAction*>("actionOpenLog")->isEnabled());
    QVERIFY(DropOnList(Child<SourceListWidget>(dlg, "m_listSource"), {Dir() + "/prog.f"}));
    TypeInto(Child<QLineEdit>(dlg, "m_editDest"), out);
    QTest::mouseClick(Child<QPushButton>(dlg, "m_btnRenumber"), Qt::LeftButton);
    QCOMPARE(messages.Texts(), QStringList{"1 Files Completed ! (Error on 0 files)"});
    const QString log = NativePath(QDir(out).absoluteFilePath("$_ERROR_$.log"));
    QCOMPARE(messages.shown[0].detail, "Log: " + log);
    QCOMPARE(dlg.LogPath(), log);

    ClickMenuItem(dlg, Qt::Key_F, dlg.findChild<QAction*>("actionOpenLog"));
    QCOMPARE(desktop.opened, QList<QUrl>{QUrl::fromLocalFile(log)});

    // In place the log lies in the current folder; a split run's summary
    // keeps its one line.
    messages.shown.clear();
    Child<QLineEdit>(dlg, "m_editDest")->clear();
    QTest::mouseClick(Child<QPushButton>(dlg, "m_btnRenumber"), Qt::LeftButton);
    QCOMPARE(messages.shown.back().detail,
             "Log: " + NativePath(QDir(Dir()).absoluteFilePath("$_ERROR_$.log")));
    QTest::mouseClick(Child<QPushButton>(dlg, "m_btnSplit"), Qt::LeftButton);
    QCOMPARE(messages.shown.back().text, QStringLiteral("1 Files Completed ! (Error on 0 files)"));
    QVERIFY(messages.shown.back().detail.isEmpty());
    QDesktopServices::unsetUrlHandler("file");
}

// Preview shows the unified diff of the selected file, or of every file, in
// a window with coloured lines, and writes nothing anywhere.
void TestAppUser::previewShowsTheDiffAndWritesNothing() {
    MessageRecorder messages;
    QVERIFY(QDir().mkpath(Dir() + "/src"));
    QVERIFY(QDir().mkpath(Dir() + "/work"));
    WriteFile(Dir() + "/src/a.f", kFixedProgram);
    WriteFile(Dir() + "/src/b.f", kFixedProgram);
    CMainDlg dlg;
    QVERIFY(ShowActive(dlg));
    auto* preview = Child<QPushButton>(dlg, "m_btnPreview");
    QVERIFY(!preview->isEnabled());
    auto* list = Child<SourceListWidget>(dlg, "m_listSource");
    QVERIFY(DropOnList(list, {Dir() + "/src/b.f", Dir() + "/src/a.f"}));
    QDir::setCurrent(Dir() + "/work");
    TypeInto(Child<QAbstractSpinBox>(dlg, "m_spinStart")->findChild<QLineEdit*>(), "500");
    const QMap<QString, QByteArray> before = Snapshot(Dir());

    list->clearSelection();
    list->setCurrentRow(-1);
    QTest::mouseClick(preview, Qt::LeftButton);
    auto* window = dlg.findChild<PreviewWindow*>();
    QVERIFY(window != nullptr);
    QTRY_VERIFY(!window->Running());
    QVERIFY(window->isVisible());
    const QString all = window->Lines()->Text();
    const QString a = NativePath(Dir() + "/src/a.f");
    const QString b = NativePath(Dir() + "/src/b.f");
    QVERIFY2(all.contains("--- a/" + a + "\n+++ b/" + a + "\n@@ "), qPrintable(all));
    QVERIFY(all.contains("--- a/" + b));
    QVERIFY(all.indexOf("a/" + a) < all.indexOf("a/" + b));
    QVERIFY2(all.contains("\n-   10 I = I + 1\n-      IF (I .LT. 3) GO TO 10\n"), qPrintable(all));
    QVERIFY(all.contains("\n+  500 I = I + 1\n+      IF (I .LT. 3) GO TO 500\n"));
    QCOMPARE(Child<QLabel>(*window, "previewSummary")->text(),
             QStringLiteral("2 Files Completed ! (Error on 0 files)"));
    QVERIFY(messages.shown.empty());
    QCOMPARE(Snapshot(Dir()), before);

    // Added lines green, removed lines red, over the whole line.
    const DiffLineModel* lines = window->Lines();
    for (int row = 0; row < lines->rowCount(); ++row) {
        const QString line = lines->Line(row);
        const QColor background =
            lines->data(lines->index(row), Qt::BackgroundRole).value<QBrush>().color();
        if (line.startsWith("--- ") || line.startsWith("+++ ")) {
            const QFont font = lines->data(lines->index(row), Qt::FontRole).value<QFont>();
            QVERIFY(font.bold());
            QCOMPARE(font.family(), window->View()->font().family());
        }
        if (line.startsWith("+") && !line.startsWith("+++"))
            QVERIFY2(background.green() > background.red(), qPrintable(line));
        else if (line.startsWith("-") && !line.startsWith("---"))
            QVERIFY2(background.red() > background.green(), qPrintable(line));
    }

    // With b.f selected, only b.f; from the File menu of the main window,
    // brought to the front again, this time.
    dlg.activateWindow();
    QTRY_VERIFY(dlg.isActiveWindow());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(list->item(1)).center());
    ClickMenuItem(dlg, Qt::Key_F, dlg.findChild<QAction*>("actionPreview"));
    QTRY_VERIFY(!window->Running());
    const QString one = window->Lines()->Text();
    QVERIFY(one.startsWith("--- a/" + b));
    QVERIFY(!one.contains(a));
    QCOMPARE(Child<QLabel>(*window, "previewSummary")->text(),
             QStringLiteral("1 Files Completed ! (Error on 0 files)"));
    QCOMPARE(dlg.findChildren<PreviewWindow*>().size(), 1);
    QCOMPARE(Snapshot(Dir()), before);
    QVERIFY(!dlg.findChild<QAction*>("actionOpenLog")->isEnabled());
}

// The window icon holds a picture drawn for each usual size, and the
// scalable icon is a drawing of the same page.
void TestAppUser::iconAtEverySize() {
    const QList<QSize> sizes = AppIcon().availableSizes();
    for (int size : kAppIconSizes)
        QVERIFY2(sizes.contains(QSize(size, size)), qPrintable(QString::number(size)));
    QFile svg(QStringLiteral(TALVIX_SOURCE_DIR "/app/icons/talvix.svg"));
    QVERIFY(svg.open(QIODevice::ReadOnly));
    const QByteArray drawing = svg.readAll();
    QVERIFY(drawing.contains("viewBox=\"0 0 128 128\""));
    QVERIFY(drawing.contains("#f08a24"));
}

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home(QDir::tempPath() + "/talvix_home_XXXXXX");
    if (home.isValid())
        qputenv("HOME", QFile::encodeName(home.path()));
    QStandardPaths::setTestModeEnabled(true);
    QApplication application(argc, argv);
    TestAppUser tests;
    return QTest::qExec(&tests, argc, argv);
}

#include "test_app_user.moc"
