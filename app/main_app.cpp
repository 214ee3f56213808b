/*
 * Takes the program from its arguments to the open dialog. ReadStartArguments turns the arguments
 * into one action with files and a label limit; help, version and usage errors end in
 * AnswerWithoutDialog, while a normal start goes on in InitInstance. There the files are first
 * offered to a copy already running, and only when none answers does this process enter the start
 * folder and open the dialog.
 */
#include "app/main_app.h"

#include "app/main_dlg.h"
#include "app/message_box.h"
#include "app/single_instance.h"
#include "batch/leading_number.h"
#include "platform/version.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QStandardPaths>
#include <QTimer>
#include <cstdio>
#include <optional>

namespace vornel::app {

std::optional<int> LabelLimitArgument(const QString& argument) {
    if (argument.size() < 2 || argument.front() != '/')
        return std::nullopt;
    for (qsizetype i = 1; i < argument.size(); ++i) {
        if (argument.at(i) < '0' || argument.at(i) > '9')
            return std::nullopt;
    }
    constexpr int kForZero = 50;
    const int value = LeadingNumber(argument.mid(1).toStdString());
    return value > 0 ? value : kForZero;
}

// Walks the arguments once, left to right; a later /N replaces an earlier one. After the first
// error no more files or limits are taken, but the walk goes on looking for --help and --version.
// A -- still counts then, so in -x -- --help the last word is no option and the error stands.
StartArguments ReadStartArguments(const QStringList& arguments) {
    StartArguments start;
    const auto answer = [](StartArguments::Action action) {
        StartArguments only;
        only.action = action;
        return only;
    };
    bool files_only = false;
    for (const QString& argument : arguments) {
        if (!files_only && (argument == "-h" || argument == "--help"))
            return answer(StartArguments::Action::help);
        if (!files_only && argument == "--version")
            return answer(StartArguments::Action::version);
        if (!files_only && argument == "--") {
            files_only = true;
            continue;
        }
        if (start.action == StartArguments::Action::usage_error)
            continue; // --help and --version later on still win
        if (argument.isEmpty()) {
            start.action = StartArguments::Action::usage_error;
            start.error = QStringLiteral("an empty argument is not a file name");
        } else if (files_only || (!LabelLimitArgument(argument) && !argument.startsWith('-'))) {
            // A name that begins with a dash or looks like /12 gets here only after --. With
            // /home/u as the current folder, src/../a.f becomes /home/u/a.f.
            start.files << QDir::toNativeSeparators(
                QDir::cleanPath(QDir::current().absoluteFilePath(argument)));
        } else if (const std::optional<int> limit = LabelLimitArgument(argument)) {
            start.max_labels = *limit;
        } else {
            start.action = StartArguments::Action::usage_error;
            start.error = QStringLiteral("unknown option %1 (see talvix --help)").arg(argument);
        }
    }
    return start;
}

// The 50 given for /0 repeats kForZero of LabelLimitArgument and must change with it.
QString StartHelpText() {
    return QStringLiteral(
        "Usage: talvix [/N] [FILE...]\n"
        "The desktop dialog of Vornel: renumbers the statement labels of Fortran source\n"
        "files, or splits them into one file per program unit.\n"
        "\n"
        "  FILE...      put these files into the source list\n"
        "  /N           allow at most N statement labels per file in the renumbering\n"
        "               runs (default 1000; /0 gives 50)\n"
        "  -h, --help   print this help and exit\n"
        "  --version    print the version and exit\n"
        "  --           every later argument is a file\n"
        "Qt's own options (-platform, -style and others) are taken as well.\n"
        "See talvix(1).\n");
}

QString VersionText() {
    return QStringLiteral("Vornel Version ") +
           QString::fromUtf8(kVornelVersion.data(), static_cast<qsizetype>(kVornelVersion.size()));
}

// Returns the exit code of the process: 0 after help or version on standard output, 2 after a
// usage error on standard error. The action run prints nothing and gives 0.
int AnswerWithoutDialog(const StartArguments& start) {
    const auto write = [](std::FILE* stream, const QString& text) {
        const QByteArray bytes = text.toLocal8Bit();
        std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stream);
        std::fflush(stream);
    };
    switch (start.action) {
    case StartArguments::Action::help:
        write(stdout, StartHelpText());
        return 0;
    case StartArguments::Action::version:
        write(stdout, VersionText() + '\n');
        return 0;
    case StartArguments::Action::usage_error:
        write(stderr, QStringLiteral("talvix: ") + start.error + '\n');
        return 2;
    case StartArguments::Action::run:
        break;
    }
    return 0;
}

void SetDesktopIdentity() {
    QCoreApplication::setApplicationName(QStringLiteral("talvix"));
    QGuiApplication::setDesktopFileName(QStringLiteral("org.zantrel.Talvix"));
}

bool EnterWorkingFolder(const QString& folder) {
    // The empty name is refused first because QDir takes it for the current folder, which would
    // pass as found and keep the caller from its fallback.
    return !folder.isEmpty() && QDir(folder).exists() && QDir::setCurrent(folder);
}

// The documents folder is the working folder.  On Windows its absence is
// reported; elsewhere it is the XDG one, which many accounts do not have, and
// the home folder takes its place without a word.
void EnterStartFolder() {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (EnterWorkingFolder(documents))
        return;
#ifdef _WIN32
    ShowMessageBox(nullptr, QStringLiteral("My Documents Folder is not found."), std::nullopt,
                   MessageButtons::Ok, MessageIcon::Warning);
#else
    // The result is not looked at: if the home folder cannot be entered either, the program stays
    // in the folder it was started from.
    EnterWorkingFolder(QDir::homePath());
#endif
}

int CMainApp::InitInstance(const QStringList& arguments) {
    // The files are made absolute here, before the working folder changes.
    const StartArguments start = ReadStartArguments(arguments.mid(1));
    // main reads the same arguments before Qt starts but lets a usage error pass, since an option
    // of Qt's own, such as -platform, is unknown to ReadStartArguments. QApplication has taken
    // those out by now, so an error that is left is reported.
    if (start.action != StartArguments::Action::run)
        return AnswerWithoutDialog(start);

    // A second copy hands its files to the first one.
    SingleInstance instance(instance_name_.isEmpty() ? InstanceName() : instance_name_);
    if (!instance.BecomePrimary(start.files))
        return 0;

    EnterStartFolder();

    CMainDlg dialog;
    dialog.SetMaxLabels(start.max_labels);
    QObject::connect(&instance, &SingleInstance::activationRequested, &dialog,
                     [&dialog](const QStringList& files) {
                         dialog.setWindowState((dialog.windowState() & ~Qt::WindowMinimized) |
                                               Qt::WindowActive);
                         dialog.showNormal();
                         dialog.raise();
                         dialog.activateWindow();
                         // A later copy started without files only brings the window up. During a
                         // run or a preview OnDropFiles takes nothing.
                         if (!files.isEmpty())
                             dialog.OnDropFiles(files);
                     });
    // The files of the command line come into the list as a drop does, once
    // the dialog is on the screen (a message about them needs its window).
    if (!start.files.isEmpty())
        QTimer::singleShot(0, &dialog, [&dialog, &start] { dialog.OnDropFiles(start.files); });
    if (shown_hook_)
        QTimer::singleShot(0, &dialog, [this, &dialog] { shown_hook_(dialog); });
    dialog.exec();
    return 0;
}

} // namespace vornel::app
