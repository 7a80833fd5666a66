/*
 * Builds the rows of a settings group and tracks which of them changed. Adding a control fills it
 * from the stored setting first and binds it last, because binding takes the control's current
 * text as the baseline. WriteChanged later asks each binding for its text again and acts only on
 * those that differ.
 */
#include "SettingsGroupBox.h"

#include "SettingsService.h"
#include "platform/Dialog.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QSpinBox>

#include <utility>

SettingsGroupBox::SettingsGroupBox(const QString& title, QWidget* parent)
    : QGroupBox(title, parent)
    , m_pForm(new QFormLayout(this))
{
    const platform::DialogUnits units(font());
    platform::StyleGroupBox(this, units);
    // The frame's title sits in the top margin the style keeps for it.
    m_pForm->setContentsMargins(units.X(6), units.Y(10), units.X(6), units.Y(6));
    m_pForm->setHorizontalSpacing(units.X(4));
    m_pForm->setVerticalSpacing(units.Y(4));
    m_pForm->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_pForm->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
}

QSpinBox* SettingsGroupBox::AddNumber(const NumberSetting& setting, const QString& label)
{
    auto* spin = new QSpinBox(this);
    // The range goes first: a spin box forces its value into the range in force, and the default
    // one ends at 99.
    spin->setRange(setting.min, setting.max);
    spin->setValue(SettingsService().Number(setting));
    m_pForm->addRow(label, spin);
    // The baseline is the number shown, not the file's text: a stored 7 under a limit of 2 shows
    // as 2, and stays 7 in the file unless the user changes the control.
    Bind(setting, [spin] { return QString::number(spin->value()); });
    return spin;
}

QCheckBox* SettingsGroupBox::AddFlag(const NumberSetting& setting, const QString& text)
{
    auto* check = new QCheckBox(text, this);
    check->setChecked(SettingsService().Number(setting) != 0);
    m_pForm->addRow(check);
    Bind(setting, [check] { return check->isChecked() ? QStringLiteral("1") : QStringLiteral("0"); });
    return check;
}

void SettingsGroupBox::Bind(const SettingKey& key, std::function<QString()> value)
{
    // Called before the function is moved into the binding; after the move it could no longer be
    // relied on.
    QString shown = value();
    m_bindings.push_back({ key, std::move(value), std::move(shown), {} });
}

void SettingsGroupBox::BindApply(std::function<QString()> value, std::function<void(const QString&)> apply)
{
    QString shown = value();
    m_bindings.push_back({ {}, std::move(value), std::move(shown), std::move(apply) });
}

// The baselines stay as they were when bound, so a second call handles the same changed controls
// again.
bool SettingsGroupBox::WriteChanged() const
{
    const SettingsService service;
    bool wrote = false;
    for (const Binding& binding : m_bindings) {
        const QString now = binding.value();
        if (now == binding.shown)
            continue;
        if (binding.apply) {
            // Leaves the result alone: when only such bindings changed, the caller gets false.
            binding.apply(now);
            continue;
        }
        service.Store(binding.key, now);
        wrote = true;
    }
    return wrote;
}
