// A help window that shows the pages of a .chm file, following its links
// and loading its images from the archive.
#pragma once

#include "app/chm_archive.h"

#include <QTextBrowser>
#include <QWidget>
#include <memory>

namespace vornel::app {

class ChmBrowser : public QTextBrowser {
    Q_OBJECT
public:
    ChmBrowser(std::shared_ptr<const ChmArchive> archive, QWidget* parent = nullptr);
    QVariant loadResource(int type, const QUrl& name) override;

private:
    std::shared_ptr<const ChmArchive> archive_;
};

class HelpWindow : public QWidget {
    Q_OBJECT
public:
    explicit HelpWindow(QWidget* owner);

    // Opens the archive (when it is not the one shown) and shows the topic;
    // false when the file cannot be read or has no such topic.
    bool ShowTopic(const QString& chm_path, const QString& topic);
    ChmBrowser* Browser() const { return browser_; }
    QString ArchivePath() const { return path_; }

private:
    QString path_;
    ChmBrowser* browser_ = nullptr;
};

} // namespace vornel::app
