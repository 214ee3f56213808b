// talvix: the desktop dialog of Vornel.
#include "app/main_app.h"

#include <QApplication>

int main(int argc, char** argv) {
    // --help and --version are answered before Qt starts, so that they need
    // no display.
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const vornel::app::StartArguments start = vornel::app::ReadStartArguments(arguments);
    if (start.action == vornel::app::StartArguments::Action::help ||
        start.action == vornel::app::StartArguments::Action::version)
        return vornel::app::AnswerWithoutDialog(start);

    QApplication application(argc, argv);
    vornel::app::SetDesktopIdentity();
    vornel::app::CMainApp app;
    return app.InitInstance(QCoreApplication::arguments());
}
