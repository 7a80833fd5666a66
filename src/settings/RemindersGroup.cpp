/*
 * Builds the group for holding reminders back, for quiet hours and for asking in a notification.
 * The hold and notification boxes are bound by AddFlag, while the quiet hours are one check box
 * and two time fields bound to two keys by hand. The notification box starts greyed out, and the
 * answer to AskCapabilities, arriving through capabilitiesKnown, enables it or shows why it stays
 * grey.
 */
#include "RemindersGroup.h"

#include "SettingsGroupBox.h"
#include "SettingsService.h"
#include "platform/FullScreen.h"
#include "platform/NotificationQuestion.h"
#include "settings/Language.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimeEdit>

namespace {

const QString kTimeFormat = QStringLiteral("HH:mm");

} // namespace

SettingsGroupBox* MakeRemindersGroup(const CTextTable& texts, QWidget* parent)
{
    auto* group = new SettingsGroupBox(texts[UiText::RemindersGroup], parent);
    group->setObjectName(QStringLiteral("reminders"));
    group->AddFlag(settings::kHoldWhenBusy, texts[UiText::HoldWhenBusy])->setObjectName(QStringLiteral("hold"));

    const SettingsService service;
    const QTime storedFrom = settings::kQuietFrom.Parse(service.Text(settings::kQuietFrom));
    const QTime storedTo = settings::kQuietTo.Parse(service.Text(settings::kQuietTo));
    // Both times must be readable and differ: 22:00 to 08:00 ticks the box, while 22:00 to 22:00,
    // or one time missing, leaves it unticked.
    const bool on = storedFrom.isValid() && storedTo.isValid() && storedFrom != storedTo;

    auto* row = new QWidget(group);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    auto* quiet = new QCheckBox(texts[UiText::QuietHoursFrom], row);
    quiet->setObjectName(QStringLiteral("quiet"));
    // Switched off, the times offer a night to start from.
    auto* from = new QTimeEdit(on ? storedFrom : QTime(22, 0), row);
    from->setObjectName(QStringLiteral("quietFrom"));
    auto* toLabel = new QLabel(texts[UiText::QuietHoursTo], row);
    auto* to = new QTimeEdit(on ? storedTo : QTime(8, 0), row);
    to->setObjectName(QStringLiteral("quietTo"));
    for (QTimeEdit* edit : { from, to })
        edit->setDisplayFormat(kTimeFormat);
    line->addWidget(quiet);
    line->addWidget(from);
    line->addWidget(toLabel);
    line->addWidget(to);
    line->addStretch();
    group->Form()->addRow(row);

    quiet->setChecked(on);
    // toggled fires only on a change, so the starting state is set by hand here; the connection
    // then follows the box.
    for (QWidget* part : { static_cast<QWidget*>(from), static_cast<QWidget*>(toLabel), static_cast<QWidget*>(to) }) {
        part->setEnabled(on);
        QObject::connect(quiet, &QCheckBox::toggled, part, &QWidget::setEnabled);
    }
    // Bound after the box and the times are filled in, because the text given now is the one later
    // compared. A stored "7:05" gives "07:05" both times and so counts as unchanged. The two keys
    // are compared separately: moving only the start writes only QuietFrom, while unticking the
    // box empties both.
    group->Bind(settings::kQuietFrom,
        [quiet, from] { return quiet->isChecked() ? from->time().toString(kTimeFormat) : QString(); });
    group->Bind(
        settings::kQuietTo, [quiet, to] { return quiet->isChecked() ? to->time().toString(kTimeFormat) : QString(); });

    // Asking in a notification needs notifications with buttons: greyed out until the desktop has
    // said that its notifications have them, and with the reason where they have not.
    QCheckBox* notify = group->AddFlag(settings::kAskInNotification, texts[UiText::NotifyInsteadOfWindow]);
    notify->setObjectName(QStringLiteral("notify"));
    notify->setEnabled(false);
    auto* why = new QLabel(group);
    why->setObjectName(QStringLiteral("notifyWhy"));
    why->setWordWrap(true);
    why->hide();
    group->Form()->addRow(why);
    auto* desktop = new platform::NotificationQuestion(group);
    desktop->setObjectName(QStringLiteral("notifications"));
    const bool waylandOnly = !platform::WindowsCanStayOnTop();
    // The two texts are copied into the lambda, since it runs later and the text table is only a
    // reference here.
    QObject::connect(desktop, &platform::NotificationQuestion::capabilitiesKnown, group,
        [desktop, notify, why, waylandOnly, noActions = texts[UiText::NotifyNoActions],
            onlyWay = texts[UiText::NotifyWaylandOnly]] {
            const bool actions = desktop->HasActions();
            // Only the enabling changes; the tick stays as stored, even where the box cannot be
            // used.
            notify->setEnabled(actions);
            // Where the window cannot stay on top, the notification asks whatever the box says.
            const QString reason = actions ? (waylandOnly ? onlyWay : QString()) : noActions;
            why->setText(reason);
            why->setAccessibleName(reason);
            // An empty reason hides the label, which happens when there are buttons and the window
            // can stay on top.
            why->setVisible(!reason.isEmpty());
        });
    // Asked only after the connection is made, so that even an immediate answer reaches the
    // lambda.
    desktop->AskCapabilities();
    return group;
}
