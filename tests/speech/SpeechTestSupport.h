#pragma once

#include "DialogTemplate.h"
#include "support/ScopedVariable.h"
#include "platform/Dialog.h"

#include <QByteArray>
#include <QComboBox>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

// What the tests' speech plug-in was asked to do while the object lives (LEXIBELL_TEST_SPEECH_LOG),
// one line each: "open", "say <locale> <text>", "stop <text>", "fail <text>", "open failed".
class SpeechLog {
public:
    SpeechLog()
        : m_variable("LEXIBELL_TEST_SPEECH_LOG", m_dir.filePath(QStringLiteral("speech.log")).toUtf8())
    {
    }

    QStringList Lines() const
    {
        QFile file(m_dir.filePath(QStringLiteral("speech.log")));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }
    // The lines but "open", which comes once per process, in whichever test opens the engine first.
    QStringList Speech() const
    {
        QStringList lines = Lines();
        lines.removeAll(QStringLiteral("open"));
        return lines;
    }

private:
    QTemporaryDir m_dir;
    ScopedVariable m_variable;
};

// The controls of a template dialog that are not where and as large as the template has them, by
// object name (a drop-down list is one line high, whatever its template says).
inline QStringList MovedControls(const platform::CDialog& dialog)
{
    QStringList moved;
    const DialogTemplate& t = dialog.Template();
    for (std::size_t i = 0; i < t.controls.size(); ++i) {
        const ControlTemplate& c = t.controls[i];
        QWidget* control = dialog.Controls().at(i);
        QRect expected = dialog.MapDialogRect(c.x, c.y, c.cx, c.cy);
        if (qobject_cast<QComboBox*>(control))
            expected.setHeight(control->height());
        if (control->pos() != expected.topLeft() || control->height() != expected.height()
            || control->width() < expected.width())
            moved << control->objectName();
    }
    return moved;
}
