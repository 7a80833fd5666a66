/*
 * Drives the application's main dialog in a temporary home and checks the settings group that
 * picks the lists for the reminders. Apart from the check without a word file, a test first calls
 * Start, which writes properties.ini and creates the dialog, then stores lists and their asked
 * flags in the word file, and only then calls OpenFurther, so the ticks on show come from stored
 * data. Space keys change the ticks, and OK or Cancel closes the window. The result is read back
 * with AskedLists once the change queue has been written.
 */
#include "support/EnglishTexts.h"
#include "support/TempHome.h"
#include "support/TextFit.h"

#include "app/CLexibellDlg.h"
#include "app/TrayIcon.h"
#include "platform/TimerHost.h"
#include "resource.h"
#include "settings/CPropertiesDlg.h"
#include "settings/FurtherSettingsDlg.h"
#include "settings/Language.h"
#include "settings/SettingsGroupBox.h"
#include "store/ChangeQueue.h"
#include "store/ListTable.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QMenu>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <vector>

namespace {

using Ids = std::vector<qint64>;

QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// The further settings' group of the lists the reminders ask from, in the settings as the reminder
// window opens them on its word file.
class TestRemindedListsGroup : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs init before and cleanup after each data row, so lists made for one row are not
    // there in the next.
    void init();
    void cleanup();

    void showsEachListWithItsTick_data();
    void showsEachListWithItsTick();
    void applyWritesTheTicksToTheWordFile_data();
    void applyWritesTheTicksToTheWordFile();
    void theLastTickedListStaysTicked();
    void noGroupWithoutAWordFile();
    void textsFit_data();
    void textsFit();

private:
    void Start(bool english = false);
    // The settings from the tray, then their More... button.
    void OpenFurther();
    // Null when the group or its list view is missing; looked up anew at each call, so no pointer
    // to the view is kept.
    QListWidget* View() const;
    QStringList Shown() const;
    static void Toggle(QListWidget* view, int row);

    // Members are destroyed in reverse order: the dialog goes before the timers and texts it was
    // handed, and the home goes last.
    std::unique_ptr<TempHome> m_home;
    std::unique_ptr<CTextTable> m_texts;
    std::unique_ptr<platform::ManualTimerHost> m_timers;
    std::unique_ptr<CLexibellDlg> m_dlg;
    // Both pointers are borrowed and stay null until OpenFurther sets them. m_pFurther is not to
    // be used once m_pSettings->FurtherSettings() has turned null.
    CPropertiesDlg* m_pSettings = nullptr;
    FurtherSettingsDlg* m_pFurther = nullptr;
};

void TestRemindedListsGroup::init()
{
    m_home = std::make_unique<TempHome>();
    m_texts = std::make_unique<CTextTable>();
    m_timers = std::make_unique<platform::ManualTimerHost>();
}

void TestRemindedListsGroup::cleanup()
{
    // The settings are a child of m_dlg and end with it, so the borrowed pointers are dropped
    // first.
    m_pFurther = nullptr;
    m_pSettings = nullptr;
    m_dlg.reset();
    m_timers.reset();
    m_texts.reset();
    m_home.reset();
}

void TestRemindedListsGroup::Start(bool english)
{
    QByteArray ini = "[Properties]\nTimerMin=30\nTimerMax=30\nTAutoClose=10\n";
    if (english) {
        QVERIFY(CopyEnglishFile(m_home->path()));
        ini += "Lang=English\n";
    }
    QFile file(m_home->file(QStringLiteral("properties.ini")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(ini);
    // Closing flushes the buffered text, so the dialog finds the whole file when it is created.
    file.close();
    m_dlg = std::make_unique<CLexibellDlg>(*m_texts, m_timers.get());
    m_dlg->Create();
    // The tests use m_db without checking it again. The list already there has id 1, so lists
    // created afterwards get 2, 3 and so on, and the data rows count on these numbers.
    QVERIFY(m_dlg->m_db);
    // The first list, named as the interface names it for the words of an older file.
    QCOMPARE(ListNames(m_dlg->m_db).size(), size_t(1));
}

void TestRemindedListsGroup::OpenFurther()
{
    QMenu* menu = m_dlg->Tray()->Menu();
    QVERIFY(menu);
    // The menu is not popped up here, so the signal is sent by hand to let whatever is connected
    // to it run before the actions are looked through.
    emit menu->aboutToShow();
    bool found = false;
    for (QAction* action : menu->actions()) {
        // Found by its id and not by its text, so the search works in both languages.
        if (action->data().toInt() == ID_SETTINGS) {
            action->trigger();
            found = true;
        }
    }
    QVERIFY(found);
    // This runs as soon as trigger() returns, so the action has to show the settings without
    // blocking until they close.
    m_pSettings = m_dlg->findChild<CPropertiesDlg*>();
    QVERIFY(m_pSettings);
    QTest::mouseClick(m_pSettings->GetDlgItem(IDC_MORE_SETTINGS), Qt::LeftButton);
    m_pFurther = m_pSettings->FurtherSettings();
    QVERIFY(m_pFurther);
    QVERIFY(QTest::qWaitForWindowExposed(m_pFurther));
}

QListWidget* TestRemindedListsGroup::View() const
{
    auto* group = m_pFurther->findChild<SettingsGroupBox*>(QStringLiteral("remindedLists"));
    return group ? group->findChild<QListWidget*>(QStringLiteral("lists")) : nullptr;
}

// Each list as "name +" (ticked) or "name -", with "!" where it cannot be changed.
QStringList TestRemindedListsGroup::Shown() const
{
    QStringList shown;
    const QListWidget* view = View();
    // Without a view the loop ends at once and the result is empty, so a missing group fails the
    // comparison instead of crashing.
    for (int i = 0; view && i < view->count(); ++i) {
        const QListWidgetItem* item = view->item(i);
        shown << item->text() + (item->checkState() == Qt::Checked ? QStringLiteral(" +") : QStringLiteral(" -"))
                + (item->flags() & Qt::ItemIsEnabled ? QString() : QStringLiteral("!"));
    }
    return shown;
}

// As the user ticks or unticks a list by the keyboard: the row made current, then Space.
void TestRemindedListsGroup::Toggle(QListWidget* view, int row)
{
    // The key goes to the viewport, which passes it on to the view; the view then toggles the
    // current row, unless that row is disabled.
    view->setFocus();
    view->setCurrentRow(row);
    QTest::keyClick(view->viewport(), Qt::Key_Space);
}

void TestRemindedListsGroup::showsEachListWithItsTick_data()
{
    QTest::addColumn<Ids>("unasked");
    QTest::addColumn<QStringList>("shown");

    QTest::newRow("all asked, the default") << Ids {} << QStringList { "Мои слова +", "Deutsch +", "Глава 3 +" };
    QTest::newRow("one not asked") << Ids { 2 } << QStringList { "Мои слова +", "Deutsch -", "Глава 3 +" };
    // With 1 and 3 off, list 2 is the last one asked, so it shows as ticked and locked: "Deutsch
    // +!".
    QTest::newRow("one asked: it cannot be unticked")
        << Ids { 1, 3 } << QStringList { "Мои слова -", "Deutsch +!", "Глава 3 -" };
    // As the reminders then ask: from every list.
    QTest::newRow("none asked") << Ids { 1, 2, 3 } << QStringList { "Мои слова +", "Deutsch +", "Глава 3 +" };
}

void TestRemindedListsGroup::showsEachListWithItsTick()
{
    QFETCH(Ids, unasked);
    QFETCH(QStringList, shown);

    Start();
    QVERIFY(CreateList(m_dlg->m_db, QStringLiteral("Deutsch"), QStringLiteral("de_DE")));
    QVERIFY(CreateList(m_dlg->m_db, QStringLiteral("Глава 3")));
    for (const qint64 list : unasked)
        QVERIFY(SetListAsked(m_dlg->m_db, list, false));
    OpenFurther();
    auto* group = m_pFurther->findChild<SettingsGroupBox*>(QStringLiteral("remindedLists"));
    QVERIFY(group);
    QCOMPARE(group->title(), QStringLiteral("Списки, из которых спрашивают напоминания"));
    QCOMPARE(Shown(), shown);
    // Right after the learning group.
    const std::vector<SettingsGroupBox*>& groups = m_pFurther->Groups();
    const auto at = std::find(groups.begin(), groups.end(), group);
    // Not the first, or at - 1 would lie before the vector; not the end, or the group would not be
    // among them.
    QVERIFY(at != groups.begin() && at != groups.end());
    QCOMPARE((*(at - 1))->objectName(), QStringLiteral("learning"));
}

// Rows count from 0 and ids from 1, so toggling row 1 changes list 2: from all asked, that leaves
// 1 and 3.
void TestRemindedListsGroup::applyWritesTheTicksToTheWordFile_data()
{
    QTest::addColumn<Ids>("unasked"); // before
    QTest::addColumn<QList<int>>("toggled"); // rows
    QTest::addColumn<bool>("apply");
    QTest::addColumn<Ids>("asked"); // after

    QTest::newRow("one unticked") << Ids {} << QList<int> { 1 } << true << Ids { 1, 3 };
    QTest::newRow("two unticked") << Ids {} << QList<int> { 0, 2 } << true << Ids { 2 };
    QTest::newRow("one ticked again") << Ids { 2 } << QList<int> { 1 } << true << Ids { 1, 2, 3 };
    QTest::newRow("cancelled") << Ids {} << QList<int> { 1 } << false << Ids { 1, 2, 3 };
    QTest::newRow("nothing changed") << Ids { 3 } << QList<int> {} << true << Ids { 1, 2 };
    QTest::newRow("unticked and ticked again") << Ids {} << QList<int> { 0, 0 } << true << Ids { 1, 2, 3 };
    // Shown all ticked; applied, the ticks hold as shown.
    QTest::newRow("none asked, one unticked") << Ids { 1, 2, 3 } << QList<int> { 2 } << true << Ids { 1, 2 };
}

// Apply writes the ticks to the word file, where the reminders read them at their next question;
// properties.ini stays as it was. Cancel writes nothing.
void TestRemindedListsGroup::applyWritesTheTicksToTheWordFile()
{
    QFETCH(Ids, unasked);
    QFETCH(QList<int>, toggled);
    QFETCH(bool, apply);
    QFETCH(Ids, asked);

    Start();
    CDatabase* db = m_dlg->m_db;
    QVERIFY(CreateList(db, QStringLiteral("Deutsch")));
    QVERIFY(CreateList(db, QStringLiteral("Глава 3")));
    for (const qint64 list : unasked)
        QVERIFY(SetListAsked(db, list, false));
    // Read only now, so that anything startup writes to the file belongs to the state compared
    // against.
    const QByteArray ini = ReadFile(m_home->file(QStringLiteral("properties.ini")));
    OpenFurther();
    for (const int row : toggled)
        Toggle(View(), row);
    QTest::mouseClick(apply ? m_pFurther->OkButton() : m_pFurther->CancelButton(), Qt::LeftButton);
    QTRY_VERIFY(!m_pSettings->FurtherSettings());
    // The ticks reach the word file through a queue; reading before it is written could still give
    // the old flags.
    QVERIFY(db->Changes().WaitUntilWritten(std::chrono::seconds(10)));
    // An empty optional differs from every list of ids, so getting no answer cannot pass as a
    // result.
    QCOMPARE(AskedLists(db), std::optional<Ids>(asked));
    QCOMPARE(ReadFile(m_home->file(QStringLiteral("properties.ini"))), ini);
}

// The one ticked list cannot be unticked, neither by the keyboard nor otherwise; ticking another
// frees it again.
void TestRemindedListsGroup::theLastTickedListStaysTicked()
{
    Start();
    QVERIFY(CreateList(m_dlg->m_db, QStringLiteral("Deutsch")));
    OpenFurther();
    // The inner parentheses keep the commas of the braces from splitting the macro's arguments.
    QCOMPARE(Shown(), (QStringList { "Мои слова +", "Deutsch +" }));
    Toggle(View(), 0);
    QCOMPARE(Shown(), (QStringList { "Мои слова -", "Deutsch +!" }));
    Toggle(View(), 1);
    QCOMPARE(Shown(), (QStringList { "Мои слова -", "Deutsch +!" }));
    // Ticking row 0 again makes two ticked lists, which lifts the lock from row 1. Row 1 can then
    // be unticked below, and the lock moves to row 0.
    Toggle(View(), 0);
    QCOMPARE(Shown(), (QStringList { "Мои слова +", "Deutsch +" }));
    Toggle(View(), 1);
    QCOMPARE(Shown(), (QStringList { "Мои слова +!", "Deutsch -" }));
    QTest::mouseClick(m_pFurther->OkButton(), Qt::LeftButton);
    QTRY_VERIFY(!m_pSettings->FurtherSettings());
    QVERIFY(m_dlg->m_db->Changes().WaitUntilWritten(std::chrono::seconds(10)));
    QCOMPARE(AskedLists(m_dlg->m_db), std::optional<Ids>(Ids { 1 }));
}

// The settings dialog opened without a word file (the tests of other groups, a connection that
// failed) has no such group.
void TestRemindedListsGroup::noGroupWithoutAWordFile()
{
    CTextTable texts;
    texts.LoadLanguage();
    // Both ways of having no word file are tried: the argument left out, and a null one.
    FurtherSettingsDlg further(texts, FurtherSettingsGroups(), nullptr);
    QVERIFY(!further.findChild<SettingsGroupBox*>(QStringLiteral("remindedLists")));
    FurtherSettingsDlg none(texts, FurtherSettingsGroups(nullptr), nullptr);
    QVERIFY(!none.findChild<SettingsGroupBox*>(QStringLiteral("remindedLists")));
}

void TestRemindedListsGroup::textsFit_data()
{
    QTest::addColumn<bool>("english");
    QTest::newRow("Russian") << false;
    QTest::newRow("English") << true;
}

// The group's title and the list names fit, in both languages, and every list shows.
// LEXIBELL_LISTS_SETTINGS_SHOT, when set, is the prefix of the pictures' file names.
void TestRemindedListsGroup::textsFit()
{
    QFETCH(bool, english);
    Start(english);
    CDatabase* db = m_dlg->m_db;
    for (const char* name : { "English", "Deutsch", "Глава 3" })
        QVERIFY(CreateList(db, QString::fromUtf8(name)));
    // List 2 is "English", created right after the first list; with it off, both tick states are
    // on show.
    QVERIFY(SetListAsked(db, 2, false));
    OpenFurther();
    auto* group = m_pFurther->findChild<SettingsGroupBox*>(QStringLiteral("remindedLists"));
    QCOMPARE(group->title(),
        english ? QStringLiteral("Lists the reminders ask from")
                : QStringLiteral("Списки, из которых спрашивают напоминания"));
    QCOMPARE(View()->item(0)->text(), english ? QStringLiteral("My words") : QStringLiteral("Мои слова"));
    QCOMPARE(CutLayoutTexts(*m_pFurther).join(u','), QString());
    // A row whose lower edge lies below the viewport would need scrolling, so the four lists must
    // fit without it.
    for (int i = 0; i < View()->count(); ++i)
        QVERIFY(View()->visualItemRect(View()->item(i)).bottom() <= View()->viewport()->height());
    const QString prefix = qEnvironmentVariable("LEXIBELL_LISTS_SETTINGS_SHOT");
    if (!prefix.isEmpty())
        QVERIFY(m_pFurther->grab().save(prefix + (english ? "-en" : "") + ".png"));
}

QTEST_MAIN(TestRemindedListsGroup)
#include "TestRemindedListsGroup.moc"
