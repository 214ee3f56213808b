// Helpers of the dialog tests: message boxes recorded and answered, children
// found by name, files written and read, drops and modal dialogs driven as the
// platform drives them, and fake engines that record the files they are given.
#pragma once

#include "app/main_dlg.h"
#include "app/message_box.h"
#include "batch/batch_engines.h"
#include "batch/front_end.h"
#include "batch/run_state.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QDropEvent>
#include <QFile>
#include <QListWidget>
#include <QMap>
#include <QMessageBox>
#include <QMimeData>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocumentFragment>
#include <QTimer>
#include <QUrl>
#include <deque>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

namespace app_test {

using namespace vornel;
using namespace vornel::app;

struct ShownMessage {
    QString text;
    QString caption;
    QMessageBox::Icon icon;
    QMessageBox::StandardButtons buttons;
    QString detail; // the line below the text, as plain text
};

// Records every message box and answers it from a queue (OK, or Yes, by default).
class MessageRecorder {
public:
    MessageRecorder() {
        SetMessageBoxHook([this](QMessageBox& box) {
            shown.push_back({box.text(), box.windowTitle(), box.icon(), box.standardButtons(),
                             QTextDocumentFragment::fromHtml(box.informativeText()).toPlainText()});
            if (on_message)
                on_message(box);
            if (!answers.empty()) {
                const MessageAnswer answer = answers.front();
                answers.pop_front();
                return answer;
            }
            return (box.standardButtons() & QMessageBox::Yes) ? MessageAnswer::Yes
                                                              : MessageAnswer::Ok;
        });
    }
    ~MessageRecorder() { SetMessageBoxHook(nullptr); }
    QStringList Texts() const {
        QStringList texts;
        for (const ShownMessage& message : shown)
            texts << message.text;
        return texts;
    }

    std::vector<ShownMessage> shown;
    std::deque<MessageAnswer> answers;
    std::function<void(QMessageBox&)> on_message;
};

template <typename T> inline T* Child(QWidget& parent, const char* name) {
    T* child = parent.findChild<T*>(QString::fromLatin1(name));
    if (child == nullptr)
        qFatal("no child %s", name);
    return child;
}

inline QStringList ListTexts(QListWidget* list) {
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->text();
    return texts;
}

inline QString NativePath(const QString& path) {
    return QDir::toNativeSeparators(path);
}

inline void WriteFile(const QString& path, const QByteArray& text) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
}

inline QByteArray ReadFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every file below a folder with its content.
inline QMap<QString, QByteArray> Snapshot(const QString& folder) {
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files[path] = ReadFile(path);
    }
    return files;
}

// Clicks into a field and replaces its text by typing (an empty text clears it).
inline void TypeInto(QWidget* field, const QString& text) {
    QTest::mouseClick(field, Qt::LeftButton);
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    if (text.isEmpty())
        QTest::keyClick(field, Qt::Key_Backspace);
    else
        QTest::keyClicks(field, text);
}

// Output of the program built from a Fortran source; empty when it fails to build.
inline QByteArray CompileAndRun(const QString& compiler, const QString& source) {
    const QString program = source + ".exe";
    QProcess build;
    build.start(compiler, {"-o", program, source});
    if (!build.waitForFinished(60000) || build.exitCode() != 0)
        return {};
    QProcess run;
    run.start(program, {});
    if (!run.waitForFinished(10000))
        return {};
    return run.readAllStandardOutput();
}

// Drops local files onto the list the way the platform's drag and drop does.
inline bool DropOnList(QListWidget* list, const QStringList& paths) {
    QMimeData data;
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls << QUrl::fromLocalFile(path);
    data.setUrls(urls);
    QWidget* target = list->viewport();
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    return drop.isAccepted();
}

// The polls of OnNextModal belong to the test that started them: each test's
// end moves this on, and a poll of an earlier test stops instead of acting
// on a later test's dialog (with references into a finished test).
inline int modal_poll_generation = 0;

template <typename T> struct ModalPoll {
    std::function<void(T*)> act;
    int generation;
};

template <typename T> inline void PollForModal(const std::shared_ptr<ModalPoll<T>>& poll) {
    if (poll->generation != modal_poll_generation)
        return;
    if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget())) {
        poll->act(dialog);
        return;
    }
    QTimer::singleShot(10, [poll] { PollForModal(poll); });
}

// Runs `act` on the next modal dialog of type T once it is shown, within
// the test that asks for it.  Each tick's timer holds the poll, which holds
// nothing of its own: it is gone once it acted or its test ended.
template <typename T> inline void OnNextModal(std::function<void(T*)> act) {
    auto poll = std::make_shared<ModalPoll<T>>(ModalPoll<T>{std::move(act), modal_poll_generation});
    QTimer::singleShot(0, [poll] { PollForModal(poll); });
}

// Fake engines: count the files they were given and may act during a file.
struct FakeEngineState {
    QStringList files;
    std::function<void()> during_file;
    int max_labels_seen = 0;
    int start_seen = 0;
    int increment_seen = 0;
};
inline FakeEngineState fake;

inline int FakeRenumber(renumber::RenumberEngine& engine, const renumber::RenumberJob& job,
                        renumber::ColumnReport&) {
    const std::string_view path = job.source_path;
    fake.files << QString::fromUtf8(path.data(), static_cast<qsizetype>(path.size()));
    fake.start_seen = engine.settings().start;
    fake.increment_seen = engine.settings().increment;
    fake.max_labels_seen = engine.settings().max_labels;
    if (fake.during_file)
        fake.during_file();
    return 0;
}

inline int FakeSplit(split::SplitEngine&, std::string_view path, std::string_view, SourceForm) {
    fake.files << QString::fromUtf8(path.data(), static_cast<qsizetype>(path.size()));
    if (fake.during_file)
        fake.during_file();
    return 0;
}

inline const BatchEngines kFakeEngines{&FakeRenumber, &FakeSplit};

// A fixed-form program with labels 10, 20 and 30 and references to them.
// What every dialog test starts from and leaves behind: a fresh folder of
// its own, the current directory, the run flags, the fake engines and the
// message hook.
class DialogTestState {
public:
    // False when no temporary folder could be made.
    bool Begin(const char* name_pattern) {
        temp_ = std::make_unique<QTemporaryDir>(QDir::tempPath() + "/" + name_pattern);
        saved_cwd_ = QDir::currentPath();
        run_active = false;
        interrupt_requested = false;
        fake = FakeEngineState{};
        // Every test's window opens as on a first start.
        QSettings(QString::fromLatin1(kSettingsOrganization),
                  QString::fromLatin1(kSettingsApplication))
            .remove(QString::fromLatin1(kGeometryKey));
        return temp_->isValid();
    }
    void End() {
        ++modal_poll_generation;
        SetMessageBoxHook(nullptr);
        QDir::setCurrent(saved_cwd_);
        temp_.reset();
    }
    QString Dir() const { return temp_->path(); }

private:
    std::unique_ptr<QTemporaryDir> temp_;
    QString saved_cwd_;
};

inline const QByteArray kFixedProgram = "      PROGRAM MAIN\n"
                                        "      I = 0\n"
                                        "   10 I = I + 1\n"
                                        "      IF (I .LT. 3) GO TO 10\n"
                                        "      WRITE (*, 20) I\n"
                                        "   20 FORMAT (I5)\n"
                                        "      GO TO 30\n"
                                        "   30 CONTINUE\n"
                                        "      CALL SUB\n"
                                        "      END\n"
                                        "      SUBROUTINE SUB\n"
                                        "      RETURN\n"
                                        "      END\n";

} // namespace app_test
