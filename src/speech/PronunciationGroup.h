#pragma once

#include "settings/SettingsGroupBox.h"

class CTextTable;
class QWidget;

// The further settings' group "Pronunciation": SayNewWords as a check box, and SpeechLanguage as a
// list of the locales the speech engine offers. The engine is looked for when the group is made and
// opened only when the list is opened, so that a look at the further settings starts no speech
// service; until then the list holds the language set. Without an engine the list is disabled and
// the group says what to install.
SettingsGroupBox* MakePronunciationGroup(const CTextTable& texts, QWidget* parent);
