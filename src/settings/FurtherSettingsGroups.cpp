#include "RemindersGroup.h"
#include "SettingsGroupBox.h"

std::vector<SettingsGroupBuilder> FurtherSettingsGroups()
{
    // One line per group, in the order the dialog shows them.
    return {
        &MakeRemindersGroup,
    };
}
