#include "app/main_app.h"

#include "app/main_dlg.h"
#include "app/message_box.h"
#include "app/single_instance.h"
#include "batch/leading_number.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTimer>
#include <optional>
#include <string>

namespace vornel::app {

int MaxLabelsFromArgument(std::optional<std::string_view> argument) {
    constexpr int kWithoutArgument = 1000;
    constexpr int kForUnreadableArgument = 50;
    if (!argument)
        return kWithoutArgument;
    std::string_view rest = *argument;
    if (!rest.empty())
        rest.remove_prefix(1);
    const int value = LeadingNumber(rest);
    return value > 0 ? value : kForUnreadableArgument;
}

bool EnterWorkingFolder(const QString& folder) {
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
    EnterWorkingFolder(QDir::homePath());
#endif
}

int CMainApp::InitInstance(const QStringList& arguments) {
    SingleInstance instance(instance_name_.isEmpty() ? InstanceName() : instance_name_);
    if (!instance.BecomePrimary())
        return 0;

    // Only the renumbering runs use the argument.
    std::optional<std::string> first_argument;
    if (arguments.size() > 1)
        first_argument = QFile::encodeName(arguments.at(1)).toStdString();

    EnterStartFolder();

    CMainDlg dialog;
    dialog.SetMaxLabels(MaxLabelsFromArgument(first_argument));
    QObject::connect(&instance, &SingleInstance::activationRequested, &dialog, [&dialog] {
        dialog.setWindowState((dialog.windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
        dialog.showNormal();
        dialog.raise();
        dialog.activateWindow();
    });
    if (shown_hook_)
        QTimer::singleShot(0, &dialog, [this, &dialog] { shown_hook_(dialog); });
    dialog.exec();
    return 0;
}

} // namespace vornel::app
