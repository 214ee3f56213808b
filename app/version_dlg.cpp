#include "app/version_dlg.h"

#include "app/app_icon.h"
#include "platform/version.h"
#include "ui_version_dlg.h"

namespace vornel::app {

CVersionDlg::CVersionDlg(QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::CVersionDlg>()) {
    ui_->setupUi(this);
    const QIcon icon = AppIcon();
    setWindowIcon(icon);
    ui_->iconLabel->setPixmap(icon.pixmap(32, 32));
    ui_->versionLabel->setText(
        QStringLiteral("Vornel Version ") +
        QString::fromUtf8(kVornelVersion.data(), static_cast<qsizetype>(kVornelVersion.size())));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setFixedSize(sizeHint());
}

CVersionDlg::~CVersionDlg() = default;

} // namespace vornel::app
