// Starts the tool as talvix does, grabs the main dialog once it is on the
// screen and saves it, and with a second name also the help window opened
// at its first page with the contents tree:
//   talvix_screenshot <dialog.png> [<help.png>]
// Prints the time from the start of main to the shown window, and the
// moment it was shown.
#include "app/help_window.h"
#include "app/main_app.h"
#include "app/main_dlg.h"
#include "app/message_box.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

int main(int argc, char** argv) {
    QElapsedTimer since_start;
    since_start.start();
    // The window opens as on a first start, and the user's settings stay
    // untouched: a home of its own, settings in its test location.
    QTemporaryDir home(QDir::tempPath() + "/talvix_screenshot_XXXXXX");
    if (home.isValid())
        qputenv("HOME", QFile::encodeName(home.path()));
    QStandardPaths::setTestModeEnabled(true);
    QApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() < 2) {
        std::fprintf(stderr, "usage: talvix_screenshot <dialog.png> [<help.png>]\n");
        return 2;
    }
    const QString output = arguments.at(1);
    const QString help_output = arguments.size() > 2 ? arguments.at(2) : QString();
    bool saved = false;
    bool help_saved = help_output.isEmpty();
    // A message at start-up (no documents folder) must not wait for a person.
    vornel::app::SetMessageBoxHook([](QMessageBox& box) {
        std::fprintf(stderr, "message: %s\n", qPrintable(box.text()));
        return vornel::MessageAnswer::Ok;
    });
    vornel::app::CMainApp app;
    app.SetInstanceName(
        QStringLiteral("TalvixScreenshot-%1").arg(QCoreApplication::applicationPid()));
    app.SetShownHook([&](vornel::app::CMainDlg& dialog) {
        std::printf(
            "start-up to shown window: %lld ms after main, shown at %lld ms since the epoch\n",
            static_cast<long long>(since_start.elapsed()),
            static_cast<long long>(QDateTime::currentMSecsSinceEpoch()));
        // Let the layout settle before the picture is taken.
        QTimer::singleShot(200, &dialog, [&] {
            saved = dialog.grab().save(output, "PNG");
            if (help_output.isEmpty()) {
                dialog.reject();
                return;
            }
            dialog.WinHelp();
            auto* help = dialog.findChild<vornel::app::HelpWindow*>();
            if (help == nullptr) {
                std::fprintf(stderr, "talvix_screenshot: the help file was not found\n");
                dialog.reject();
                return;
            }
            QTimer::singleShot(300, &dialog, [&, help] {
                help_saved = help->grab().save(help_output, "PNG");
                help->close();
                dialog.reject();
            });
        });
    });
    app.InitInstance({arguments.at(0)});
    if (!saved || !help_saved) {
        std::fprintf(stderr, "talvix_screenshot: cannot write %s\n",
                     qPrintable(saved ? help_output : output));
        return 1;
    }
    return 0;
}
