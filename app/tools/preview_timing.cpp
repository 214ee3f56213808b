// Times the dialog's Preview of the files named, as a user starts it: from
// the click on "Preview..." to the window showing every line of the diff,
// painted.  Prints the seconds to the first lines and to the whole diff, and
// the lines shown, as one tab-separated row:
//   talvix_preview_timing [--start N] [--jobs N] <file>...
// The settings of a temporary home are used, so that the user's stay as they
// are.
#include "app/jobs_setting.h"
#include "app/main_dlg.h"
#include "app/message_box.h"
#include "app/preview_lines.h"
#include "app/preview_window.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdio>

using namespace vornel::app;

int main(int argc, char** argv) {
    QTemporaryDir home(QDir::tempPath() + "/talvix_timing_home_XXXXXX");
    if (home.isValid())
        qputenv("HOME", QFile::encodeName(home.path()));
    QStandardPaths::setTestModeEnabled(true);
    QApplication application(argc, argv);
    QStringList files;
    QString start = QStringLiteral("100");
    int jobs = 0;
    const QStringList arguments = QCoreApplication::arguments();
    for (int i = 1; i < arguments.size(); ++i) {
        if (arguments[i] == QLatin1String("--start") && i + 1 < arguments.size())
            start = arguments[++i];
        else if (arguments[i] == QLatin1String("--jobs") && i + 1 < arguments.size())
            jobs = arguments[++i].toInt();
        else
            files << QFileInfo(arguments[i]).absoluteFilePath();
    }
    if (files.isEmpty()) {
        std::fprintf(stderr, "usage: talvix_preview_timing [--start N] [--jobs N] <file>...\n");
        return 2;
    }
    SetMessageBoxHook([](QMessageBox& box) {
        std::fprintf(stderr, "message: %s\n", qPrintable(box.text()));
        return vornel::MessageAnswer::Ok;
    });
    SetChosenJobs(jobs);
    CMainDlg dialog;
    dialog.show();
    dialog.OnDropFiles(files);
    auto* start_field = dialog.findChild<QAbstractSpinBox*>(QStringLiteral("m_spinStart"));
    start_field->findChild<QLineEdit*>()->setText(start);
    QApplication::processEvents();

    QElapsedTimer timer;
    double first_lines = -1;
    timer.start();
    dialog.findChild<QPushButton*>(QStringLiteral("m_btnPreview"))->click();
    auto* window = dialog.findChild<PreviewWindow*>();
    if (window == nullptr)
        return 1;
    QObject::connect(window->Lines(), &QAbstractItemModel::rowsInserted, [&] {
        if (first_lines < 0)
            first_lines = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    });
    while (window->Running())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QApplication::processEvents();
    window->repaint();
    const double whole = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    std::printf("%.3f\t%.3f\t%d\n", first_lines, whole, window->Lines()->rowCount());
    return 0;
}
