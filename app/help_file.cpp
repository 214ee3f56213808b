/*
 * Gathers candidate folders in order of preference and returns the first one's file of the wanted
 * name. A folder listed earlier therefore hides a same-named file in a later one.
 */
#include "app/help_file.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace vornel::app {

QStringList HelpSearchFolders() {
    QStringList folders;
    folders << QCoreApplication::applicationDirPath() << QDir::currentPath();
    // The data folder of an installation, wherever its prefix was moved to.
    folders << QDir::cleanPath(QCoreApplication::applicationDirPath() +
                               QStringLiteral("/../share/vornel"));
#ifdef VORNEL_DATA_DIR
    folders << QStringLiteral(VORNEL_DATA_DIR);
#endif
    const QString path = qEnvironmentVariable("PATH");
    // Empty parts are dropped because QDir takes an empty path as the current directory.
    folders << path.split(QDir::listSeparator(), Qt::SkipEmptyParts);
    return folders;
}

QString FindFileInFolders(const QStringList& folders, const QString& name) {
    for (const QString& folder : folders) {
        const QFileInfo candidate(QDir(folder), name);
        // A directory of the same name does not count as a match.
        if (candidate.isFile())
            return QDir::toNativeSeparators(candidate.absoluteFilePath());
    }
    return {};
}

} // namespace vornel::app
