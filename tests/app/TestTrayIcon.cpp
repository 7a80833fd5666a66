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

// The tray menu on its own: its items follow the UI text table, and each only asks for its command.
class TestTrayIcon : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { TrayIcon::SetTrayAvailableForTesting({}); }

    void eachItemEmitsItsRequestAlone();
    void menuIsRebuiltFromTheCurrentTexts();
    void iconCarriesTheTooltipAndTheMenu();
    void iconComesWhenTheTrayDoes();
};

namespace {

QIcon SomeIcon()
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::darkBlue);
    return QIcon(pixmap);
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
    const QList<QSignalSpy*> spies = { &trainer, &editor, &settings, &help, &about, &statistics };
    // The five commands of old in their order, then the statistics.
    const int commands[] = { ID_TRAINER, ID_WORDEDITOR, ID_SETTINGS, ID_HELP, ID_ABOUT, ID_STATISTICS };
    const QString itemTexts[] = { "Тренажер", "Редактор слов", "Настройки", "Помощь", "О программе", "Статистика" };

    const QList<QAction*> actions = tray.Menu()->actions();
    QCOMPARE(actions.size(), 6);
    for (int i = 0; i < 6; ++i) {
        QCOMPARE(actions[i]->data().toInt(), commands[i]);
        QCOMPARE(actions[i]->text(), itemTexts[i]);
        QVERIFY(!actions[i]->isSeparator() && !actions[i]->menu());
        actions[i]->trigger();
        for (int j = 0; j < 6; ++j)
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
    emit tray.Menu()->aboutToShow();
    QStringList items;
    for (QAction* action : tray.Menu()->actions())
        items << action->text();
    QCOMPARE(items, (QStringList { "Trainer", "", "", "Help", "", "Statistics" }));

    // A rebuilt menu's items still ask only once each.
    QSignalSpy trainer(&tray, &TrayIcon::trainerRequested);
    tray.RebuildMenu();
    tray.Menu()->actions().first()->trigger();
    QCOMPARE(trainer.count(), 1);
    QSignalSpy statistics(&tray, &TrayIcon::statisticsRequested);
    tray.Menu()->actions().last()->trigger();
    QCOMPARE(statistics.count(), 1);
    QCOMPARE(tray.Menu()->actions().size(), 6);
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
    QCOMPARE(tray.Menu()->actions().size(), 6);

    trayThere = true;
    // The program looks again every 2 s.
    QTRY_VERIFY_WITH_TIMEOUT(tray.Icon() != nullptr, 5000);
    QCOMPARE(tray.Icon()->toolTip(), QStringLiteral("Lexicoach"));
    QCOMPARE(tray.Icon()->contextMenu(), tray.Menu());
}

QTEST_MAIN(TestTrayIcon)
#include "TestTrayIcon.moc"
