#pragma once

class CTextTable;
class QWidget;
class SettingsGroupBox;

// The further settings' group "Start-up": one check box, "Start Lexibell when I log in", showing
// whether the desktop's autostart entry starts the program (platform::Autostart) as the dialog
// opens. Applied, it writes, hides or removes that entry; a failure is shown in a warning.
SettingsGroupBox* MakeAutostartGroup(const CTextTable& texts, QWidget* parent);
