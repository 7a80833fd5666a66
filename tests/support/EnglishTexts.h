#pragma once

#include "support/TempHome.h"

#include "settings/Language.h"

#include <QDir>
#include <QFile>
#include <QString>

// The English language file the program ships (Lang/English.lng of the sources), put into a program
// folder's Lang folder; true when it is there.
inline bool CopyEnglishFile(const QString& folder)
{
    return QDir(folder).mkpath(QStringLiteral("Lang"))
        && QFile::copy(
            QStringLiteral(LEXIBELL_SOURCE_DIR "/Lang/English.lng"), folder + QStringLiteral("/Lang/English.lng"));
}

// The same, chosen: the folder's properties.ini says Lang=English and nothing else.
inline bool ChooseEnglish(const QString& folder)
{
    const QByteArray text = "[Properties]\nLang=English\n";
    QFile ini(folder + QStringLiteral("/properties.ini"));
    return CopyEnglishFile(folder) && ini.open(QIODevice::WriteOnly) && ini.write(text) == text.size();
}

// The UI text table of one language, in a program folder of its own: the built-in Russian, or English.
class LanguageTexts {
public:
    explicit LanguageTexts(bool english)
    {
        m_chosen = !english || ChooseEnglish(m_home.path());
        m_texts.LoadLanguage();
    }
    // False when English was asked for and could not be put in place.
    bool Chosen() const { return m_chosen; }
    const CTextTable& Table() const { return m_texts; }

private:
    TempHome m_home;
    CTextTable m_texts;
    bool m_chosen = false;
};
