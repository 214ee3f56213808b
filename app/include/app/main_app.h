// The application object of the dialog front end: single instance, settings
// location, working folder, then the main dialog until it closes.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace vornel::app {

class CMainDlg;

class CMainApp {
public:
    // Called once the main dialog is on the screen (used by the screenshot tool).
    using ShownHook = std::function<void(CMainDlg&)>;

    void SetShownHook(ShownHook hook) { shown_hook_ = std::move(hook); }
    void SetInstanceName(QString name) { instance_name_ = std::move(name); }

    // Runs the tool with the program's arguments (argv[0] first); returns the
    // process's exit status.
    int InitInstance(const QStringList& arguments);

private:
    ShownHook shown_hook_;
    QString instance_name_;
};

// Makes the folder the current directory; false when it is empty or missing.
bool EnterWorkingFolder(const QString& folder);

// Makes the user's documents folder the current directory, or on Linux and
// other XDG desktops the home folder when there is no documents folder.
void EnterStartFolder();

} // namespace vornel::app
