/*
 * Shows pages of a help archive in a text browser beside a contents tree. ShowTopic() opens the
 * archive, builds the browser and fills the tree; after that, page links and tree clicks both go
 * through FollowLink(). A change of page comes back through the browser's sourceChanged signal,
 * which updates the tree selection, title and buttons. browser_ is null until an archive has been
 * opened, so handlers that can run earlier test it. Pages are test-loaded before they are set, so
 * a missing one leaves the current page in place.
 */
#include "app/help_window.h"

#include "app/help_contents.h"

#include <QAction>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSplitter>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace vornel::app {
namespace {

// Marks URLs that point into the archive; relative links resolved against such a page keep the
// scheme.
constexpr char kScheme[] = "chm";
// Item data holding the page an entry opens, empty for an entry without one.
constexpr int kLocalRole = Qt::UserRole;

// Gives both spellings of a path the same form: "Renumber.htm" and "/Renumber.htm" become
// chm:/Renumber.htm.
QUrl TopicUrl(const QString& topic) {
    QUrl url;
    url.setScheme(kScheme);
    url.setPath(topic.startsWith('/') ? topic : '/' + topic);
    return url;
}

// Pages compared without their fragment ("#part").
QString PagePath(const QUrl& url) {
    // Lower case lets a link and a contents entry match even when they spell the page name
    // differently.
    return url.path().toLower();
}

// Recurses depth first, keeping the order of the topics. A null parent puts the entries at the top
// level; the tree owns every item created.
void AddTopics(const std::vector<HelpTopic>& topics, QTreeWidgetItem* parent, QTreeWidget* tree) {
    for (const HelpTopic& topic : topics) {
        auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree);
        item->setText(0, topic.name);
        item->setData(0, kLocalRole, topic.local);
        AddTopics(topic.children, item, tree);
    }
}

} // namespace

// Shares ownership of the archive, so it stays open as long as the browser may still load from it.
ChmBrowser::ChmBrowser(std::shared_ptr<const ChmArchive> archive, QWidget* parent)
    : QTextBrowser(parent), archive_(std::move(archive)) {
    // Links are followed by the help window: inside the archive here, outside
    // through the desktop.
    setOpenLinks(false);
    setOpenExternalLinks(false);
}

bool ChmBrowser::IsArchiveLink(const QUrl& url) const {
    return url.isRelative() || url.scheme() == QLatin1String(kScheme);
}

// Serves the page itself as well as the images and style sheets it names. A null result means the
// object is absent, which ShowTopic() and FollowLink() rely on to detect a missing page.
QVariant ChmBrowser::loadResource(int type, const QUrl& name) {
    // On chm:/html/A.htm, the name "img/b.gif" becomes chm:/html/img/b.gif.
    const QUrl url = name.isRelative() ? source().resolved(name) : name;
    if (url.scheme() != kScheme || !archive_)
        return QTextBrowser::loadResource(type, name);
    const std::optional<QByteArray> data = archive_->Object(url.path());
    if (!data)
        return {};
    // Text resources are decoded as UTF-8 here; others, such as images, go back as raw bytes.
    if (type == QTextDocument::HtmlResource || type == QTextDocument::StyleSheetResource)
        return QString::fromUtf8(*data);
    return *data;
}

HelpWindow::HelpWindow(QWidget* owner) : QWidget(owner, Qt::Window) {
    // Closing destroys the window, so a pointer to it must not be kept past that.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("helpWindow"));
    resize(820, 560);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    auto* bar = new QHBoxLayout;
    layout->addLayout(bar);

    back_ =
        new QAction(QIcon::fromTheme(QStringLiteral("go-previous")), QStringLiteral("Back"), this);
    back_->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Left));
    forward_ =
        new QAction(QIcon::fromTheme(QStringLiteral("go-next")), QStringLiteral("Forward"), this);
    forward_->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Right));
    auto* find = new QAction(QStringLiteral("Find"), this);
    find->setShortcut(QKeySequence::Find);
    // Adding the actions to the window makes their shortcuts work there; Find has no button and
    // depends on this.
    addAction(back_);
    addAction(forward_);
    addAction(find);

    for (QAction* action : {back_, forward_}) {
        auto* button = new QToolButton(this);
        button->setObjectName(action == back_ ? QStringLiteral("helpBack")
                                              : QStringLiteral("helpForward"));
        // The button follows its action's text, icon and enabled state, so later updates touch
        // only the action.
        button->setDefaultAction(action);
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        bar->addWidget(button);
    }
    find_ = new QLineEdit(this);
    find_->setObjectName(QStringLiteral("helpFind"));
    find_->setPlaceholderText(QStringLiteral("Find in page"));
    find_->setClearButtonEnabled(true);
    find_result_ = new QLabel(this);
    find_result_->setObjectName(QStringLiteral("helpFindResult"));
    bar->addStretch();
    bar->addWidget(find_result_);
    bar->addWidget(find_);

    splitter_ = new QSplitter(this);
    layout->addWidget(splitter_, 1);
    // The tree takes splitter index 0; ShowTopic() adds the browser at index 1.
    contents_ = new QTreeWidget(splitter_);
    contents_->setObjectName(QStringLiteral("helpContents"));
    contents_->setHeaderHidden(true);
    contents_->setRootIsDecorated(true);
    splitter_->addWidget(contents_);

    connect(back_, &QAction::triggered, this, [this] {
        if (browser_)
            browser_->backward();
    });
    connect(forward_, &QAction::triggered, this, [this] {
        if (browser_)
            browser_->forward();
    });
    connect(find, &QAction::triggered, this, [this] {
        find_->setFocus(Qt::ShortcutFocusReason);
        find_->selectAll();
    });
    connect(find_, &QLineEdit::returnPressed, this, &HelpWindow::FindNext);
    // textEdited fires for the user's typing only, and removes a "Not found" that belonged to the
    // previous word.
    connect(find_, &QLineEdit::textEdited, find_result_, &QLabel::clear);
    const auto open_entry = [this](QTreeWidgetItem* item) {
        const QString local = item->data(0, kLocalRole).toString();
        if (browser_ && !local.isEmpty())
            FollowLink(TopicUrl(local));
    };
    connect(contents_, &QTreeWidget::itemClicked, this, open_entry);
    // One gesture can emit both signals for an item; the second call then finds the page already
    // shown and FollowLink() returns early.
    connect(contents_, &QTreeWidget::itemActivated, this, open_entry);
    UpdateTitleAndButtons();
}

bool HelpWindow::ShowTopic(const QString& chm_path, const QString& topic) {
    // The same archive keeps its browser, and with it the Back and Forward history.
    if (browser_ == nullptr || chm_path != path_) {
        auto archive = std::make_shared<const ChmArchive>(chm_path);
        // Checked before the old browser is deleted, so a file that cannot be opened leaves the
        // current help untouched.
        if (!archive->IsOpen())
            return false;
        // Deleted at once rather than later, so the new browser takes index 1 in the splitter. Its
        // signal connections and history go with it.
        delete browser_;
        browser_ = new ChmBrowser(archive, splitter_);
        browser_->setObjectName(QStringLiteral("helpBrowser"));
        splitter_->addWidget(browser_);
        splitter_->setStretchFactor(1, 1);
        splitter_->setSizes({220, 600});
        path_ = chm_path;
        // The tree must be filled before setSource() below, whose sourceChanged signal looks for
        // the page's entry in it.
        FillContents(*archive);
        connect(browser_, &QTextBrowser::anchorClicked, this, &HelpWindow::FollowLink);
        connect(browser_, &QTextBrowser::sourceChanged, this, [this](const QUrl& shown) {
            // What the last search found or missed belongs to the page it searched.
            find_result_->clear();
            SelectContentsEntry(shown);
            UpdateTitleAndButtons();
        });
        connect(browser_, &QTextBrowser::historyChanged, this, &HelpWindow::UpdateTitleAndButtons);
    }
    const QUrl url = TopicUrl(topic);
    // When the topic is missing, a newly opened archive and its contents tree still remain in the
    // window.
    if (browser_->loadResource(QTextDocument::HtmlResource, url).isNull())
        return false;
    browser_->setSource(url, QTextDocument::HtmlResource);
    UpdateTitleAndButtons();
    return true;
}

// Needs a browser: the contents handler tests for one, and the other caller is the browser's own
// signal.
void HelpWindow::FollowLink(const QUrl& link) {
    if (!browser_->IsArchiveLink(link)) {
        QDesktopServices::openUrl(link);
        return;
    }
    // From chm:/a/B.htm, the link "../C.htm" becomes chm:/C.htm and "#part" becomes
    // chm:/a/B.htm#part.
    const QUrl target = link.isRelative() ? browser_->source().resolved(link) : link;
    if (target == browser_->source())
        return;
    // A link to a place in the page shown only scrolls.
    if (PagePath(target) == PagePath(browser_->source()) && target.hasFragment()) {
        // source() does not change, so following the same link again scrolls again and Back gains
        // no entry.
        browser_->scrollToAnchor(target.fragment());
        return;
    }
    if (browser_->loadResource(QTextDocument::HtmlResource, target).isNull())
        return;
    browser_->setSource(target, QTextDocument::HtmlResource);
}

// The search starts at the cursor and, on a miss, is repeated once from the top. With a single
// match in the page, a second Enter therefore selects the same place again.
bool HelpWindow::FindNext() {
    const QString word = find_->text();
    if (word.isEmpty() || browser_ == nullptr)
        return false;
    bool found = browser_->find(word);
    if (!found) {
        QTextCursor top = browser_->textCursor();
        top.movePosition(QTextCursor::Start);
        // textCursor() returns a copy, so the move takes effect only here. If the second search
        // also fails, the cursor stays at the top.
        browser_->setTextCursor(top);
        found = browser_->find(word);
    }
    find_result_->setText(found ? QString() : QStringLiteral("Not found"));
    return found;
}

void HelpWindow::FillContents(const ChmArchive& archive) {
    contents_->clear();
    for (const QString& path : archive.FilePaths()) {
        if (!path.endsWith(QLatin1String(".hhc"), Qt::CaseInsensitive))
            continue;
        if (const std::optional<QByteArray> sitemap = archive.Object(path))
            AddTopics(ParseHelpContents(*sitemap), nullptr, contents_);
        // Only the first .hhc file counts, even if it could not be read or held no topics.
        break;
    }
    contents_->expandAll();
    // Without topics the tree is hidden and the page gets the whole width.
    contents_->setVisible(contents_->topLevelItemCount() > 0);
}

// The entry of the page shown is the current one in the tree.
void HelpWindow::SelectContentsEntry(const QUrl& shown) {
    const QString page = PagePath(shown);
    for (QTreeWidgetItemIterator it(contents_); *it; ++it) {
        const QUrl local = TopicUrl((*it)->data(0, kLocalRole).toString());
        // The first match in tree order wins when several entries open the same page; with no
        // match the previous selection stays.
        if (PagePath(local) == page) {
            // Keeps the tree's signals from reporting this move as if the user had made it.
            const QSignalBlocker quiet(contents_);
            contents_->setCurrentItem(*it);
            return;
        }
    }
}

// Also runs from the constructor, where no browser exists yet: both actions are then disabled and
// the title is left alone.
void HelpWindow::UpdateTitleAndButtons() {
    back_->setEnabled(browser_ && browser_->isBackwardAvailable());
    forward_->setEnabled(browser_ && browser_->isForwardAvailable());
    if (browser_)
        setWindowTitle(browser_->documentTitle());
}

} // namespace vornel::app
