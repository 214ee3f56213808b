/*
 * Fills a fixed-size dialog with the version text, the application icon and a caption that the
 * installed fonts can draw; setupUi comes first because the labels filled here do not exist before
 * it.
 */
#include "app/version_dlg.h"

#include "app/app_icon.h"
#include "app/font_check.h"
#include "platform/version.h"
#include "ui_version_dlg.h"

#include <QApplication>

namespace vornel::app {

CVersionDlg::CVersionDlg(QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::CVersionDlg>()) {
    ui_->setupUi(this);
    // The caption in English where no installed font draws the Japanese one.
    if (!InstalledFontsDraw(windowTitle(), QApplication::font()))
        setWindowTitle(QStringLiteral("Vornel Version Information"));
    const QIcon icon = AppIcon();
    setWindowIcon(icon);
    ui_->iconLabel->setPixmap(icon.pixmap(32, 32));
    ui_->versionLabel->setText(
        QStringLiteral("Vornel Version ") +
        QString::fromUtf8(kVornelVersion.data(), static_cast<qsizetype>(kVornelVersion.size())));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // Taken last, so that the hint can account for the icon and text set above.
    setFixedSize(sizeHint());
}

CVersionDlg::~CVersionDlg() = default;

} // namespace vornel::app
