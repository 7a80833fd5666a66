#pragma once

#include "SettingsSchema.h"

#include <QString>
#include <QTime>

class SettingsStore;

// The settings record of the reminder's running, filled from the settings in memory. The reminder
// schedule, its gate and the trainer read it; a later setting that the running program follows gets
// a member here and a line in LoadSettings.
class CSettingsRecord {
public:
    void LoadSettings(const SettingsStore& settings);

    QString m_strLang;
    int m_nTimerMin = 0;
    int m_nTimerMax = 0;
    int m_nTAutoClose = 0;
    int m_nNotShow = 0;
    int m_nLearningMode = 0;
    int m_nDirection = 0;
    // When a due reminder shows (ReminderGate): the full-screen and do-not-disturb check on or
    // off, the end of a pause (Unix seconds), the quiet hours (invalid: none).
    bool m_bHoldWhenBusy = false;
    qint64 m_nPauseUntil = 0;
    QTime m_quietFrom;
    QTime m_quietTo;
    // A timed reminder asks in a desktop notification instead of the window.
    bool m_bAskInNotification = false;
};
