// talvix: the desktop dialog of Vornel.
#include "app/main_app.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    vornel::app::CMainApp app;
    return app.InitInstance(QCoreApplication::arguments());
}
