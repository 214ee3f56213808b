/*
 * A single-selection list that takes file drops without inserting them itself: it emits the paths
 * with filesDropped and leaves the rest to the receiver. The three drag and drop handlers share
 * one test, Accepts, so the answer given while dragging follows the same rule as the drop.
 */
#include "app/source_list.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

namespace vornel::app {

QStringList DroppedPaths(const QMimeData* data) {
    QStringList paths;
    if (data == nullptr || !data->hasUrls())
        return paths;
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile())
            paths << QDir::toNativeSeparators(url.toLocalFile());
    }
    return paths;
}

SourceListWidget::SourceListWidget(QWidget* parent) : QListWidget(parent) {
    setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DropOnly);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

// Walks up from the end past greater texts, which needs rows that are already sorted. Equal texts
// go after the existing one: adding "B" to "a", "b", "c" inserts at row 2.
void SourceListWidget::AddSorted(const QString& text) {
    int row = count();
    while (row > 0 && QString::compare(item(row - 1)->text(), text, Qt::CaseInsensitive) > 0)
        --row;
    insertItem(row, text);
}

int SourceListWidget::SelectedRow() const {
    const QList<QListWidgetItem*> selected = selectedItems();
    return selected.isEmpty() ? -1 : row(selected.first());
}

// Without a drop_allowed_ callback drops are allowed; null data or data without local files is
// refused.
bool SourceListWidget::Accepts(const QMimeData* data) const {
    if (drop_allowed_ && !drop_allowed_())
        return false;
    return !DroppedPaths(data).isEmpty();
}

void SourceListWidget::dragEnterEvent(QDragEnterEvent* event) {
    if (Accepts(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void SourceListWidget::dragMoveEvent(QDragMoveEvent* event) {
    if (Accepts(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void SourceListWidget::dropEvent(QDropEvent* event) {
    if (!Accepts(event->mimeData())) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    emit filesDropped(DroppedPaths(event->mimeData()));
}

} // namespace vornel::app
