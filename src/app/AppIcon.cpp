/*
 * Paints one vector picture afresh at each listed pixel size and gathers the pixmaps in one icon,
 * so small sizes are not shrunk from a large bitmap.
 */
#include "AppIcon.h"

#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

QPixmap DrawIcon(int size)
{
    QPixmap pixmap(size, size);
    // A new pixmap's content is undefined; unfilled, the area around the drawing would show it.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // Shapes and pens below use a 32 by 32 grid: at size 48 the factor is 1.5, making the 1.2 pen
    // 1.8 pixels wide.
    painter.scale(size / 32.0, size / 32.0);

    // The open book.
    painter.setPen(QPen(QColor(0x1f, 0x3a, 0x5f), 1.2));
    painter.setBrush(QColor(0xf4, 0xf1, 0xe8));
    QPainterPath left;
    left.moveTo(16, 27);
    left.cubicTo(12, 25, 6, 25, 2, 26.5);
    left.lineTo(2, 19);
    left.cubicTo(6, 17.5, 12, 17.5, 16, 20);
    left.closeSubpath();
    // Mirrors the left page about x = 16, so 2 becomes 30.
    QPainterPath right;
    right.moveTo(16, 27);
    right.cubicTo(20, 25, 26, 25, 30, 26.5);
    right.lineTo(30, 19);
    right.cubicTo(26, 17.5, 20, 17.5, 16, 20);
    right.closeSubpath();
    painter.drawPath(left);
    painter.drawPath(right);

    // The bell above it.
    painter.setBrush(QColor(0xe8, 0xa3, 0x17));
    painter.setPen(QPen(QColor(0x8a, 0x5a, 0x00), 1.0));
    QPainterPath bell;
    bell.moveTo(16, 3);
    bell.cubicTo(10.5, 3, 9.5, 7.5, 9.5, 11);
    bell.cubicTo(9.5, 14, 8, 15.5, 6.5, 17);
    bell.lineTo(25.5, 17);
    bell.cubicTo(24, 15.5, 22.5, 14, 22.5, 11);
    bell.cubicTo(22.5, 7.5, 21.5, 3, 16, 3);
    bell.closeSubpath();
    painter.drawPath(bell);
    painter.drawEllipse(QPointF(16, 18.2), 2.0, 2.0);
    return pixmap;
}

} // namespace

// Needs the QGuiApplication to exist, as QPixmap does.
QIcon AppIcon()
{
    QIcon icon;
    for (int size : {16, 22, 24, 32, 48, 64, 128})
        icon.addPixmap(DrawIcon(size));
    return icon;
}
