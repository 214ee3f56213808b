// The application object of the dialog front end: single instance, settings
// location, working folder, then the main dialog until it closes.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <string_view>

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

// The label limit of the renumbering runs from the program's first argument:
// 1000 without one; otherwise the argument less its first character read as a
// decimal number, 50 when that gives 0 or less ("/2000" gives 2000; "/0",
// "/abc", "/" and "2000" give 50).
int MaxLabelsFromArgument(std::optional<std::string_view> argument);

// Makes the folder the current directory; false when it is empty or missing.
bool EnterWorkingFolder(const QString& folder);

// Makes the user's documents folder the current directory, or on Linux and
// other XDG desktops the home folder when there is no documents folder.
void EnterStartFolder();

} // namespace vornel::app
