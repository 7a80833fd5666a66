#pragma once

class CTextTable;
class QWidget;
class SettingsGroupBox;

// The further settings' group "Reminders": hold reminders over a full-screen window and in
// do-not-disturb mode (HoldWhenBusy), quiet hours (QuietFrom, QuietTo: a check box and two
// times; unchecked writes both empty, which is no quiet hours), and asking in a desktop notification
// (AskInNotification), greyed out with the reason where the desktop's notifications have no buttons
// (the desktop is asked when the group is made).
SettingsGroupBox* MakeRemindersGroup(const CTextTable& texts, QWidget* parent);
