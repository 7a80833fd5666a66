#include "SettingsGroupBox.h"

#include "AutostartGroup.h"
#include "LearningSettingsGroup.h"
#include "RemindedListsGroup.h"
#include "RemindersGroup.h"
#include "speech/PronunciationGroup.h"

std::vector<SettingsGroupBuilder> FurtherSettingsGroups(CDatabase* db)
{
    // One line per group, in the order the dialog shows them.
    return {
        &MakeRemindersGroup,
        &MakeLearningGroup,
        [db](const CTextTable& texts, QWidget* parent) { return MakeRemindedListsGroup(texts, db, parent); },
        &MakeAutostartGroup,
        &MakePronunciationGroup,
    };
}
