#pragma once

#include "platform/Dialog.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QStringList>

// The line height of a font (ascent plus descent) on the screen.
inline int LineHeight(const QFont& font)
{
    return QFontMetrics(font).height();
}

// Whether text stays on one line within the label's room, in the label's font.
inline bool FitsOnOneLine(const QLabel& label, const QString& text)
{
    const QRect room = label.contentsRect();
    const QFontMetrics metrics = label.fontMetrics();
    return !text.contains(u'\n') && metrics.horizontalAdvance(text) <= room.width()
        && metrics.height() <= room.height();
}

// The controls of a dialog whose text does not fit in them with the fonts they have: labels
// word-wrapped within their rectangle, buttons on one line, every item of a drop-down list
// beside its arrow. Each entry is the control's object name, with the text for buttons and lists.
inline QStringList CutTexts(const platform::CDialog& dialog)
{
    QStringList cut;
    for (QWidget* control : dialog.Controls()) {
        if (control->isHidden())
            continue;
        const QRect room = control->contentsRect();
        const QFontMetrics metrics = control->fontMetrics();
        if (auto* label = qobject_cast<QLabel*>(control)) {
            const int flags = static_cast<int>(label->alignment()) | Qt::TextWordWrap;
            const QRect needed = metrics.boundingRect(room, flags, label->text());
            if (needed.width() > room.width() || needed.height() > room.height())
                cut << control->objectName();
            continue;
        }
        QStringList texts;
        int spare = 0;
        if (auto* button = qobject_cast<QPushButton*>(control)) {
            texts << button->text();
            spare = 8; // the button's frame
        } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
            for (int i = 0; i < combo->count(); ++i)
                texts << combo->itemText(i);
            spare = 24; // the arrow
        }
        for (const QString& text : texts) {
            if (metrics.horizontalAdvance(text) + spare > room.width())
                cut << control->objectName() + u' ' + text;
        }
    }
    return cut;
}
