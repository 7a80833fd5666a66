/*
 * Builds one window from a list of group builders and, on OK, has each group box write its own
 * changed values before the window ends. The boxes are kept in the order they were built, which is
 * also the order of writing. The caller gets IDOK or IDCANCEL through finished, and Wrote() then
 * tells it whether the settings need reading again.
 */
#include "FurtherSettingsDlg.h"

#include "AppIcon.h"
#include "platform/Dialog.h"
#include "resource.h"
#include "settings/Language.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The settings dialog's width and its buttons' size, in dialog units.
constexpr int kDialogWidth = 186;
constexpr int kButtonWidth = 50;
constexpr int kButtonHeight = 14;

} // namespace

FurtherSettingsDlg::FurtherSettingsDlg(
    const CTextTable& texts, const std::vector<SettingsGroupBuilder>& groups, QWidget* parent)
    : QDialog(parent)
{
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
        | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
    setWindowTitle(texts[UiText::FurtherSettingsCaption]);
    setWindowIcon(AppIcon());
    // The font comes before the units, which are measured from it and scale every size below.
    setFont(platform::DialogFont());
    const platform::DialogUnits units(font());

    auto* layout = new QVBoxLayout(this);
    const int margin = units.X(7);
    layout->setContentsMargins(margin, units.Y(7), margin, units.Y(7));
    layout->setSpacing(units.Y(7));
    // As wide as the settings dialog at least; as tall as its groups need.
    layout->addStrut(units.X(kDialogWidth) - 2 * margin);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    for (const SettingsGroupBuilder& build : groups) {
        // A builder may return nullptr to leave its group out; when none gives a box, the label
        // below takes their place.
        if (SettingsGroupBox* group = build(texts, this)) {
            m_groups.push_back(group);
            layout->addWidget(group);
        }
    }
    if (m_groups.empty()) {
        auto* none = new QLabel(texts[UiText::NoFurtherSettings], this);
        none->setObjectName(QStringLiteral("none"));
        none->setWordWrap(true);
        layout->addWidget(none);
    }

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(units.X(4));
    m_pOk = new QPushButton(texts[UiText::Apply], this);
    m_pCancel = new QPushButton(texts[UiText::Cancel], this);
    for (QPushButton* button : { m_pOk, m_pCancel })
        button->setMinimumSize(units.X(kButtonWidth), units.Y(kButtonHeight));
    m_pOk->setDefault(true);
    buttons->addStretch();
    buttons->addWidget(m_pOk);
    buttons->addWidget(m_pCancel);
    buttons->addStretch();
    layout->addLayout(buttons);
    connect(m_pOk, &QPushButton::clicked, this, &FurtherSettingsDlg::accept);
    connect(m_pCancel, &QPushButton::clicked, this, &FurtherSettingsDlg::reject);
}

FurtherSettingsDlg::~FurtherSettingsDlg() = default;

void FurtherSettingsDlg::accept()
{
    // WriteChanged() stands to the left of || so that it runs for every group; the other way
    // round, the first group that wrote would keep the later ones from being asked.
    for (const SettingsGroupBox* group : m_groups)
        m_bWrote = group->WriteChanged() || m_bWrote;
    done(IDOK);
}

void FurtherSettingsDlg::reject()
{
    done(IDCANCEL);
}
