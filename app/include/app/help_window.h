// A help window for a .chm file: the contents tree from the archive's table
// of contents beside the page, Back and Forward (Alt+Left, Alt+Right), a
// field to find a word in the page, links inside the archive followed in the
// window and links to the outside handed to the desktop.
#pragma once

#include "app/chm_archive.h"

#include <QTextBrowser>
#include <QWidget>
#include <memory>

class QAction;
class QLabel;
class QLineEdit;
class QSplitter;
class QTreeWidget;
class QTreeWidgetItem;

namespace vornel::app {

class ChmBrowser : public QTextBrowser {
    Q_OBJECT
public:
    ChmBrowser(std::shared_ptr<const ChmArchive> archive, QWidget* parent = nullptr);
    QVariant loadResource(int type, const QUrl& name) override;
    // True for a link to a page of the archive (relative or chm:).
    bool IsArchiveLink(const QUrl& url) const;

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
    QTreeWidget* Contents() const { return contents_; }
    QString ArchivePath() const { return path_; }

    // Selects the next place of the find field's text in the page, from the
    // top again after the last; false when the page does not hold it.
    bool FindNext();

private:
    void FollowLink(const QUrl& link);
    void FillContents(const ChmArchive& archive);
    void SelectContentsEntry(const QUrl& shown);
    void UpdateTitleAndButtons();

    QString path_;
    ChmBrowser* browser_ = nullptr;
    QSplitter* splitter_ = nullptr;
    QTreeWidget* contents_ = nullptr;
    QAction* back_ = nullptr;
    QAction* forward_ = nullptr;
    QLineEdit* find_ = nullptr;
    QLabel* find_result_ = nullptr;
};

} // namespace vornel::app
