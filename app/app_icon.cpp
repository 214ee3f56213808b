/*
 * Paints the icon from plain shapes on a 128-unit square scaled to the requested pixel size. The
 * order is back to front, so the page covers the tile and the cut line covers the page. AppIcon()
 * collects the PNG resources that exist for the listed sizes and falls back to a drawn picture
 * when there are none.
 */
#include "app/app_icon.h"

#include <QFile>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace vornel::app {

QImage DrawAppIcon(int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, and the area outside the rounded tile is never painted.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // From here on coordinates are in 128ths of the image: at size 32 the tile's 120 units become
    // 30 pixels.
    painter.scale(size / 128.0, size / 128.0);

    // Background tile.
    QLinearGradient sky(0, 0, 0, 128);
    sky.setColorAt(0, QColor(0x2f, 0x6f, 0xb8));
    sky.setColorAt(1, QColor(0x1b, 0x3f, 0x73));
    painter.setPen(Qt::NoPen);
    painter.setBrush(sky);
    painter.drawRoundedRect(QRectF(4, 4, 120, 120), 22, 22);

    // Page with a folded corner.
    QPainterPath page;
    page.moveTo(28, 16);
    page.lineTo(84, 16);
    page.lineTo(102, 34);
    page.lineTo(102, 112);
    page.lineTo(28, 112);
    page.closeSubpath();
    painter.setBrush(QColor(0xfb, 0xfb, 0xf6));
    painter.drawPath(page);
    QPainterPath fold;
    fold.moveTo(84, 16);
    fold.lineTo(84, 34);
    fold.lineTo(102, 34);
    fold.closeSubpath();
    painter.setBrush(QColor(0xc9, 0xd3, 0xe0));
    painter.drawPath(fold);

    // Source lines: a label column (orange) and statement text (grey).
    const int label_rows[] = {0, 2, 5};
    // Bars start at y = 42 and the seventh at 99, so the last ends at 104.5, above the page's
    // lower edge at 112.
    for (int row = 0; row < 7; ++row) {
        const qreal y = 42 + row * 9.5;
        bool labelled = false;
        for (int labelled_row : label_rows)
            labelled = labelled || labelled_row == row;
        if (labelled) {
            painter.setBrush(QColor(0xf0, 0x8a, 0x24));
            painter.drawRoundedRect(QRectF(35, y, 14, 5.5), 2, 2);
        }
        painter.setBrush(QColor(0x7d, 0x8b, 0x9c));
        // Varies the line lengths without random numbers: rows 0 to 4 give 24, 33, 42, 28.5 and
        // 37.5, then the pattern repeats. The longest ends at x = 96, inside the page edge at 102.
        const qreal width = 24 + ((row * 37) % 5) * 4.5;
        painter.drawRoundedRect(QRectF(54, y, width, 5.5), 2, 2);
    }

    // Split mark: scissors-like cut across the lower page.
    QPen cut(QColor(0xe0, 0x3c, 0x31), 3.5, Qt::DashLine, Qt::RoundCap);
    // Replaces the NoPen set for the filled shapes; without a pen the line would not show.
    painter.setPen(cut);
    painter.drawLine(QPointF(20, 88), QPointF(110, 88));
    painter.end();
    return image;
}

QIcon AppIcon() {
    QIcon icon;
    for (int size : kAppIconSizes) {
        const QString file = QStringLiteral(":/talvix/talvix-%1.png").arg(size);
        if (QFile::exists(file))
            icon.addFile(file, QSize(size, size));
    }
    // One picture is enough here, as QIcon scales it down for smaller requests.
    if (icon.isNull())
        icon = QIcon(QPixmap::fromImage(DrawAppIcon(128)));
    return icon;
}

} // namespace vornel::app
