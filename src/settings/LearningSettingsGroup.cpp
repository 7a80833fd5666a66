#include "LearningSettingsGroup.h"

#include "SettingsGroupBox.h"
#include "SettingsService.h"
#include "resource.h"
#include "settings/Language.h"

#include <QComboBox>
#include <QFormLayout>

#include <algorithm>
#include <initializer_list>

namespace {

// A list of the setting's values, item n standing for value n, showing the stored value.
QComboBox* AddChoice(
    SettingsGroupBox& group, const NumberSetting& setting, const QString& label, std::initializer_list<QString> items)
{
    auto* combo = new QComboBox(&group);
    for (const QString& item : items)
        combo->addItem(item);
    // A value the list has no item for (yet) shows as the nearest item.
    combo->setCurrentIndex(std::clamp(SettingsService().Number(setting), 0, combo->count() - 1));
    group.Form()->addRow(label, combo);
    group.Bind(setting, [combo] { return QString::number(combo->currentIndex()); });
    return combo;
}

} // namespace

SettingsGroupBox* MakeLearningGroup(const CTextTable& texts, QWidget* parent)
{
    auto* group = new SettingsGroupBox(texts[UiText::LearningGroup], parent);
    group->setObjectName(QStringLiteral("learning"));
    QComboBox* mode = AddChoice(*group, settings::kLearningMode, texts[UiText::LearningModeLabel],
        { texts[UiText::LearningModeRandom], texts[UiText::LearningModeSpaced] });
    mode->setObjectName(QStringLiteral("learningMode"));
    QComboBox* direction = AddChoice(*group, settings::kDirection, texts[UiText::DirectionLabel],
        { texts[UiText::DirectionWordToMeaning], texts[UiText::DirectionMeaningToWord], texts[UiText::DirectionBoth] });
    direction->setObjectName(QStringLiteral("direction"));
    // One column of lists, as wide as the longest item of either.
    const int width = std::max(mode->sizeHint().width(), direction->sizeHint().width());
    mode->setMinimumWidth(width);
    direction->setMinimumWidth(width);
    return group;
}
