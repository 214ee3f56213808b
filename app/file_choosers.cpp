/*
 * Runs modal Qt file dialogs and turns the selection into cleaned paths with native separators.
 * Cancelling gives an empty result in both choosers.
 */
#include "app/file_choosers.h"

#include <QDir>
#include <QFileDialog>

namespace vornel::app {

QStringList SourceFileFilters() {
    // Patterns are listed in both cases because name matching can be case sensitive.
    return {QStringLiteral("Fortran File (*.f, *.for, *.f90, *.f95) "
                           "(*.f *.for *.f90 *.f95 *.F *.FOR *.F90 *.F95)"),
            QStringLiteral("All Files (*.*) (*)")};
}

QStringList ChooseSourceFiles(QWidget* owner) {
    QFileDialog dialog(owner, QString::fromLatin1(kSourceFilesTitle), QDir::currentPath());
    dialog.setObjectName(QStringLiteral("sourceFilesDialog"));
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // Hides the pattern in the last parentheses, which leaves the shorter list of extensions in
    // the label readable.
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setNameFilters(SourceFileFilters());
    dialog.selectNameFilter(SourceFileFilters().first());
    if (dialog.exec() != QDialog::Accepted)
        return {};
    QStringList paths;
    // Cleaning comes before the separator change, because cleanPath() works with forward slashes.
    // On Windows "C:/a/../b.f" becomes "C:\b.f".
    for (const QString& file : dialog.selectedFiles())
        paths << QDir::toNativeSeparators(QDir::cleanPath(file));
    return paths;
}

QString ChooseDestinationFolder(QWidget* owner, const QString& start_folder) {
    QFileDialog dialog(owner, QString::fromLatin1(kDestinationTitle), start_folder);
    dialog.setObjectName(QStringLiteral("destinationDialog"));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    // The emptiness test protects the call to first() below.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return QDir::toNativeSeparators(QDir::cleanPath(dialog.selectedFiles().first()));
}

} // namespace vornel::app
