#pragma once

#include <QString>

// A number read from settings text by the wcstol rule with base 10: leading white space
// skipped, an optional sign, then digits up to the first other character; no digits gives 0;
// a value outside the 32-bit range gives the nearest limit.
int ParseSettingNumber(const QString& text);

// The settings record the reminder window keeps, filled from properties.ini through the settings
// service. The reminder schedule and the trainer read it; a later setting that the running program
// follows gets a member here and a line in LoadSettings.
class CSettingsRecord {
public:
    void LoadSettings();

    QString m_strLang;
    int m_nTimerMin = 0;
    int m_nTimerMax = 0;
    int m_nTAutoClose = 0;
    int m_nNotShow = 0;
    int m_nLearningMode = 0;
    int m_nDirection = 0;
    // When a due reminder shows (ReminderGate): the full-screen and do-not-disturb check on or
    // off, the end of a pause (Unix seconds), the quiet hours as stored.
    bool m_bHoldWhenBusy = false;
    qint64 m_nPauseUntil = 0;
    QString m_strQuietFrom;
    QString m_strQuietTo;
};

// The end of a pause as PauseUntil holds it: Unix seconds, 1 to 12 digits (blanks around them
// allowed); 0 for anything else, which is no pause.
qint64 ParsePauseUntil(const QString& text);
