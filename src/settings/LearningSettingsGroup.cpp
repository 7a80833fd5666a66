#include "LearningSettingsGroup.h"

#include "SettingsGroupBox.h"
#include "SettingsService.h"
#include "resource.h"
#include "settings/Language.h"

#include <QComboBox>
#include <QFormLayout>
#include <QSpinBox>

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
        { texts[UiText::LearningModeRandom], texts[UiText::LearningModeSpaced], texts[UiText::LearningModeRecall] });
    mode->setObjectName(QStringLiteral("learningMode"));
    // What the mode by the model of memory goes by: new words a day, and the recall (in percent) at
    // which a word is asked again; they count only in that mode.
    QSpinBox* newWords = group->AddNumber(settings::kNewWordsPerDay, TextLine(texts, UiText::MemorySettings, 0));
    newWords->setObjectName(QStringLiteral("newWordsPerDay"));
    QSpinBox* retention = group->AddNumber(settings::kDesiredRetention, TextLine(texts, UiText::MemorySettings, 1));
    retention->setObjectName(QStringLiteral("desiredRetention"));
    const auto follow = [mode, newWords, retention] {
        const bool byModel = mode->currentIndex() == 2;
        newWords->setEnabled(byModel);
        retention->setEnabled(byModel);
    };
    follow();
    QObject::connect(mode, &QComboBox::currentIndexChanged, group, follow);
    QComboBox* direction = AddChoice(*group, settings::kDirection, texts[UiText::DirectionLabel],
        { texts[UiText::DirectionWordToMeaning], texts[UiText::DirectionMeaningToWord], texts[UiText::DirectionBoth] });
    direction->setObjectName(QStringLiteral("direction"));
    // One column of lists, as wide as the longest item of either.
    const int width = std::max(mode->sizeHint().width(), direction->sizeHint().width());
    mode->setMinimumWidth(width);
    direction->setMinimumWidth(width);
    return group;
}
