#include "support/EnglishTexts.h"
#include "support/TempHome.h"
#include "support/WordBaseFixture.h"

#include "app/HomeDlg.h"
#include "app/TrayIcon.h"
#include "resource.h"
#include "settings/Language.h"
#include "stats/TodaySummary.h"
#include "store/AnswerTable.h"
#include "store/WordBase.h"

#include <QAction>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <ctime>
#include <memory>
#include <vector>

// The home window: each button asks for its command and nothing else, with the tray menu's own
// texts in both languages; the glance shows what its gather function finds in the word file, anew
// each time the window shows; closing only hides it; everything fits and has an accessible name.
namespace {

using Command = HomeDlg::Command;

// Noon of 15 June 2024 in Berlin, the zone the whole test runs in.
constexpr std::int64_t kNow = 1718445600;

std::int64_t Today(int hour, int second = 0)
{
    return QDateTime(QDate(2024, 6, 15), QTime(hour, 0)).toSecsSinceEpoch() + second;
}

bool HasCyrillic(const QString& text)
{
    for (QChar c : text) {
        if (c.script() == QChar::Script_Cyrillic)
            return true;
    }
    return false;
}

using Request = void (HomeDlg::*)();

// Every request the window can make, in the order of its declaration.
const std::vector<Request> kRequests = {
    &HomeDlg::trainerRequested,
    &HomeDlg::wordEditorRequested,
    &HomeDlg::settingsRequested,
    &HomeDlg::helpRequested,
    &HomeDlg::aboutRequested,
    &HomeDlg::statisticsRequested,
    &HomeDlg::askNowRequested,
    &HomeDlg::pauseOneHourRequested,
    &HomeDlg::pauseUntilMorningRequested,
    &HomeDlg::resumeRequested,
    &HomeDlg::quitRequested,
};

// Spies on every request of a window.
class Requests {
public:
    explicit Requests(HomeDlg* dlg)
    {
        for (Request request : kRequests)
            m_spies.push_back(std::make_unique<QSignalSpy>(dlg, request));
    }
    // The positions in kRequests of the requests made, once each.
    std::vector<int> Made() const
    {
        std::vector<int> made;
        for (std::size_t i = 0; i < m_spies.size(); ++i) {
            for (int n = 0; n < m_spies[i]->count(); ++n)
                made.push_back(static_cast<int>(i));
        }
        return made;
    }

private:
    std::vector<std::unique_ptr<QSignalSpy>> m_spies;
};

int IndexOf(Request request)
{
    for (std::size_t i = 0; i < kRequests.size(); ++i) {
        if (kRequests[i] == request)
            return static_cast<int>(i);
    }
    return -1;
}

QAction* TrayItem(QMenu* menu, int command)
{
    for (QAction* action : menu->actions()) {
        if (action->data().toInt() == command)
            return action;
        if (action->menu()) {
            if (QAction* inner = TrayItem(action->menu(), command))
                return inner;
        }
    }
    return nullptr;
}

QAction* TrayPauseMenu(QMenu* menu)
{
    for (QAction* action : menu->actions()) {
        if (action->menu())
            return action;
    }
    return nullptr;
}

} // namespace

Q_DECLARE_METATYPE(HomeDlg::Command)
Q_DECLARE_METATYPE(stats::TodaySummary)

class TestHomeDlg : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void eachButtonAsksForItsCommandAlone_data();
    void eachButtonAsksForItsCommandAlone();
    void pauseButtonOffersThePauseOrResumes();
    void textsAreTheTraysInBothLanguages_data();
    void textsAreTheTraysInBothLanguages();
    void glanceIsGatheredFromTheWordFileEachTimeItShows();
    void closingOnlyHides_data();
    void closingOnlyHides();
    void everythingFits_data();
    void everythingFits();

private:
    void UseEnglish();
    std::unique_ptr<HomeDlg> Open(std::function<stats::TodaySummary()> gather = {});

    std::unique_ptr<TempHome> m_home;
    std::unique_ptr<CTextTable> m_texts;
};

void TestHomeDlg::initTestCase()
{
    qputenv("TZ", "Europe/Berlin");
    tzset();
}

void TestHomeDlg::init()
{
    m_home = std::make_unique<TempHome>();
    m_texts = std::make_unique<CTextTable>();
    m_texts->LoadLanguage();
}

void TestHomeDlg::cleanup()
{
    m_texts.reset();
    m_home.reset();
}

void TestHomeDlg::UseEnglish()
{
    QVERIFY(ChooseEnglish(m_home->path()));
    m_texts->LoadLanguage();
}

std::unique_ptr<HomeDlg> TestHomeDlg::Open(std::function<stats::TodaySummary()> gather)
{
    auto dlg = std::make_unique<HomeDlg>(*m_texts, std::move(gather));
    dlg->ShowOnTop();
    if (!QTest::qWaitForWindowExposed(dlg.get()))
        return nullptr;
    return dlg;
}

void TestHomeDlg::eachButtonAsksForItsCommandAlone_data()
{
    QTest::addColumn<Command>("command");
    QTest::addColumn<int>("request");
    QTest::newRow("trainer") << Command::Trainer << IndexOf(&HomeDlg::trainerRequested);
    QTest::newRow("word editor") << Command::WordEditor << IndexOf(&HomeDlg::wordEditorRequested);
    QTest::newRow("statistics") << Command::Statistics << IndexOf(&HomeDlg::statisticsRequested);
    QTest::newRow("settings") << Command::Settings << IndexOf(&HomeDlg::settingsRequested);
    QTest::newRow("ask now") << Command::AskNow << IndexOf(&HomeDlg::askNowRequested);
    QTest::newRow("help") << Command::Help << IndexOf(&HomeDlg::helpRequested);
    QTest::newRow("about") << Command::About << IndexOf(&HomeDlg::aboutRequested);
    QTest::newRow("quit") << Command::Quit << IndexOf(&HomeDlg::quitRequested);
}

// A click asks for the command, once; the window stays as it is (the program's answer, such as a
// trainer opening or the program ending, is its owner's).
void TestHomeDlg::eachButtonAsksForItsCommandAlone()
{
    QFETCH(Command, command);
    QFETCH(int, request);
    std::unique_ptr<HomeDlg> dlg = Open();
    QVERIFY(dlg);
    Requests requests(dlg.get());
    QPushButton* button = dlg->Button(command);
    QVERIFY(button);
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(requests.Made(), std::vector<int> { request });
    QVERIFY(dlg->isVisible());
    // The keyboard does the same: Space on the focused button.
    button->setFocus();
    QTest::keyClick(button, Qt::Key_Space);
    QCOMPARE(requests.Made(), (std::vector<int> { request, request }));
}

// Not paused, the button opens the pause's menu (asking nothing yet) and each of its items asks
// for its pause; paused, the button says Resume and resumes, and the glance says until when.
void TestHomeDlg::pauseButtonOffersThePauseOrResumes()
{
    std::unique_ptr<HomeDlg> dlg = Open();
    QVERIFY(dlg);
    Requests requests(dlg.get());
    QPushButton* pause = dlg->Button(Command::Pause);
    QCOMPARE(pause->text(), QStringLiteral("Пауза"));
    QVERIFY(dlg->PauseLabel()->isHidden());

    QTest::mouseClick(pause, Qt::LeftButton);
    QTRY_VERIFY(dlg->PauseMenu()->isVisible());
    QCOMPARE(requests.Made(), std::vector<int> {});
    const QList<QAction*> items = dlg->PauseMenu()->actions();
    QCOMPARE(items.size(), 2);
    QCOMPARE(items.at(0)->text(), QStringLiteral("На 1 час"));
    QCOMPARE(items.at(1)->text(), QStringLiteral("До завтрашнего утра"));
    items.at(0)->trigger();
    items.at(1)->trigger();
    QCOMPARE(requests.Made(),
        (std::vector<int> { IndexOf(&HomeDlg::pauseOneHourRequested), IndexOf(&HomeDlg::pauseUntilMorningRequested) }));

    // Paused while the menu is open: the menu goes, since the button under it now resumes.
    QTest::mouseClick(pause, Qt::LeftButton);
    QTRY_VERIFY(dlg->PauseMenu()->isVisible());
    const QString paused = QStringLiteral("Напоминания приостановлены до 08:00 завтра");
    dlg->SetPauseText(paused);
    QVERIFY(!dlg->PauseMenu()->isVisible());
    QCOMPARE(pause->text(), QStringLiteral("Продолжить"));
    QCOMPARE(pause->accessibleName(), QStringLiteral("Продолжить"));
    QVERIFY(dlg->PauseLabel()->isVisible());
    QCOMPARE(dlg->PauseLabel()->text(), paused);
    QTest::mouseClick(pause, Qt::LeftButton);
    QVERIFY(!dlg->PauseMenu()->isVisible());
    QCOMPARE(requests.Made().back(), IndexOf(&HomeDlg::resumeRequested));
    QCOMPARE(requests.Made().size(), std::size_t(3));

    dlg->SetPauseText(QString());
    QCOMPARE(pause->text(), QStringLiteral("Пауза"));
    QVERIFY(dlg->PauseLabel()->isHidden());
}

void TestHomeDlg::textsAreTheTraysInBothLanguages_data()
{
    QTest::addColumn<bool>("english");
    QTest::newRow("Russian") << false;
    QTest::newRow("English") << true;
}

// The buttons say what the tray's items say, in the language of the moment; every control has an
// accessible name, which is what it shows; in English no Russian is left.
void TestHomeDlg::textsAreTheTraysInBothLanguages()
{
    QFETCH(bool, english);
    if (english)
        UseEnglish();
    QWidget owner;
    TrayIcon tray(*m_texts, QIcon(), &owner);
    std::unique_ptr<HomeDlg> dlg = Open([] { return stats::TodaySummary { { 3, 4 }, 2, true, 5 }; });
    QVERIFY(dlg);

    struct Pair {
        Command command;
        int trayCommand;
    };
    for (const Pair& pair : { Pair { Command::Trainer, ID_TRAINER }, Pair { Command::WordEditor, ID_WORDEDITOR },
             Pair { Command::Statistics, ID_STATISTICS }, Pair { Command::Settings, ID_SETTINGS },
             Pair { Command::AskNow, ID_ASK_NOW }, Pair { Command::Help, ID_HELP }, Pair { Command::About, ID_ABOUT },
             Pair { Command::Quit, ID_QUIT } }) {
        QAction* item = TrayItem(tray.Menu(), pair.trayCommand);
        QVERIFY(item);
        QCOMPARE(dlg->Button(pair.command)->text(), item->text());
    }
    QCOMPARE(dlg->Button(Command::Pause)->text(), TrayPauseMenu(tray.Menu())->text());
    QCOMPARE(dlg->PauseMenu()->actions().at(0)->text(), TrayItem(tray.Menu(), ID_PAUSE_HOUR)->text());
    QCOMPARE(dlg->PauseMenu()->actions().at(1)->text(), TrayItem(tray.Menu(), ID_PAUSE_MORNING)->text());
    dlg->SetPauseText(QStringLiteral("paused"));
    QCOMPARE(dlg->Button(Command::Pause)->text(), TrayItem(tray.Menu(), ID_RESUME)->text());
    QCOMPARE(dlg->Button(Command::Close)->text(), english ? QStringLiteral("Close") : QStringLiteral("Закрыть"));
    QCOMPARE(dlg->windowTitle(), QStringLiteral("Lexicoach"));
    QCOMPARE(dlg->TodayGroup()->title(), english ? QStringLiteral("Today") : QStringLiteral("Сегодня"));

    QList<QWidget*> controls;
    for (QPushButton* button : dlg->findChildren<QPushButton*>())
        controls << button;
    QCOMPARE(controls.size(), HomeDlg::kCommands);
    for (QLabel* label : dlg->findChildren<QLabel*>()) {
        if (!label->isHidden())
            controls << label;
    }
    controls << dlg->TodayGroup();
    for (QWidget* control : controls) {
        const QString name = control->accessibleName();
        QVERIFY2(!name.isEmpty(), qPrintable(control->objectName()));
        QString shown;
        if (auto* button = qobject_cast<QPushButton*>(control))
            shown = button->text();
        else if (auto* label = qobject_cast<QLabel*>(control))
            shown = label->text();
        else
            shown = dlg->TodayGroup()->title();
        QCOMPARE(name, shown);
        if (english)
            QVERIFY2(!HasCyrillic(name), qPrintable(name));
    }
    QVERIFY(dlg->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
}

// The glance reads the word file through the gather function it was given: when the window shows,
// when it is brought up again while open, and when it shows again after being closed.
void TestHomeDlg::glanceIsGatheredFromTheWordFileEachTimeItShows()
{
    CDatabase* db = nullptr;
    QVERIFY(OpenWordBase(db, QString::fromLatin1(kWordBaseFileName), [] { QFAIL("table not created"); }));
    for (int score : { 0, 1, 5, 7 })
        QVERIFY(AddTestWord(db, QStringLiteral("w%1").arg(score), QStringLiteral("m"), score));
    // Yesterday's answer and the trainer's are not today's.
    QVERIFY(LogAnswer(db, { Today(0) - 1, 1, true, false }));
    QVERIFY(LogAnswer(db, { Today(9), 1, true, false }));
    QVERIFY(LogAnswer(db, { Today(10), 1, false, false }));
    QVERIFY(LogAnswer(db, { Today(11), 1, true, true }));

    int gathered = 0;
    int notShow = 5;
    std::unique_ptr<HomeDlg> dlg = Open([&] {
        ++gathered;
        return stats::GatherToday(db, { kNow, 0, notShow });
    });
    QVERIFY(dlg);
    QCOMPARE(gathered, 1);
    QCOMPARE(dlg->AnswersLabel()->text(), QStringLiteral("Ответов: 2, верных: 1 (50%)"));
    QCOMPARE(dlg->DueLabel()->text(), QStringLiteral("К повторению сейчас: 2"));
    QCOMPARE(dlg->LearnedLabel()->text(), QStringLiteral("Изучено слов: 2"));
    QCOMPARE(dlg->AnswersLabel()->accessibleName(), dlg->AnswersLabel()->text());

    // Answered meanwhile, brought up again while open.
    QVERIFY(LogAnswer(db, { Today(11, 30), 1, true, false }));
    dlg->ShowOnTop();
    QCOMPARE(gathered, 2);
    QCOMPARE(dlg->AnswersLabel()->text(), QStringLiteral("Ответов: 3, верных: 2 (67%)"));

    // Without a threshold nothing counts as learned, and the line goes.
    notShow = 0;
    dlg->close();
    QTRY_VERIFY(!dlg->isVisible());
    QCOMPARE(gathered, 2);
    dlg->ShowOnTop();
    QVERIFY(QTest::qWaitForWindowExposed(dlg.get()));
    QCOMPARE(gathered, 3);
    QCOMPARE(dlg->DueLabel()->text(), QStringLiteral("К повторению сейчас: 4"));
    QVERIFY(dlg->LearnedLabel()->isHidden());
    CloseDatabase(db);
}

void TestHomeDlg::closingOnlyHides_data()
{
    QTest::addColumn<int>("way");
    QTest::newRow("Close") << 0;
    QTest::newRow("Esc") << 1;
    QTest::newRow("close box") << 2;
}

void TestHomeDlg::closingOnlyHides()
{
    QFETCH(int, way);
    std::unique_ptr<HomeDlg> dlg = Open();
    QVERIFY(dlg);
    QPointer<HomeDlg> alive = dlg.get();
    Requests requests(dlg.get());
    switch (way) {
    case 0:
        QTest::mouseClick(dlg->Button(Command::Close), Qt::LeftButton);
        break;
    case 1:
        QTest::keyClick(dlg.get(), Qt::Key_Escape);
        break;
    default:
        dlg->close();
        break;
    }
    QTRY_VERIFY(!dlg->isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(alive);
    QCOMPARE(requests.Made(), std::vector<int> {});
    dlg->ShowOnTop();
    QVERIFY(QTest::qWaitForWindowExposed(dlg.get()));
}

void TestHomeDlg::everythingFits_data()
{
    QTest::addColumn<bool>("english");
    QTest::addColumn<bool>("paused");
    QTest::addColumn<stats::TodaySummary>("today");
    QTest::addColumn<QString>("shot");
    // A learner's day, and numbers in the thousands.
    const stats::TodaySummary day { { 19, 23 }, 7, true, 146 };
    const stats::TodaySummary large { { 1187, 1342 }, 1024, true, 2315 };
    QTest::newRow("Russian") << false << false << day << ".png";
    QTest::newRow("English") << true << false << day << "-en.png";
    QTest::newRow("Russian, large") << false << false << large << "";
    QTest::newRow("English, large") << true << false << large << "";
    QTest::newRow("Russian, paused") << false << true << large << "";
    QTest::newRow("English, paused") << true << true << large << "";
}

// Every line is whole within its label and every button's text within its button, none over
// another. With LEXIBELL_HOME_SHOTS set, the learner's day is saved there (the README's pictures).
void TestHomeDlg::everythingFits()
{
    QFETCH(bool, english);
    QFETCH(bool, paused);
    QFETCH(stats::TodaySummary, today);
    QFETCH(QString, shot);
    if (english)
        UseEnglish();
    std::unique_ptr<HomeDlg> dlg = Open([today] { return today; });
    QVERIFY(dlg);
    if (paused)
        dlg->SetPauseText((*m_texts)[UiText::PausedUntil].arg((*m_texts)[UiText::PauseEndTomorrow].arg("08:00")));
    dlg->adjustSize();
    QTest::qWait(0);
    for (QLabel* label : dlg->findChildren<QLabel*>()) {
        if (label->isHidden())
            continue;
        QVERIFY2(label->heightForWidth(label->width()) <= label->height(), qPrintable(label->text()));
        QVERIFY2(label->fontMetrics().horizontalAdvance(label->text()) <= label->contentsRect().width()
                || label->text().contains(u' '),
            qPrintable(label->text()));
    }
    for (QPushButton* button : dlg->findChildren<QPushButton*>()) {
        // The button's frame takes about 8 pixels.
        QVERIFY2(button->fontMetrics().horizontalAdvance(button->text()) + 8 <= button->contentsRect().width(),
            qPrintable(button->text()));
        QVERIFY(!button->geometry().intersects(dlg->TodayGroup()->geometry()));
    }
    const QList<QPushButton*> buttons = dlg->findChildren<QPushButton*>();
    for (QPushButton* a : buttons) {
        for (QPushButton* b : buttons)
            QVERIFY(a == b || !a->geometry().intersects(b->geometry()));
    }
    const QString shots = qEnvironmentVariable("LEXIBELL_HOME_SHOTS");
    if (!shots.isEmpty() && !shot.isEmpty())
        QVERIFY(dlg->grab().save(shots + shot));
}

QTEST_MAIN(TestHomeDlg)
#include "TestHomeDlg.moc"
