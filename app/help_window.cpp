#include "app/help_window.h"

#include <QDesktopServices>
#include <QVBoxLayout>

namespace vornel::app {
namespace {

constexpr char kScheme[] = "chm";

QUrl TopicUrl(const QString& topic) {
    QUrl url;
    url.setScheme(kScheme);
    url.setPath(topic.startsWith('/') ? topic : '/' + topic);
    return url;
}

} // namespace

ChmBrowser::ChmBrowser(std::shared_ptr<const ChmArchive> archive, QWidget* parent)
    : QTextBrowser(parent), archive_(std::move(archive)) {
    setOpenLinks(true);
    setOpenExternalLinks(true);
}

QVariant ChmBrowser::loadResource(int type, const QUrl& name) {
    const QUrl url = name.isRelative() ? source().resolved(name) : name;
    if (url.scheme() != kScheme || !archive_)
        return QTextBrowser::loadResource(type, name);
    const std::optional<QByteArray> data = archive_->Object(url.path());
    if (!data)
        return {};
    if (type == QTextDocument::HtmlResource || type == QTextDocument::StyleSheetResource)
        return QString::fromUtf8(*data);
    return *data;
}

HelpWindow::HelpWindow(QWidget* owner) : QWidget(owner, Qt::Window) {
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("helpWindow"));
    resize(640, 520);
    new QVBoxLayout(this);
    layout()->setContentsMargins(0, 0, 0, 0);
}

bool HelpWindow::ShowTopic(const QString& chm_path, const QString& topic) {
    if (browser_ == nullptr || chm_path != path_) {
        auto archive = std::make_shared<const ChmArchive>(chm_path);
        if (!archive->IsOpen())
            return false;
        delete browser_;
        browser_ = new ChmBrowser(archive, this);
        layout()->addWidget(browser_);
        path_ = chm_path;
        connect(browser_, &QTextBrowser::sourceChanged, this,
                [this] { setWindowTitle(browser_->documentTitle()); });
    }
    const QUrl url = TopicUrl(topic);
    if (browser_->loadResource(QTextDocument::HtmlResource, url).isNull())
        return false;
    browser_->setSource(url, QTextDocument::HtmlResource);
    setWindowTitle(browser_->documentTitle());
    return true;
}

} // namespace vornel::app
