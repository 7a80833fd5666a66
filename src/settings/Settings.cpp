/*
 * Copies the settings held in memory into the plain members of the record. Numbers arrive already
 * held within their ranges, and an unreadable quiet time arrives as an invalid QTime. The members
 * are copies, so a later change in the store shows here only after another LoadSettings.
 */
#include "Settings.h"

#include "SettingsStore.h"

void CSettingsRecord::LoadSettings(const SettingsStore& settings)
{
    // The language as stored: nothing reads it here; the text table reads the language itself.
    m_strLang = settings.Stored(settings::kLang);
    m_nTimerMin = settings.Number(settings::kTimerMin);
    m_nTimerMax = settings.Number(settings::kTimerMax);
    m_nTAutoClose = settings.Number(settings::kTAutoClose);
    m_nNotShow = settings.Number(settings::kNotShow);
    m_nLearningMode = settings.Number(settings::kLearningMode);
    m_nDirection = settings.Number(settings::kDirection);
    m_bHoldWhenBusy = settings.Number(settings::kHoldWhenBusy) != 0;
    m_nPauseUntil = settings.Instant(settings::kPauseUntil);
    m_quietFrom = settings.Time(settings::kQuietFrom);
    m_quietTo = settings.Time(settings::kQuietTo);
    m_bAskInNotification = settings.Number(settings::kAskInNotification) != 0;
}
