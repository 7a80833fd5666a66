#include "AutostartGroup.h"

#include "SettingsGroupBox.h"
#include "platform/Autostart.h"
#include "platform/MessageBox.h"
#include "resource.h"
#include "settings/Language.h"

#include <QCheckBox>
#include <QFormLayout>

SettingsGroupBox* MakeAutostartGroup(const CTextTable& texts, QWidget* parent)
{
    auto* group = new SettingsGroupBox(texts[UiText::StartUpGroup], parent);
    group->setObjectName(QStringLiteral("startUp"));
    auto* check = new QCheckBox(texts[UiText::StartAtLogin], group);
    check->setObjectName(QStringLiteral("startAtLogin"));
    // Not a key of the settings file: the entry itself is the setting, so the box shows what the
    // desktop will do, also after the entry was changed by hand or by another copy.
    check->setChecked(platform::Autostart().IsEnabled());
    group->Form()->addRow(check);

    const QString failed = texts[UiText::AutostartFailed];
    group->BindApply([check] { return check->isChecked() ? QStringLiteral("1") : QStringLiteral("0"); },
        [group, failed](const QString& value) {
            const platform::Autostart autostart;
            QString error;
            if (autostart.SetEnabled(value == QLatin1String("1"), &error))
                return;
            // The further settings close as the message comes up; it stays with the window below.
            QWidget* window = group->window();
            QWidget* below = window->parentWidget() ? window->parentWidget()->window() : nullptr;
            platform::ShowMessageBox(below, platform::MessageKind::Warning, failed.arg(autostart.EntryPath(), error));
        });
    return group;
}
