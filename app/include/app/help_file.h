// Where the help file is looked for, and how a help request is answered.
#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace vornel::app {

inline constexpr char kHelpFileName[] = "Vornel.chm";
inline constexpr char kHelpTopicSuffix[] = "::/Function.htm";

// The program's folder, the current directory, the installed data folder
// (beside the program's and where it was configured) and the folders of PATH,
// in this order.
QStringList HelpSearchFolders();

// Full path of the first folder's file of that name; empty when none has it.
QString FindFileInFolders(const QStringList& folders, const QString& name);

// Shows the topic ("<file>::/<topic>") in the platform's help viewer.
void DisplayHelpTopic(QWidget* owner, const QString& help_topic);

} // namespace vornel::app
