#include "AppIcon.h"

#include <QCoreApplication>
#include <QIcon>

QIcon AppIcon()
{
    // QIcon::addFile decodes each image as it is added, so the six sizes are read once and shared:
    // the application, the reminder window and every dialog asked for them at start-up, three
    // decodings of the 256-pixel image among them. The icon goes with the application object, so
    // that no pixmap outlives it.
    static QIcon* icon = nullptr;
    if (!icon) {
        icon = new QIcon;
        for (int size : { 16, 32, 48, 64, 128, 256 })
            icon->addFile(QStringLiteral(":/icons/lexibell-%1.png").arg(size), QSize(size, size));
        qAddPostRoutine([] {
            delete icon;
            icon = nullptr;
        });
    }
    return *icon;
}
