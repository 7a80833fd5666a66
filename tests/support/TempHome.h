#pragma once

#include "platform/CodePage.h"

#include <QByteArray>
#include <QDir>
#include <QTemporaryDir>

// A temporary program folder for one test: LEXIBELL_HOME points at it while the object lives.
class TempHome {
public:
    TempHome()
        : m_old(qgetenv("LEXIBELL_HOME"))
    {
        qputenv("LEXIBELL_HOME", m_dir.path().toUtf8());
    }
    ~TempHome()
    {
        if (m_old.isEmpty())
            qunsetenv("LEXIBELL_HOME");
        else
            qputenv("LEXIBELL_HOME", m_old);
    }
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;

    QString path() const { return m_dir.path(); }
    QString file(const QString& name) const { return m_dir.filePath(name); }

private:
    QByteArray m_old;
    QTemporaryDir m_dir;
};

// Sets LEXIBELL_CODEPAGE for one test and chooses the code page again.
class ScopedCodePage {
public:
    explicit ScopedCodePage(const QByteArray& name)
        : m_old(qgetenv("LEXIBELL_CODEPAGE"))
    {
        qputenv("LEXIBELL_CODEPAGE", name);
        platform::ResetCodePage();
    }
    ~ScopedCodePage()
    {
        if (m_old.isEmpty())
            qunsetenv("LEXIBELL_CODEPAGE");
        else
            qputenv("LEXIBELL_CODEPAGE", m_old);
        platform::ResetCodePage();
    }
    ScopedCodePage(const ScopedCodePage&) = delete;
    ScopedCodePage& operator=(const ScopedCodePage&) = delete;

private:
    QByteArray m_old;
};
