#pragma once

class CTextTable;
class QWidget;
class SettingsGroupBox;

// The further settings' group "Reminders": hold reminders over a full-screen window and in
// do-not-disturb mode (HoldWhenBusy), and quiet hours (QuietFrom, QuietTo: a check box and two
// times; unchecked writes both empty, which is no quiet hours).
SettingsGroupBox* MakeRemindersGroup(const CTextTable& texts, QWidget* parent);
