/*
 * Builds the group in which the user ticks the word lists to be asked from, and submits the ticks
 * to the word file as one change. ListNames fills the view, each item carrying its list's id, and
 * Ticks reads ids and ticks back in row order. That one reading serves as the starting state, as
 * the text compared for changes and as the data submitted. After a change of an item,
 * HoldTheLastTick works out again which item is locked.
 */
#include "RemindedListsGroup.h"

#include "SettingsGroupBox.h"
#include "resource.h"
#include "settings/Language.h"
#include "store/ChangeQueue.h"
#include "store/ListTable.h"

#include <QFormLayout>
#include <QListWidget>
#include <QSignalBlocker>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// Rows shown at once; more lists scroll.
constexpr int kRowsShown = 6;

std::vector<std::pair<qint64, bool>> Ticks(const QListWidget* view)
{
    std::vector<std::pair<qint64, bool>> ticks;
    for (int i = 0; i < view->count(); ++i) {
        const QListWidgetItem* item = view->item(i);
        ticks.emplace_back(item->data(Qt::UserRole).toLongLong(), item->checkState() == Qt::Checked);
    }
    return ticks;
}

// The one ticked list cannot be unticked: the reminders would have nothing to ask from.
void HoldTheLastTick(QListWidget* view)
{
    // setFlags makes the view report itemChanged, which is connected to this function; without the
    // blocker it would call itself over and over.
    const QSignalBlocker quiet(view);
    int ticked = 0;
    for (int i = 0; i < view->count(); ++i)
        ticked += view->item(i)->checkState() == Qt::Checked ? 1 : 0;
    for (int i = 0; i < view->count(); ++i) {
        QListWidgetItem* item = view->item(i);
        // With two lists ticked both stay enabled; unticking one brings the count to 1 and greys
        // out the other, until a second tick frees it again.
        const bool held = ticked == 1 && item->checkState() == Qt::Checked;
        item->setFlags(held ? item->flags() & ~Qt::ItemIsEnabled : item->flags() | Qt::ItemIsEnabled);
    }
}

} // namespace

SettingsGroupBox* MakeRemindedListsGroup(const CTextTable& texts, CDatabase* db, QWidget* parent)
{
    const std::vector<WordList> lists = ListNames(db);
    if (lists.empty())
        return nullptr;
    auto* group = new SettingsGroupBox(texts[UiText::RemindedListsGroup], parent);
    group->setObjectName(QStringLiteral("remindedLists"));
    auto* view = new QListWidget(group);
    view->setObjectName(QStringLiteral("lists"));
    // With none asked the reminders ask from every list (ReminderLists): the ticks say so.
    const bool noneAsked = std::none_of(lists.begin(), lists.end(), [](const WordList& l) { return l.asked; });
    for (const WordList& list : lists) {
        auto* item = new QListWidgetItem(list.name, view);
        item->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
        item->setData(Qt::UserRole, list.id);
        item->setCheckState(list.asked || noneAsked ? Qt::Checked : Qt::Unchecked);
    }
    const int rows = std::min(static_cast<int>(lists.size()), kRowsShown);
    // Row 0 exists, since an empty set of lists has returned above. Three lists give a height of
    // three rows, ten give six.
    view->setFixedHeight(view->sizeHintForRow(0) * rows + 2 * view->frameWidth());
    view->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    HoldTheLastTick(view);
    QObject::connect(view, &QListWidget::itemChanged, view, [view] { HoldTheLastTick(view); });
    group->Form()->addRow(view);
    group->Form()->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);

    // Read from the view and not from list.asked: when no list is asked, all of them start as
    // ticked, so a group left untouched submits nothing.
    const std::vector<std::pair<qint64, bool>> shown = Ticks(view);
    group->BindApply(
        [view] {
            QStringList ticked;
            // Lists 3, 5 and 8 with 5 unticked give "3,-,8", so a changed tick always changes the
            // text.
            for (const auto& [id, asked] : Ticks(view))
                ticked << (asked ? QString::number(id) : QStringLiteral("-"));
            return ticked.join(u',');
        },
        [view, db, shown](const QString&) {
            const std::vector<std::pair<qint64, bool>> ticks = Ticks(view);
            QStringList changed;
            for (size_t i = 0; i < ticks.size() && i < shown.size(); ++i) {
                if (ticks[i].second != shown[i].second)
                    changed << view->item(static_cast<int>(i))->text();
            }
            // Every list shown, as ticked, in one change: a list made meanwhile keeps its own.
            SubmitChange(db, ChangeName { ChangeName::Kind::WordEdit, changed.join(QStringLiteral(", ")) },
                [ticks](CDatabase* store) {
                    // Works on the copied ticks, not on the view. It stops at the first
                    // SetListAsked that fails and returns false.
                    return std::all_of(ticks.begin(), ticks.end(), [store](const std::pair<qint64, bool>& tick) {
                        return SetListAsked(store, tick.first, tick.second);
                    });
                });
        });
    return group;
}
