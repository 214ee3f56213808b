// The file selection dialog of the source list and the destination folder
// browser.
#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace vornel::app {

inline constexpr char kSourceFilesTitle[] = "Select Multi Files of Fortran Source Program :";
inline constexpr char kDestinationTitle[] = "Select Destination Folder :";

// Name filters in Qt's syntax; the part in the last parentheses is the pattern.
QStringList SourceFileFilters();

// Lets the user pick one or more existing files, starting in the current
// directory; empty when cancelled.  Full native paths in the order given.
QStringList ChooseSourceFiles(QWidget* owner);

// Lets the user pick a folder, opening at start_folder; empty when cancelled.
QString ChooseDestinationFolder(QWidget* owner, const QString& start_folder);

} // namespace vornel::app
