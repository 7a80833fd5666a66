#include "AppIcon.h"

#include <QIcon>

QIcon AppIcon()
{
    // Built anew on each call: the files load lazily, and no pixmap outlives the application.
    QIcon icon;
    for (int size : { 16, 32, 48, 64, 128, 256 })
        icon.addFile(QStringLiteral(":/icons/lexibell-%1.png").arg(size), QSize(size, size));
    return icon;
}
