// The preview and the jobs of the dialog as a user meets them: a long diff
// shown while it is made, Quit, the close box and Stop during it, its text
// byte for byte, and runs on several jobs that say and write what one job
// does.
#include "app/jobs_setting.h"
#include "app/main_dlg.h"
#include "app/preview_lines.h"
#include "app/preview_window.h"
#include "app/source_list.h"
#include "batch/batch_engines.h"
#include "batch/diff_preview_host.h"
#include "batch/job_pool.h"
#include "batch/renumber_batch.h"
#include "batch/run_state.h"
#include "tests/app/app_test_support.h"
#include "verify/temp_folder.h"

#include <QAction>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QDirIterator>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTableView>
#include <QThread>
#include <condition_variable>
#include <mutex>
#include <sstream>

using namespace app_test;

namespace {

// Holds the renumbering of one file of a run until the test lets it go, so
// that the user's actions fall while the run is at work.
struct Gate {
    std::mutex mutex;
    std::condition_variable changed;
    int held_file = -1; // the file (from 0) that waits; -1: none
    int files = 0;
    bool reached = false;
    bool open = false;

    void Hold(int file) {
        std::lock_guard<std::mutex> lock(mutex);
        held_file = file;
        files = 0;
        reached = false;
        open = false;
    }
    void Open() {
        std::lock_guard<std::mutex> lock(mutex);
        open = true;
        changed.notify_all();
    }
};
Gate gate;

// Lets the run go at the end of a test whatever happens, before the dialog
// waits for it.
struct OpenAtEnd {
    ~OpenAtEnd() { gate.Open(); }
};

int HeldRenumber(renumber::RenumberEngine& engine, const renumber::RenumberJob& job,
                 renumber::ColumnReport& columns) {
    {
        std::unique_lock<std::mutex> lock(gate.mutex);
        if (gate.files++ == gate.held_file) {
            gate.reached = true;
            gate.changed.wait(lock, [] { return gate.open; });
        }
    }
    return RealBatchEngines().renumber(engine, job, columns);
}

bool GateReached() {
    std::lock_guard<std::mutex> lock(gate.mutex);
    return gate.reached;
}

// The diff that the console's preview writes for these files, with the
// options of a run as the console gives them.
QString ConsoleDiff(const QStringList& files) {
    RunSettings settings;
    for (const QString& file : files)
        settings.files.push_back(QFile::encodeName(file).toStdString());
    settings.start = "500";
    settings.increment = "10";
    verify::TempFolder folder("talvix-test-preview-");
    const DiffPreviewSettings preview{folder.path(), DiffColor::never};
    std::ostringstream out;
    struct Silent : UserQuestions, MessageSink {
        MessageAnswer Ask(const Message&, MessageButtons) override { return MessageAnswer::Ok; }
        FormOption FormChoice() override { return FormOption::Auto; }
        void Show(const Message&) override {}
    } silent;
    DiffPreviewSink diffs(preview, silent, out);
    // A run of its own, which closes its log.
    RunRenumberBatch(PreviewRunSettings(settings, preview), {diffs, silent, silent});
    return QString::fromLocal8Bit(out.str().c_str());
}

// A fixed-form file whose every GO TO changes: 2 × `jumps` diff lines, with
// a comment in UTF-8 and one with a tab among them.
QByteArray LongProgram(int jumps) {
    QByteArray text = "C     Gr\xc3\xbc\xc3\x9f"
                      "e \xe6\xbc\xa2\xe5\xad\x97\n"
                      "C\tthe jumps\n";
    for (int i = 0; i < jumps; ++i)
        text += "      GO TO 10\n";
    text += "   10 CONTINUE\n      END\n";
    return text;
}

} // namespace

class TestAppPreview : public QObject {
    Q_OBJECT
private slots:
    void init() {
        QVERIFY(state_.Begin("talvix_preview_XXXXXX"));
        QSettings().clear();
        QSettings(QString::fromLatin1(kSettingsOrganization),
                  QString::fromLatin1(kSettingsApplication))
            .remove(QString::fromLatin1(kJobsKey));
    }
    void cleanup() { state_.End(); }

    void lineBufferHandsOnWholeLines_data();
    void lineBufferHandsOnWholeLines();
    void longPreviewAsksAndStops_data();
    void longPreviewAsksAndStops();
    void previewMessagesOnTheWindowsThread_data();
    void previewMessagesOnTheWindowsThread();
    void fileMessageWaitsForTheQuestion();
    void jobsSetting();
    void severalJobsSayAndWriteWhatOneJobDoes_data();
    void severalJobsSayAndWriteWhatOneJobDoes();

private:
    QString Dir() const { return state_.Dir(); }
    DialogTestState state_;
};

// Whatever the sizes of the writes and of the pieces, the lines handed on
// are the text's lines, each whole, with every byte of the text.
void TestAppPreview::lineBufferHandsOnWholeLines_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<int>("widest");
    QTest::newRow("nothing") << QByteArray() << QStringList{} << 0;
    QTest::newRow("one empty line") << QByteArray("\n") << QStringList{""} << 0;
    QTest::newRow("two lines") << QByteArray("-a\n+bb\n") << QStringList{"-a", "+bb"} << 3;
    QTest::newRow("last line without a line feed")
        << QByteArray("@@ x\n\\ No newline") << QStringList{"@@ x", "\\ No newline"} << 12;
    QTest::newRow("CR LF kept") << QByteArray("-a\r\n+b\r\n") << QStringList{"-a\r", "+b\r"} << 3;
    QTest::newRow("UTF-8 split by the writes")
        << QByteArray("+\xc3\xa9\n \xe6\xbc\xa2\xe5\xad\x97\n")
        << QStringList{QString::fromUtf8("+\xc3\xa9"),
                       QString::fromUtf8(" \xe6\xbc\xa2\xe5\xad\x97")}
        << 5;
    QTest::newRow("a line in another code page, byte for byte")
        << QByteArray(" caf\xe9\n+\xc3\xa9\n")
        << QStringList{QString::fromLatin1(" caf\xe9"), QString::fromUtf8("+\xc3\xa9")} << 5;
    QTest::newRow("tab at its widest") << QByteArray(" \tx\n") << QStringList{" \tx"} << 12;
}

void TestAppPreview::lineBufferHandsOnWholeLines() {
    QFETCH(QByteArray, text);
    QFETCH(QStringList, lines);
    QFETCH(int, widest);
    for (const std::size_t piece_bytes : {std::size_t{1}, std::size_t{4}, std::size_t{1} << 20}) {
        for (const int write_size : {1, 3, 1 << 20}) {
            QStringList got;
            int got_widest = 0;
            int pieces = 0;
            DiffLineBuffer buffer(
                [&](DiffLines piece) {
                    ++pieces;
                    got += piece.lines;
                    got_widest = std::max(got_widest, piece.widest_columns);
                },
                piece_bytes);
            std::ostream out(&buffer);
            for (qsizetype at = 0; at < text.size(); at += write_size)
                out.write(text.constData() + at, std::min<qsizetype>(write_size, text.size() - at));
            out.flush();
            buffer.Finish();
            const QString where =
                QStringLiteral("piece %1, write %2").arg(piece_bytes).arg(write_size);
            QCOMPARE(got, lines);
            QCOMPARE(got_widest, widest);
            QCOMPARE(buffer.Written(), static_cast<std::size_t>(text.size()));
            // Small pieces come one line at a time, as soon as each is whole.
            if (piece_bytes == 1 && write_size == 1)
                QVERIFY2(pieces >= lines.size(), qPrintable(where));
        }
    }
}

// A preview of 6 files, 60,000 diff lines, shows the lines of the files done
// while the next is at work.  Quit and the close box ask the run's question
// and, answered No, leave the window and the preview as they were; the
// preview stops at the Stop button, or at Yes, with the diffs made so far;
// a preview to its end shows the console's diff byte for byte.
void TestAppPreview::longPreviewAsksAndStops_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("Stop button") << "stop";
    QTest::newRow("Quit, Yes") << "quit";
    QTest::newRow("close box, Yes") << "close";
    QTest::newRow("preview window closed") << "window";
}

void TestAppPreview::longPreviewAsksAndStops() {
    QFETCH(QString, how);
    QStringList files;
    for (const char* name : {"a.f", "b.f", "c.f", "d.f", "e.f", "f.f"}) {
        files << Dir() + "/" + name;
        WriteFile(files.back(), LongProgram(5000));
    }
    QDir::setCurrent(Dir());
    const QString full = ConsoleDiff(files);
    // Each file's diff has the same number of lines.
    const int per_file = static_cast<int>(full.count('\n')) / 6;
    QVERIFY(per_file * 6 >= 60000);

    gate.Hold(2);
    MessageRecorder messages;
    messages.answers = {MessageAnswer::No, MessageAnswer::No};
    CMainDlg dlg;
    dlg.SetBatchEngines(BatchEngines{&HeldRenumber, &FakeSplit});
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    OpenAtEnd open_at_end;
    dlg.OnDropFiles(files);
    TypeInto(Child<QAbstractSpinBox>(dlg, "m_spinStart")->findChild<QLineEdit*>(), "500");
    const QMap<QString, QByteArray> before = Snapshot(Dir());
    QSignalSpy closed(&dlg, &QDialog::finished);

    QTest::mouseClick(Child<QPushButton>(dlg, "m_btnPreview"), Qt::LeftButton);
    auto* window = dlg.findChild<PreviewWindow*>();
    QVERIFY(window != nullptr);
    // The first two files are shown while the third is held.
    QTRY_VERIFY(GateReached());
    QTRY_COMPARE(window->Lines()->rowCount(), 2 * per_file);
    QVERIFY(window->isVisible());
    QVERIFY(window->Running());
    QTRY_COMPARE(Child<QLabel>(*window, "previewStatus")->text(),
                 QStringLiteral("File 3 of 6: c.f"));
    QVERIFY(!Child<QPushButton>(dlg, "m_btnRenumber")->isEnabled());

    // Quit and the close box ask; No leaves everything as it was.
    QTest::mouseClick(Child<QPushButton>(dlg, "m_btnQuit"), Qt::LeftButton);
    QVERIFY(!dlg.close());
    QCOMPARE(messages.shown.size(), std::size_t{2});
    for (const ShownMessage& question : messages.shown) {
        QCOMPARE(question.text, QStringLiteral("Interrupted by User.\nAre you sure to abort ?"));
        QCOMPARE(question.caption, QStringLiteral("BREAK"));
        QCOMPARE(question.buttons, QMessageBox::Yes | QMessageBox::No);
    }
    QVERIFY(dlg.isVisible());
    QCOMPARE(closed.count(), 0);
    QVERIFY(window->Running());

    if (how == "stop") {
        QTest::mouseClick(Child<QPushButton>(*window, "previewStop"), Qt::LeftButton);
    } else if (how == "window") {
        // The window goes at once; it is deleted when the preview has ended.
        QVERIFY(window->close() || !window->isVisible());
        QVERIFY(!window->isVisible());
        QPointer<PreviewWindow> closing(window);
        gate.Open();
        QTRY_VERIFY_WITH_TIMEOUT(closing.isNull(), 30000);
        QVERIFY(Child<QPushButton>(dlg, "m_btnRenumber")->isEnabled());
        QCOMPARE(messages.shown.size(), std::size_t{2});
        return;
    } else {
        messages.answers = {MessageAnswer::Yes};
        if (how == "quit")
            QTest::mouseClick(Child<QPushButton>(dlg, "m_btnQuit"), Qt::LeftButton);
        else
            QVERIFY(!dlg.close());
        QCOMPARE(messages.shown.size(), std::size_t{3});
    }
    gate.Open();
    QTRY_VERIFY_WITH_TIMEOUT(!window->Running(), 30000);
    // The file at work when the stop came is finished; no file after it.
    const QString shown = window->Lines()->Text();
    QCOMPARE(window->Lines()->rowCount(), 3 * per_file);
    QVERIFY(full.startsWith(shown));
    QVERIFY(Child<QLabel>(*window, "previewStatus")->text().startsWith("Stopped"));
    QCOMPARE(Child<QLabel>(*window, "previewSummary")->text(),
             QStringLiteral("3 Files Completed ! (Error on 0 files)"));
    QVERIFY(Child<QPushButton>(dlg, "m_btnRenumber")->isEnabled());
    QVERIFY(dlg.isVisible());
    QCOMPARE(closed.count(), 0);
    QCOMPARE(messages.shown.size(), how == "stop" ? std::size_t{2} : std::size_t{3});

    // To its end, the preview shows the console's diff byte for byte.
    dlg.OnPreview();
    QVERIFY(window->Running());
    QTRY_VERIFY_WITH_TIMEOUT(!window->Running(), 30000);
    QCOMPARE(window->Lines()->Text(), full);
    QCOMPARE(Child<QLabel>(*window, "previewSummary")->text(),
             QStringLiteral("6 Files Completed ! (Error on 0 files)"));
    QCOMPARE(Snapshot(Dir()), before);
    // Now Quit closes the program as at any other idle time.
    QTest::mouseClick(Child<QPushButton>(dlg, "m_btnQuit"), Qt::LeftButton);
    QCOMPARE(closed.count(), 1);
}

// The messages of a preview's files are shown by the window's thread and
// answered there: OK goes on with the next file, Cancel ends the preview
// with the diffs made so far; options refused show their message and no
// window.
void TestAppPreview::previewMessagesOnTheWindowsThread_data() {
    QTest::addColumn<QString>("start");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("OK") << "500" << int(MessageAnswer::Ok) << QStringList{"a.f", "c.f"};
    QTest::newRow("Cancel") << "500" << int(MessageAnswer::Cancel) << QStringList{"a.f"};
    QTest::newRow("start refused") << "0" << int(MessageAnswer::Ok) << QStringList{};
}

void TestAppPreview::previewMessagesOnTheWindowsThread() {
    QFETCH(QString, start);
    QFETCH(int, answer);
    QFETCH(QStringList, shown);
    WriteFile(Dir() + "/a.f", kFixedProgram);
    WriteFile(Dir() + "/b.f", "   10 CONTINUE\n   10 CONTINUE\n      END\n");
    WriteFile(Dir() + "/c.f", kFixedProgram);
    MessageRecorder messages;
    messages.answers = {static_cast<MessageAnswer>(answer)};
    bool on_windows_thread = true;
    messages.on_message = [&](QMessageBox&) {
        on_windows_thread = on_windows_thread && QThread::currentThread() == qApp->thread();
    };
    CMainDlg dlg;
    dlg.show();
    dlg.OnDropFiles({Dir() + "/a.f", Dir() + "/b.f", Dir() + "/c.f"});
    QDir::setCurrent(Dir());
    TypeInto(Child<QAbstractSpinBox>(dlg, "m_spinStart")->findChild<QLineEdit*>(), start);
    QTest::mouseClick(Child<QPushButton>(dlg, "m_btnPreview"), Qt::LeftButton);
    auto* window = dlg.findChild<PreviewWindow*>();
    if (shown.isEmpty()) {
        // Refused as typed, before a preview begins.
        QCOMPARE(messages.shown.size(), std::size_t{1});
        QCOMPARE(messages.shown[0].text, QStringLiteral("Invalid Start No. or Increment No.!"));
        QVERIFY(window == nullptr);
        return;
    }
    QVERIFY(window != nullptr);
    QTRY_VERIFY(!window->Running());
    QCOMPARE(messages.shown.size(), std::size_t{1});
    QVERIFY(on_windows_thread);
    QVERIFY(Child<QPushButton>(dlg, "m_btnPreview")->isEnabled());
    QCOMPARE(messages.shown[0].text,
             QStringLiteral("Error: <<b.f>>\nAbort due to Duplicate Definition of Statement Label "
                            "in Source Program."));
    QCOMPARE(messages.shown[0].buttons, QMessageBox::Ok | QMessageBox::Cancel);
    QVERIFY(window->isVisible());
    QString expected;
    for (const QString& name : shown)
        expected += ConsoleDiff({Dir() + "/" + name});
    QCOMPARE(window->Lines()->Text(), expected);

    // Ctrl+C copies the lines selected, Ctrl+A selects them all.
    QTableView* view = window->View();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                      view->visualRect(view->model()->index(1, 0)).center());
    QTest::keyClick(view, Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), window->Lines()->Text(1, 2));
    QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), expected);
}

// A message about the file at work that comes while Quit's question is open
// waits for its answer instead of opening over it.
void TestAppPreview::fileMessageWaitsForTheQuestion() {
    WriteFile(Dir() + "/a.f", kFixedProgram);
    WriteFile(Dir() + "/b.f", "   10 CONTINUE\n   10 CONTINUE\n      END\n");
    gate.Hold(1);
    MessageRecorder messages;
    std::size_t shown_during_question = 0;
    messages.on_message = [&](QMessageBox& box) {
        if (box.windowTitle() != QStringLiteral("BREAK"))
            return;
        // The file at work ends, with its message, while the question is open.
        gate.Open();
        QTest::qWait(300);
        shown_during_question = messages.shown.size();
    };
    messages.answers = {MessageAnswer::No};
    CMainDlg dlg;
    dlg.SetBatchEngines(BatchEngines{&HeldRenumber, &FakeSplit});
    dlg.show();
    OpenAtEnd open_at_end;
    dlg.OnDropFiles({Dir() + "/a.f", Dir() + "/b.f"});
    QDir::setCurrent(Dir());
    QTest::mouseClick(Child<QPushButton>(dlg, "m_btnPreview"), Qt::LeftButton);
    QTRY_VERIFY(GateReached());
    QTest::mouseClick(Child<QPushButton>(dlg, "m_btnQuit"), Qt::LeftButton);
    QCOMPARE(shown_during_question, std::size_t{1});
    auto* window = dlg.findChild<PreviewWindow*>();
    QTRY_VERIFY(!window->Running());
    QCOMPARE(messages.Texts(),
             (QStringList{"Interrupted by User.\nAre you sure to abort ?",
                          "Error: <<b.f>>\nAbort due to Duplicate Definition of Statement Label "
                          "in Source Program."}));
    QCOMPARE(Child<QLabel>(*window, "previewSummary")->text(),
             QStringLiteral("1 Files Completed ! (Error on 1 files)"));
}

// The setting: one job per processor until the user chooses a number from
// the File menu; the choice is kept with the dialog's other settings.
void TestAppPreview::jobsSetting() {
    CMainDlg dlg;
    QCOMPARE(dlg.SettingsForRun().jobs, OnlineProcessors());
    for (const int chosen : {3, 0, 1}) {
        OnNextModal<JobsDlg>([chosen](JobsDlg* jobs) {
            QSpinBox* spin = jobs->SpinBox();
            spin->selectAll();
            QTest::keyClicks(spin, QString::number(chosen));
            QTest::keyClick(spin, Qt::Key_Return);
        });
        dlg.findChild<QAction*>("actionJobs")->trigger();
        QCOMPARE(ChosenJobs(), chosen);
        QCOMPARE(QSettings(QString::fromLatin1(kSettingsOrganization),
                           QString::fromLatin1(kSettingsApplication))
                     .value(QString::fromLatin1(kJobsKey))
                     .toInt(),
                 chosen);
        QCOMPARE(dlg.SettingsForRun().jobs, chosen == 0 ? OnlineProcessors() : chosen);
    }
    // Cancel keeps the number as it was.
    OnNextModal<JobsDlg>([](JobsDlg* jobs) {
        QTest::keyClicks(jobs->SpinBox(), "7");
        QTest::keyClick(jobs->SpinBox(), Qt::Key_Escape);
    });
    dlg.findChild<QAction*>("actionJobs")->trigger();
    QCOMPARE(dlg.SettingsForRun().jobs, 1);
    // A number edited by hand out of range counts as no choice.
    QSettings(QString::fromLatin1(kSettingsOrganization), QString::fromLatin1(kSettingsApplication))
        .setValue(QString::fromLatin1(kJobsKey), -4);
    QCOMPARE(dlg.SettingsForRun().jobs, OnlineProcessors());
}

// Renumbering files with problems of every kind on 3 jobs shows the same
// messages in the same order, and writes the same log and files, as on one.
void TestAppPreview::severalJobsSayAndWriteWhatOneJobDoes_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("in_place");
    QTest::newRow("renumber into a folder") << "m_btnRenumber" << false;
    QTest::newRow("renumber in place") << "m_btnRenumber" << true;
    QTest::newRow("split into a folder") << "m_btnSplit" << false;
    QTest::newRow("modernize into a folder") << "m_btnModernize" << false;
}

void TestAppPreview::severalJobsSayAndWriteWhatOneJobDoes() {
    QFETCH(QString, button);
    QFETCH(bool, in_place);
    const QByteArray duplicate = "   10 CONTINUE\n   10 CONTINUE\n      END\n";
    const QByteArray undefined = "      GO TO 20\n      END\n";
    const QByteArray warned = "      ASSIGN 10 TO K\n   10 CONTINUE\n      END\n";
    const std::vector<std::pair<const char*, QByteArray>> sources = {
        {"a.f", kFixedProgram}, {"b.f", duplicate},       {"c.f", kFixedProgram},
        {"d.f", undefined},     {"e.f", LongProgram(50)}, {"f.f", warned},
        {"g.f", kFixedProgram}, {"h.f", duplicate},       {"i.f", LongProgram(3)}};
    struct Outcome {
        QStringList messages;
        QMap<QString, QByteArray> files;
    };
    auto run = [&](int jobs, Outcome& outcome) {
        const QString work = Dir() + "/" + QString::number(jobs);
        const QString src = work + "/src";
        const QString dest = work + "/dest";
        QVERIFY(QDir().mkpath(src));
        QVERIFY(QDir().mkpath(dest));
        QStringList files;
        for (const auto& [name, text] : sources) {
            files << src + "/" + name;
            WriteFile(files.back(), text);
        }
        SetChosenJobs(jobs);
        MessageRecorder messages;
        CMainDlg dlg;
        dlg.show();
        dlg.OnDropFiles(files);
        QDir::setCurrent(work);
        if (!in_place)
            Child<QLineEdit>(dlg, "m_editDest")->setText(NativePath(dest));
        TypeInto(Child<QAbstractSpinBox>(dlg, "m_spinStart")->findChild<QLineEdit*>(), "100");
        QCOMPARE(dlg.SettingsForRun().jobs, jobs);
        QTest::mouseClick(Child<QPushButton>(dlg, qPrintable(button)), Qt::LeftButton);
        outcome.messages = messages.Texts();
        // The same names below each run's own folder.
        for (auto [path, text] : Snapshot(work).toStdMap())
            outcome.files[path.mid(work.size())] = text.replace(work.toUtf8(), "WORK");
    };
    Outcome one;
    Outcome three;
    run(1, one);
    run(3, three);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(!one.messages.isEmpty());
    QCOMPARE(three.messages, one.messages);
    QCOMPARE(three.files.keys(), one.files.keys());
    for (const QString& name : one.files.keys())
        QVERIFY2(three.files[name] == one.files[name], qPrintable(name));
    if (button == "m_btnRenumber")
        QVERIFY(one.files.contains(in_place ? "/$_ERROR_$.log" : "/dest/$_ERROR_$.log"));
    QVERIFY(one.files.size() > static_cast<int>(sources.size()));
}

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home(QDir::tempPath() + "/talvix_home_XXXXXX");
    if (home.isValid())
        qputenv("HOME", QFile::encodeName(home.path()));
    QStandardPaths::setTestModeEnabled(true);
    QApplication application(argc, argv);
    TestAppPreview tests;
    return QTest::qExec(&tests, argc, argv);
}

#include "test_app_preview.moc"
