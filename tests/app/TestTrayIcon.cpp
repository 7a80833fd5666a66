#include "app/TrayIcon.h"
#include "resource.h"
#include "settings/Language.h"

#include <QAction>
#include <QMenu>
#include <QPixmap>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTest>
#include <QWidget>

// The tray menu on its own: its items follow the UI text table, and each only asks for its command;
// a pause shows in the tooltip and in the pause submenu.
class TestTrayIcon : public QObject {
    Q_OBJECT

private slots:
    void cleanup()
    {
        TrayIcon::SetTrayAvailableForTesting({});
        TrayIcon::SetLooksForTesting({});
    }

    void eachItemEmitsItsRequestAlone();
    void menuIsRebuiltFromTheCurrentTexts();
    void iconCarriesTheTooltipAndTheMenu();
    void iconComesWhenTheTrayDoes();
    void pauseShowsInTheTooltipAndTheSubmenu();
    void pauseItemMayRebuildTheMenuItIsIn();
    void todayAndPauseLinesInTheTooltip();
    void trayThatGoesIsNoticedAndComesBack();
    void firstLooksEndWithoutATray();
    void clicksOnTheIconDoNothing_data();
    void clicksOnTheIconDoNothing();
};

namespace {

QIcon SomeIcon()
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::darkBlue);
    return QIcon(pixmap);
}

// The menu's items in order, each submenu's items after its own; separators as "-".
QStringList Items(QMenu* menu)
{
    QStringList items;
    for (QAction* action : menu->actions()) {
        items << (action->isSeparator() ? QStringLiteral("-") : action->text());
        if (action->menu())
            items << Items(action->menu());
    }
    return items;
}

QMenu* PauseMenu(const TrayIcon& tray)
{
    for (QAction* action : tray.Menu()->actions()) {
        if (action->menu())
            return action->menu();
    }
    return nullptr;
}

} // namespace

void TestTrayIcon::eachItemEmitsItsRequestAlone()
{
    CTextTable texts;
    for (int i = 0; i < CTextTable::kSize; ++i)
        texts.m_strTexts[static_cast<size_t>(i)] = BuiltInText(i);
    QWidget window;
    TrayIcon tray(texts, QIcon(), &window);
    QCOMPARE(tray.Menu()->parent(), &window);

    QSignalSpy trainer(&tray, &TrayIcon::trainerRequested);
    QSignalSpy editor(&tray, &TrayIcon::wordEditorRequested);
    QSignalSpy settings(&tray, &TrayIcon::settingsRequested);
    QSignalSpy help(&tray, &TrayIcon::helpRequested);
    QSignalSpy about(&tray, &TrayIcon::aboutRequested);
    QSignalSpy statistics(&tray, &TrayIcon::statisticsRequested);
    QSignalSpy pauseHour(&tray, &TrayIcon::pauseOneHourRequested);
    QSignalSpy pauseMorning(&tray, &TrayIcon::pauseUntilMorningRequested);
    QSignalSpy resume(&tray, &TrayIcon::resumeRequested);
    QSignalSpy quit(&tray, &TrayIcon::quitRequested);
    QSignalSpy askNow(&tray, &TrayIcon::askNowRequested);
    const QList<QSignalSpy*> spies = { &trainer, &editor, &settings, &help, &about, &statistics, &askNow, &pauseHour,
        &pauseMorning, &resume, &quit };
    const int commands[] = { ID_TRAINER, ID_WORDEDITOR, ID_SETTINGS, ID_HELP, ID_ABOUT, ID_STATISTICS, ID_ASK_NOW,
        ID_PAUSE_HOUR, ID_PAUSE_MORNING, ID_RESUME, ID_QUIT };
    const QString itemTexts[] = { "Тренажер", "Редактор слов", "Настройки", "Помощь", "О программе", "Статистика",
        "Спросить сейчас", "На 1 час", "До завтрашнего утра", "Продолжить", "Выход" };

    // The five commands in their order, the statistics, a separator, Ask now, the pause submenu, Quit.
    const QList<QAction*> actions = tray.Menu()->actions();
    QCOMPARE(actions.size(), 10);
    QVERIFY(actions[6]->isSeparator());
    QMenu* pause = actions[8]->menu();
    QVERIFY(pause);
    QCOMPARE(pause->title(), QStringLiteral("Пауза"));
    QCOMPARE(pause->actions().size(), 3);
    const QList<QAction*> items = actions.mid(0, 6) + actions.mid(7, 1) + pause->actions() + actions.mid(9);
    QCOMPARE(items.size(), 11);
    for (int i = 0; i < 11; ++i) {
        QCOMPARE(items[i]->data().toInt(), commands[i]);
        QCOMPARE(items[i]->text(), itemTexts[i]);
        QVERIFY(!items[i]->isSeparator() && !items[i]->menu());
        items[i]->setEnabled(true);
        items[i]->trigger();
        for (int j = 0; j < 11; ++j)
            QCOMPARE(spies[j]->count(), j <= i ? 1 : 0);
    }
}

void TestTrayIcon::menuIsRebuiltFromTheCurrentTexts()
{
    CTextTable texts;
    QWidget window;
    TrayIcon tray(texts, QIcon(), &window);
    texts.m_strTexts[UiText::Trainer] = QStringLiteral("Trainer");
    texts.m_strTexts[UiText::Help] = QStringLiteral("Help");
    texts.m_strTexts[UiText::Statistics] = QStringLiteral("Statistics");
    texts.m_strTexts[UiText::PauseMenu] = QStringLiteral("Pause");
    texts.m_strTexts[UiText::QuitCommand] = QStringLiteral("Quit");
    texts.m_strTexts[UiText::AskNowCommand] = QStringLiteral("Ask now");
    emit tray.Menu()->aboutToShow();
    QCOMPARE(Items(tray.Menu()),
        (QStringList { "Trainer", "", "", "Help", "", "Statistics", "-", "Ask now", "Pause", "", "", "", "Quit" }));

    // A rebuilt menu's items still ask only once each, and it has one pause submenu.
    QSignalSpy trainer(&tray, &TrayIcon::trainerRequested);
    QSignalSpy resume(&tray, &TrayIcon::resumeRequested);
    tray.RebuildMenu();
    tray.RebuildMenu();
    tray.Menu()->actions().first()->trigger();
    QCOMPARE(trainer.count(), 1);
    QCOMPARE(tray.Menu()->actions().size(), 10);
    QSignalSpy statistics(&tray, &TrayIcon::statisticsRequested);
    tray.Menu()->actions().at(5)->trigger();
    QCOMPARE(statistics.count(), 1);
    PauseMenu(tray)->actions().last()->setEnabled(true);
    PauseMenu(tray)->actions().last()->trigger();
    QCOMPARE(resume.count(), 1);
    // The submenus of earlier menus are gone once the event loop has run.
    QTRY_COMPARE(tray.Menu()->findChildren<QMenu*>().size(), 1);
}

// The offscreen platform has no tray; the test answers for the desktop that there is one.
void TestTrayIcon::iconCarriesTheTooltipAndTheMenu()
{
    TrayIcon::SetTrayAvailableForTesting([] { return true; });
    CTextTable texts;
    QWidget window;
    const QIcon icon = SomeIcon();
    TrayIcon tray(texts, icon, &window);
    QSystemTrayIcon* shown = tray.Icon();
    QVERIFY(shown);
    QCOMPARE(shown->parent(), &tray);
    QCOMPARE(shown->toolTip(), QStringLiteral("Lexicoach"));
    QCOMPARE(shown->contextMenu(), tray.Menu());
    QCOMPARE(shown->icon().cacheKey(), icon.cacheKey());
    QVERIFY(shown->isVisible());
    // The tooltip is fixed: a language changes the menu, not it.
    texts.m_strTexts[UiText::ProgramName] = QStringLiteral("Other name");
    tray.RebuildMenu();
    QCOMPARE(shown->toolTip(), QStringLiteral("Lexicoach"));
    QCOMPARE(shown->contextMenu(), tray.Menu());
}

// At login the program may start before the panel: without a tray there is no icon, and the icon
// comes at the next look once the tray is there.
void TestTrayIcon::iconComesWhenTheTrayDoes()
{
    bool trayThere = false;
    TrayIcon::SetTrayAvailableForTesting([&trayThere] { return trayThere; });
    CTextTable texts;
    QWidget window;
    TrayIcon tray(texts, SomeIcon(), &window);
    QVERIFY(!tray.Icon());
    QCOMPARE(tray.Menu()->actions().size(), 10);

    trayThere = true;
    // The program looks again every 2 s.
    QTRY_VERIFY_WITH_TIMEOUT(tray.Icon() != nullptr, 5000);
    QCOMPARE(tray.Icon()->toolTip(), QStringLiteral("Lexicoach"));
    QCOMPARE(tray.Icon()->contextMenu(), tray.Menu());
}

// While paused, the tooltip's second line and the submenu's first (inactive) item say until when, and
// Resume is enabled; otherwise the tooltip is "Lexicoach" alone and Resume is off.
void TestTrayIcon::pauseShowsInTheTooltipAndTheSubmenu()
{
    TrayIcon::SetTrayAvailableForTesting([] { return true; });
    CTextTable texts;
    for (int i = 0; i < CTextTable::kSize; ++i)
        texts.m_strTexts[static_cast<size_t>(i)] = BuiltInText(i);
    QWidget window;
    TrayIcon tray(texts, SomeIcon(), &window);
    QVERIFY(tray.Icon());
    QCOMPARE(tray.Icon()->toolTip(), QStringLiteral("Lexicoach"));
    QVERIFY(!PauseMenu(tray)->actions().last()->isEnabled());
    QCOMPARE(PauseMenu(tray)->actions().last()->text(), QStringLiteral("Продолжить"));

    const QString line = QStringLiteral("Напоминания приостановлены до 08:00 завтра");
    tray.SetPauseText(line);
    QCOMPARE(tray.Icon()->toolTip(), QStringLiteral("Lexicoach\n") + line);
    QCOMPARE(tray.Icon()->contextMenu(), tray.Menu());
    QCOMPARE(Items(PauseMenu(tray)), (QStringList { line, "-", "На 1 час", "До завтрашнего утра", "Продолжить" }));
    const QList<QAction*> items = PauseMenu(tray)->actions();
    QVERIFY(!items[0]->isEnabled());
    for (int i = 2; i < items.size(); ++i)
        QVERIFY(items[i]->isEnabled());
    // The line stays through a rebuild for another language.
    emit tray.Menu()->aboutToShow();
    QCOMPARE(PauseMenu(tray)->actions().first()->text(), line);

    tray.SetPauseText(QString());
    QCOMPARE(tray.Icon()->toolTip(), QStringLiteral("Lexicoach"));
    QCOMPARE(PauseMenu(tray)->actions().size(), 3);
    QVERIFY(!PauseMenu(tray)->actions().last()->isEnabled());
}

// Choosing a pause changes the menu the item is in: the item must outlive its own signal.
void TestTrayIcon::pauseItemMayRebuildTheMenuItIsIn()
{
    CTextTable texts;
    QWidget window;
    TrayIcon tray(texts, QIcon(), &window);
    connect(
        &tray, &TrayIcon::pauseOneHourRequested, &tray, [&tray] { tray.SetPauseText(QStringLiteral("until 13:00")); });
    QAction* hour = PauseMenu(tray)->actions().first();
    hour->trigger();
    QCOMPARE(tray.PauseText(), QStringLiteral("until 13:00"));
    QCOMPARE(PauseMenu(tray)->actions().first()->text(), QStringLiteral("until 13:00"));
    QTRY_COMPARE(tray.Menu()->findChildren<QMenu*>().size(), 1);
}

// The tooltip keeps "Lexicoach" on its first line; today's line comes second, the pause's after it.
void TestTrayIcon::todayAndPauseLinesInTheTooltip()
{
    TrayIcon::SetTrayAvailableForTesting([] { return true; });
    CTextTable texts;
    QWidget window;
    TrayIcon tray(texts, SomeIcon(), &window);
    QVERIFY(tray.Icon());
    tray.SetTodayText(QStringLiteral("Due: 12, answers today: 30"));
    QCOMPARE(tray.Icon()->toolTip(), QStringLiteral("Lexicoach\nDue: 12, answers today: 30"));
    tray.SetPauseText(QStringLiteral("Reminders paused until 08:00 tomorrow"));
    QCOMPARE(tray.Icon()->toolTip(),
        QStringLiteral("Lexicoach\nDue: 12, answers today: 30\nReminders paused until 08:00 tomorrow"));
    tray.SetTodayText(QString());
    QCOMPARE(tray.Icon()->toolTip(), QStringLiteral("Lexicoach\nReminders paused until 08:00 tomorrow"));
    QCOMPARE(tray.TodayText(), QString());
}

// A tray that goes away (the panel ended, an extension switched off) takes the icon with it, which
// is told; the icon comes again when a tray does, with its tooltip and menu.
void TestTrayIcon::trayThatGoesIsNoticedAndComesBack()
{
    bool trayThere = true;
    TrayIcon::SetTrayAvailableForTesting([&trayThere] { return trayThere; });
    TrayIcon::SetLooksForTesting({ 3, 10, 10 });
    CTextTable texts;
    QWidget window;
    TrayIcon tray(texts, SomeIcon(), &window);
    QSignalSpy lost(&tray, &TrayIcon::trayLost);
    QSignalSpy found(&tray, &TrayIcon::trayFound);
    QVERIFY(tray.Icon());
    tray.SetTodayText(QStringLiteral("Due: 1, answers today: 2"));
    trayThere = false;
    QTRY_COMPARE(lost.count(), 1);
    QVERIFY(!tray.Icon());
    QVERIFY(!tray.StillLooking());
    trayThere = true;
    QTRY_VERIFY(tray.Icon());
    QCOMPARE(found.count(), 1);
    QCOMPARE(lost.count(), 1);
    QCOMPARE(tray.Icon()->toolTip(), QStringLiteral("Lexicoach\nDue: 1, answers today: 2"));
    QCOMPARE(tray.Icon()->contextMenu(), tray.Menu());
}

// Without a tray, the first looks end and say so once; the icon may still come later.
void TestTrayIcon::firstLooksEndWithoutATray()
{
    bool trayThere = false;
    TrayIcon::SetTrayAvailableForTesting([&trayThere] { return trayThere; });
    TrayIcon::SetLooksForTesting({ 3, 10, 10 });
    CTextTable texts;
    QWidget window;
    TrayIcon tray(texts, SomeIcon(), &window);
    QSignalSpy notFound(&tray, &TrayIcon::trayNotFound);
    QVERIFY(tray.StillLooking());
    QTRY_COMPARE(notFound.count(), 1);
    QVERIFY(!tray.StillLooking());
    QVERIFY(!tray.Icon());
    trayThere = true;
    QTRY_VERIFY(tray.Icon());
    QCOMPARE(notFound.count(), 1);
}

void TestTrayIcon::clicksOnTheIconDoNothing_data()
{
    QTest::addColumn<int>("reason");
    QTest::newRow("left click") << int(QSystemTrayIcon::Trigger);
    QTest::newRow("double click") << int(QSystemTrayIcon::DoubleClick);
    QTest::newRow("middle click") << int(QSystemTrayIcon::MiddleClick);
    QTest::newRow("right click") << int(QSystemTrayIcon::Context);
}

// Only the menu's items ask for anything; a click on the icon itself (the menu's right click aside)
// does nothing, and the menu stays as it is.
void TestTrayIcon::clicksOnTheIconDoNothing()
{
    QFETCH(int, reason);
    TrayIcon::SetTrayAvailableForTesting([] { return true; });
    CTextTable texts;
    QWidget window;
    TrayIcon tray(texts, SomeIcon(), &window);
    QVERIFY(tray.Icon());
    const QStringList menu = Items(tray.Menu());
    QList<QSignalSpy*> spies;
    for (auto request : { &TrayIcon::trainerRequested, &TrayIcon::wordEditorRequested, &TrayIcon::settingsRequested,
             &TrayIcon::helpRequested, &TrayIcon::aboutRequested, &TrayIcon::askNowRequested,
             &TrayIcon::pauseOneHourRequested, &TrayIcon::pauseUntilMorningRequested, &TrayIcon::resumeRequested,
             &TrayIcon::quitRequested })
        spies << new QSignalSpy(&tray, request);
    emit tray.Icon()->activated(QSystemTrayIcon::ActivationReason(reason));
    for (QSignalSpy* spy : spies)
        QCOMPARE(spy->count(), 0);
    qDeleteAll(spies);
    QCOMPARE(Items(tray.Menu()), menu);
}

QTEST_MAIN(TestTrayIcon)
#include "TestTrayIcon.moc"
