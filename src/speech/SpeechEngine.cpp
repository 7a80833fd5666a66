/*
 * Lets each request through only in the status it fits, so that callers may ask at any time. Look
 * runs DoLook and waits for Looked, Open runs DoOpen and waits for Opened, and each answer moves
 * the status on and announces it. An Open that comes too early is remembered and carried out once
 * an engine is found.
 */
#include "SpeechEngine.h"

SpeechEngine::SpeechEngine(QObject* parent)
    : QObject(parent)
{
}

SpeechEngine::~SpeechEngine() = default;

void SpeechEngine::Look()
{
    if (m_status != SpeechStatus::NotLooked)
        return;
    // Set before the call: DoLook may end in Looked at once, which ignores an answer unless the
    // status is Looking.
    SetStatus(SpeechStatus::Looking);
    DoLook();
}

void SpeechEngine::Open()
{
    switch (m_status) {
    case SpeechStatus::NotLooked:
        m_bOpenWanted = true;
        Look();
        return;
    case SpeechStatus::Looking:
        m_bOpenWanted = true;
        return;
    case SpeechStatus::Installed:
        SetStatus(SpeechStatus::Opening);
        DoOpen();
        return;
    case SpeechStatus::Opening:
    case SpeechStatus::Ready:
    case SpeechStatus::Unavailable:
        return;
    }
}

void SpeechEngine::Say(const QString& text, const QLocale& locale, const void* owner)
{
    if (m_status != SpeechStatus::Ready)
        return;
    m_pLastOwner = owner;
    DoSay(text, locale);
}

void SpeechEngine::Stop(const void* owner)
{
    if (m_status != SpeechStatus::Ready || !owner || owner != m_pLastOwner)
        return;
    m_pLastOwner = nullptr;
    DoStop();
}

void SpeechEngine::Looked(bool installed)
{
    if (m_status != SpeechStatus::Looking)
        return;
    SetStatus(installed ? SpeechStatus::Installed : SpeechStatus::Unavailable);
    if (installed && m_bOpenWanted)
        Open();
}

void SpeechEngine::Opened(const QList<QLocale>& locales)
{
    if (m_status != SpeechStatus::Opening)
        return;
    // Stored before the status changes, so that a listener told of Ready already finds them.
    m_locales = locales;
    SetStatus(locales.isEmpty() ? SpeechStatus::Unavailable : SpeechStatus::Ready);
}

void SpeechEngine::SetStatus(SpeechStatus status)
{
    m_status = status;
    emit statusChanged(status);
}
