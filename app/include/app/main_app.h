// The application object of the dialog front end: single instance, settings
// location, working folder, then the main dialog until it closes.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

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

// What the program's arguments ask for: talvix [/N] [FILE...], or --help or
// --version alone.
struct StartArguments {
    enum class Action { run, help, version, usage_error };
    Action action = Action::run;
    int max_labels = 1000; // the label limit of the renumbering runs
    QStringList files;     // absolute paths, in the order given
    QString error;         // what is wrong, for a usage error
};

// Reads the arguments after the program's name (QApplication has taken its
// own options out).  "-h"/"--help" and "--version" win over everything else.
// An argument of the form "/N", a slash and decimal digits only, sets the
// label limit: N, or 50 when N is 0; the last such argument counts.  Every
// other argument is a file, made absolute against the current directory;
// after "--" every argument is a file.  An empty argument or another one
// that begins with "-" is a usage error.
StartArguments ReadStartArguments(const QStringList& arguments);

// The label limit of a "/N" argument (see ReadStartArguments); nothing for
// any other argument.
std::optional<int> LabelLimitArgument(const QString& argument);

// The texts of --help and --version.
QString StartHelpText();
QString VersionText();

// Answers help, version and usage errors on the standard streams without a
// window; returns the exit status (0, or 2 for a usage error).
int AnswerWithoutDialog(const StartArguments& start);

// The desktop's view of the program: the application name that X11 gives as
// the window class (StartupWMClass of the desktop entry) and the desktop
// entry's name (Wayland's application id).
void SetDesktopIdentity();

// Makes the folder the current directory; false when it is empty or missing.
bool EnterWorkingFolder(const QString& folder);

// Makes the user's documents folder the current directory, or on Linux and
// other XDG desktops the home folder when there is no documents folder.
void EnterStartFolder();

} // namespace vornel::app
