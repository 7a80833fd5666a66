#pragma once

#include "platform/Dialog.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QGroupBox>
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

// The controls of a window laid out by Qt's layouts that have less room than their text needs:
// each label, button, spin box and group box at least its minimum size hint (a word-wrapped label
// the height its width needs). Each entry is the control's class and text.
inline QStringList CutLayoutTexts(const QWidget& window)
{
    QStringList cut;
    for (QWidget* control : window.findChildren<QWidget*>()) {
        if (!control->isVisibleTo(&window))
            continue;
        QString text;
        if (auto* label = qobject_cast<QLabel*>(control)) {
            text = label->text();
            if (label->wordWrap()) {
                if (label->heightForWidth(label->width()) > label->height())
                    cut << QStringLiteral("QLabel ") + text;
                continue;
            }
        } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
            text = button->text();
        } else if (auto* group = qobject_cast<QGroupBox*>(control)) {
            text = group->title();
        } else if (!qobject_cast<QAbstractSpinBox*>(control)) {
            continue;
        }
        const QSize needed = control->minimumSizeHint();
        if (control->width() < needed.width() || control->height() < needed.height())
            cut << QString::fromLatin1(control->metaObject()->className()) + u' ' + text;
    }
    return cut;
}
