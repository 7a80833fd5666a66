#include "SettingsGroupBox.h"

#include "AutostartGroup.h"
#include "LearningSettingsGroup.h"
#include "RemindersGroup.h"
#include "speech/PronunciationGroup.h"

std::vector<SettingsGroupBuilder> FurtherSettingsGroups()
{
    // One line per group, in the order the dialog shows them.
    return {
        &MakeRemindersGroup,
        &MakeLearningGroup,
        &MakeAutostartGroup,
        &MakePronunciationGroup,
    };
}
