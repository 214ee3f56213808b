// The source list: keeps its entries in case-insensitive order (duplicates
// allowed) and hands files dropped onto it to its owner.
#pragma once

#include <QListWidget>
#include <QStringList>
#include <functional>

namespace vornel::app {

class SourceListWidget : public QListWidget {
    Q_OBJECT
public:
    explicit SourceListWidget(QWidget* parent = nullptr);

    // Inserts text after every entry that does not sort after it.
    void AddSorted(const QString& text);
    // Row of the selected entry, or -1 when none is selected.
    int SelectedRow() const;
    // Decides whether a drop is taken at all (false while a run is active).
    void SetDropAllowed(std::function<bool()> allowed) { drop_allowed_ = std::move(allowed); }

signals:
    void filesDropped(const QStringList& paths);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    bool Accepts(const QMimeData* data) const;

    std::function<bool()> drop_allowed_;
};

// Local file paths of a drop, in the order the platform gives them.
QStringList DroppedPaths(const QMimeData* data);

} // namespace vornel::app
