// The dialog as a user drives it: keys typed and buttons clicked on the real
// widgets, help links clicked, start-up from another display, the progress of
// a run, its log and the preview of a renumbering.
#include "app/accel_spin_box.h"
#include "app/main_app.h"
#include "app/main_dlg.h"
#include "batch/batch_engines.h"
#include "batch/run_state.h"
#include "tests/app/app_test_support.h"

#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace app_test;

namespace {

// Shows the dialog as the active window, so that focus moves as it does on a
// desktop when the user clicks or tabs.
bool ShowActive(QWidget& window) {
    window.show();
    window.activateWindow();
    return QTest::qWaitForWindowActive(&window);
}

// Clicks into a field and replaces its text by typing.
void TypeInto(QWidget* field, const QString& text) {
    QTest::mouseClick(field, Qt::LeftButton);
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    if (text.isEmpty())
        QTest::keyClick(field, Qt::Key_Backspace);
    else
        QTest::keyClicks(field, text);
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

private:
    QString Dir() const { return temp_->path(); }

    std::unique_ptr<QTemporaryDir> temp_;
    QString saved_cwd_;
};

void TestAppUser::init() {
    temp_ = std::make_unique<QTemporaryDir>(QDir::tempPath() + "/talvix_user_XXXXXX");
    QVERIFY(temp_->isValid());
    saved_cwd_ = QDir::currentPath();
    run_active = false;
    interrupt_requested = false;
    fake = FakeEngineState{};
}

void TestAppUser::cleanup() {
    ResetBatchEngines();
    SetMessageBoxHook(nullptr);
    QDir::setCurrent(saved_cwd_);
    temp_.reset();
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
    SetBatchEnginesForTesting({&FakeRenumber, &FakeSplit});
    MessageRecorder messages;
    CMainDlg dlg;
    QVERIFY(ShowActive(dlg));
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
        QCOMPARE(QString::fromStdString(field == "m_spinStart"
                                            ? dlg.StartText()
                                            : std::to_string(*dlg.IncrementValue())),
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
    QTest::newRow("Start No. 0") << "m_spinStart"
                                 << "0";
    QTest::newRow("Start No. cleared") << "m_spinStart"
                                       << "";
    QTest::newRow("Increment 0") << "m_spinIncrement"
                                 << "0";
    QTest::newRow("Increment cleared") << "m_spinIncrement"
                                       << "";
}

// What the user typed is what the run checks, not the last valid number.
void TestAppUser::typedStartAndIncrementAreChecked() {
    QFETCH(QString, field);
    QFETCH(QString, typed);
    SetBatchEnginesForTesting({&FakeRenumber, &FakeSplit});
    MessageRecorder messages;
    CMainDlg dlg;
    QVERIFY(ShowActive(dlg));
    dlg.OnDropFiles({Dir() + "/a.f"});
    auto* edit =
        Child<QAbstractSpinBox>(dlg, field.toLatin1().constData())->findChild<QLineEdit*>();
    TypeInto(edit, typed);
    QTest::mouseClick(Child<QPushButton>(dlg, "m_btnRenumber"), Qt::LeftButton);
    QVERIFY(fake.files.isEmpty());
    QCOMPARE(messages.Texts(), QStringList{"Invalid Start No. or Increment No.!"});
    QCOMPARE(messages.shown[0].caption, QStringLiteral("Error Information"));
    QCOMPARE(messages.shown[0].icon, QMessageBox::Critical);
    // The field still shows what was typed.
    QCOMPARE(edit->text(), typed);

    // Typed right again, the run goes ahead with the new number.
    TypeInto(edit, "7");
    QTest::mouseClick(Child<QPushButton>(dlg, "m_btnRenumber"), Qt::LeftButton);
    QCOMPARE(fake.files, QStringList{Dir() + "/a.f"});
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
