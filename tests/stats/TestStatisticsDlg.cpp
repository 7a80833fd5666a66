#include "support/EnglishTexts.h"
#include "support/TempHome.h"
#include "support/WordBaseFixture.h"

#include "app/CLexibellDlg.h"
#include "app/ReminderSchedule.h"
#include "app/TrayIcon.h"
#include "app/WindowOpener.h"
#include "platform/MessageBox.h"
#include "platform/TimerHost.h"
#include "resource.h"
#include "settings/Language.h"
#include "stats/BarChart.h"
#include "stats/StatisticsDlg.h"
#include "stats/StatisticsTexts.h"
#include "store/AnswerTable.h"
#include "store/ListTable.h"
#include "store/MemoryTable.h"
#include "store/Random.h"
#include "trainer/CPlayDlg.h"

#include <QAccessible>
#include <QAction>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <sqlite3.h>

#include <ctime>
#include <memory>
#include <optional>
#include <vector>

namespace {

// Noon of 15 June 2024 in Berlin, the zone the whole test runs in.
constexpr std::int64_t kNow = 1718445600;

// Matches the function type that the clock hook takes. With time standing still, "today" cannot
// roll over to the next day during a run, and logged times can be compared exactly.
std::int64_t FixedClock()
{
    return kNow;
}

// Local noon of the day so many days before today, and a second on for each answer.
std::int64_t DaysAgo(int days, int second = 0)
{
    // Going back by calendar date and then taking local noon keeps the result in the middle of the
    // intended day even where a clock change makes a day 23 or 25 hours long; subtracting
    // multiples of 86400 would drift by an hour there. Example: 29 days before 15 June is 17 May,
    // the first bar of a 30-day chart.
    return QDateTime(QDate(2024, 6, 15).addDays(-days), QTime(12, 0)).toSecsSinceEpoch() + second;
}

bool HasCyrillic(const QString& text)
{
    for (QChar c : text) {
        if (c.script() == QChar::Script_Cyrillic)
            return true;
    }
    return false;
}

// Looks at direct children only, not at grandchildren. The dynamic_cast works for any polymorphic
// T, with or without its own Q_OBJECT macro, and the result is in the parent's child order.
template <class T> QList<T*> ChildrenOf(QObject* parent)
{
    QList<T*> found;
    for (QObject* child : parent->children()) {
        if (auto* window = dynamic_cast<T*>(child))
            found << window;
    }
    return found;
}

} // namespace

// The statistics window on a fixture log, in both languages, and the way there from the tray; the
// answers of the reminder window and a trainer reaching the log.
class TestStatisticsDlg : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void barsAndTextsOfTheFixture_data();
    void barsAndTextsOfTheFixture();
    void barsArePaintedToScale();
    void scoresWithoutThresholdAndBoxes();
    void realisticWeeksFit_data();
    void realisticWeeksFit();
    void memoryFiguresInModeTwo_data();
    void memoryFiguresInModeTwo();
    void trayOpensOneWindowThatCloses();
    void reminderAndTrainerAnswersAreLogged();
    void chooserShowsOneListOrAll();

private:
    // A failing QVERIFY inside one of these helpers returns from that helper alone: the test is
    // marked as failed, but its body carries on with the next statement.
    void UseEnglish();
    void LogFixture();
    std::unique_ptr<StatisticsDlg> OpenWindow(int learningMode, int notShow);
    void Start();
    void Command(int id);

    std::unique_ptr<TempHome> m_home;
    // Handed to the windows by reference and reloaded in place when the language changes, so it
    // has to outlive both the main dialog and any statistics window.
    std::unique_ptr<CTextTable> m_texts;
    // The fixture's own connection, null whenever the fixture holds none. A test that closes it
    // early must set it to null as well, since cleanup passes it to CloseDatabase again.
    CDatabase* m_db = nullptr;
    std::unique_ptr<platform::ManualTimerHost> m_timers;
    std::unique_ptr<CLexibellDlg> m_dlg;
};

void TestStatisticsDlg::initTestCase()
{
    // The zone has to be set before any local time is computed. tzset makes the C library read the
    // changed variable; without it, day boundaries could follow the zone of the machine running
    // the tests.
    qputenv("TZ", "Europe/Berlin");
    tzset();
    lexrand::SetClockForTesting(&FixedClock);
}

void TestStatisticsDlg::cleanupTestCase()
{
    lexrand::SetClockForTesting(nullptr);
    platform::SetMessageBoxInterceptor({});
}

void TestStatisticsDlg::init()
{
    // The home comes first because the word base is opened by its bare file name and is looked up
    // inside the current home. No properties.ini exists yet, so the texts load in the default
    // language, Russian; English has to be asked for by the test.
    m_home = std::make_unique<TempHome>();
    m_texts = std::make_unique<CTextTable>();
    m_texts->LoadLanguage();
    m_timers = std::make_unique<platform::ManualTimerHost>();
    // QFAIL inside the lambda leaves only the lambda, but it still marks the test as failed;
    // QVERIFY then checks the result of opening separately.
    QVERIFY(OpenWordBase(m_db, QString::fromLatin1(kWordBaseFileName), [] { QFAIL("table not created"); }));
}

void TestStatisticsDlg::cleanup()
{
    // The main dialog goes first: it works with the texts and the timer host, which are released
    // further down. The temporary home goes last, after the database file in it has been closed.
    // Qt Test calls this after a failed test too, so an early return leaves nothing behind for the
    // next row.
    m_dlg.reset();
    TrayIcon::SetTrayAvailableForTesting({});
    CloseDatabase(m_db);
    m_db = nullptr;
    m_timers.reset();
    m_texts.reset();
    m_home.reset();
}

void TestStatisticsDlg::UseEnglish()
{
    QVERIFY(ChooseEnglish(m_home->path()));
    m_texts->LoadLanguage();
}

// Today 4 right and 1 wrong, yesterday 2 and 2, ten days ago 8 right, 12 days ago 1 wrong (both
// in the week before the last one), 40 days ago 5 right (beyond the chart); 3 trainer answers today.
// Words: scores -1, 0, 0, 2, 5 and 6 with NotShow 5.
void TestStatisticsDlg::LogFixture()
{
    // Every answer names word 1, whatever its day, because the figures checked here depend on the
    // time and kind of an answer and not on its word. The words themselves are added only after
    // the log is filled.
    auto log = [this](std::int64_t time, bool right, bool practice) {
        QVERIFY(LogAnswer(m_db, { time, 1, right, practice }));
    };
    for (int i = 0; i < 4; ++i)
        log(DaysAgo(0, i), true, false);
    log(DaysAgo(0, 10), false, false);
    // One right and two wrong trainer answers. They must appear in the practice count alone: if
    // they leaked into the reminder counts, today would read 5 right and 3 wrong instead of 4 and
    // 1.
    for (int i = 0; i < 3; ++i)
        log(DaysAgo(0, 20 + i), i == 0, true);
    for (int i = 0; i < 2; ++i) {
        log(DaysAgo(1, i), true, false);
        log(DaysAgo(1, 10 + i), false, false);
    }
    for (int i = 0; i < 8; ++i)
        log(DaysAgo(10, i), true, false);
    log(DaysAgo(12), false, false);
    for (int i = 0; i < 5; ++i)
        log(DaysAgo(40, i), true, false);
    // Names run from w1 to w6 in the order of the scores, so in a fresh table w4 has score 2 and
    // w5 has score 5; a later test refers to these two by id.
    int n = 0;
    for (int score : { -1, 0, 0, 2, 5, 6 })
        QVERIFY(AddTestWord(m_db, QStringLiteral("w%1").arg(++n), QStringLiteral("m"), score));
}

std::unique_ptr<StatisticsDlg> TestStatisticsDlg::OpenWindow(int learningMode, int notShow)
{
    // As the program makes it, with its choice of lists.
    auto dlg = std::make_unique<StatisticsDlg>(
        *m_texts,
        [this, learningMode, notShow](std::optional<qint64> list) {
            return stats::GatherStatistics(m_db, { kNow, learningMode, notShow }, list);
        },
        [this] { return ListNames(m_db); });
    dlg->setAttribute(Qt::WA_DeleteOnClose, false);
    dlg->show();
    if (!QTest::qWaitForWindowExposed(dlg.get()))
        return nullptr;
    return dlg;
}

void TestStatisticsDlg::barsAndTextsOfTheFixture_data()
{
    QTest::addColumn<bool>("english");
    QTest::addColumn<QString>("today");
    QTest::addColumn<QString>("yesterday");
    QTest::addColumn<QString>("emptyDay");
    QTest::addColumn<QString>("weeks");
    QTest::addColumn<QString>("practice");
    QTest::addColumn<QString>("wordsTitle");
    QTest::addColumn<QStringList>("columns");
    QTest::addColumn<QString>("learned");

    // The percentages follow from the fixture. The last 7 days hold 4+2 right and 1+2 wrong, 6 of
    // 9 or 66.7%, rounded to 67; the 7 days before hold 8 right and 1 wrong, 8 of 9 or 88.9%,
    // rounded to 89. The five answers of 40 days ago and the trainer's three are in neither
    // figure.
    QTest::newRow("Russian") << false << "15 июня: верно 4, неверно 1"
                             << "14 июня: верно 2, неверно 2"
                             << "17 мая: верно 0, неверно 0"
                             << "Верных ответов за последние 7 дней: 67% (6/9); за 7 дней до них: 89% (8/9)"
                             << "Ответов в тренажёре за эти 30 дней: 3"
                             << "Слова по числу верных ответов (порог 5)"
                             << QStringList { "Счёт <0, слов: 1", "Счёт 0, слов: 2", "Счёт 1, слов: 0",
                                    "Счёт 2, слов: 1", "Счёт 3, слов: 0", "Счёт 4, слов: 0", "Изучено слов: 2" }
                             << "Изучено слов: 2";
    QTest::newRow("English") << true << "15 June: 4 right, 1 wrong"
                             << "14 June: 2 right, 2 wrong"
                             << "17 May: 0 right, 0 wrong"
                             << "Right answers in the last 7 days: 67% (6/9); in the 7 days before: 89% (8/9)"
                             << "Trainer answers in these 30 days: 3"
                             << "Words by score (threshold 5)"
                             << QStringList { "Score <0, words: 1", "Score 0, words: 2", "Score 1, words: 0",
                                    "Score 2, words: 1", "Score 3, words: 0", "Score 4, words: 0", "Words learned: 2" }
                             << "Words learned: 2";
}

// What a screen reader reads: each day's bar and each column of words by its accessible name,
// the lines as they are written.
void TestStatisticsDlg::barsAndTextsOfTheFixture()
{
    QFETCH(bool, english);
    QFETCH(QString, today);
    QFETCH(QString, yesterday);
    QFETCH(QString, emptyDay);
    QFETCH(QString, weeks);
    QFETCH(QString, practice);
    QFETCH(QString, wordsTitle);
    QFETCH(QStringList, columns);
    QFETCH(QString, learned);

    // The language is switched before the window is built, so its texts are English from the
    // start.
    if (english)
        UseEnglish();
    LogFixture();
    std::unique_ptr<StatisticsDlg> dlg = OpenWindow(0, 5);
    QVERIFY(dlg);
    QCOMPARE(dlg->windowTitle(), english ? QStringLiteral("Statistics") : QStringLiteral("Статистика"));

    BarChart* days = dlg->DaysChart();
    QCOMPARE(days->Bars().size(), std::size_t(30));
    QAccessibleInterface* chart = QAccessible::queryAccessibleInterface(days);
    QVERIFY(chart);
    QCOMPARE(chart->text(QAccessible::Name), m_texts->operator[](UiText::StatsAnswersTitle));
    QCOMPARE(chart->childCount(), 30);
    QStringList names;
    for (int i = 0; i < chart->childCount(); ++i)
        names << chart->child(i)->text(QAccessible::Name);
    // Bars run from the oldest day to the newest: index 29 is today, 28 yesterday, and 0 the day
    // 29 days back, on which nothing was logged.
    QCOMPARE(names.at(29), today);
    QCOMPARE(names.at(28), yesterday);
    QCOMPARE(names.at(0), emptyDay);
    // Every day has its own text, and the description holds them all in order.
    QCOMPARE(names.removeDuplicates(), 0);
    QCOMPARE(chart->text(QAccessible::Description), names.join(u'\n'));
    // Each day's bar child stands over that day's column.
    for (int i = 0; i < 30; ++i)
        QCOMPARE(days->BarItem(i)->geometry(), days->ColumnRect(i));

    QCOMPARE(dlg->WeeksLabel()->text(), weeks);
    QCOMPARE(dlg->PracticeLabel()->text(), practice);
    QCOMPARE(dlg->WordsTitle()->text(), wordsTitle);
    QCOMPARE(dlg->LearnedLabel()->text(), learned);
    QAccessibleInterface* words = QAccessible::queryAccessibleInterface(dlg->WordsChart());
    QVERIFY(words);
    QCOMPARE(words->text(QAccessible::Name), wordsTitle);
    QStringList columnNames;
    for (int i = 0; i < words->childCount(); ++i)
        columnNames << words->child(i)->text(QAccessible::Name);
    QCOMPARE(columnNames, columns);

    // Russian is the default, so a text that missed translation would show up as Cyrillic.
    // findChildren covers all descendants but not the window itself, which is why it is added to
    // the list.
    if (english) {
        QList<QWidget*> widgets = dlg->findChildren<QWidget*>();
        widgets << dlg.get();
        for (QWidget* widget : widgets) {
            for (const QString& text :
                { widget->accessibleName(), widget->accessibleDescription(), widget->toolTip(), widget->windowTitle() })
                QVERIFY2(!HasCyrillic(text), qPrintable(text));
            if (auto* label = qobject_cast<QLabel*>(widget))
                QVERIFY2(!HasCyrillic(label->text()), qPrintable(label->text()));
        }
        QCOMPARE(dlg->CloseButton()->text(), QStringLiteral("Close"));
    }
}

// The bars stand on one line, today's on the right; each segment is as tall as its value on the
// scale, the wrong answers on top of the right ones, in their colours.
void TestStatisticsDlg::barsArePaintedToScale()
{
    LogFixture();
    std::unique_ptr<StatisticsDlg> dlg = OpenWindow(0, 5);
    QVERIFY(dlg);
    BarChart* days = dlg->DaysChart();
    // The highest day holds 8 answers: the scale goes to 10.
    QCOMPARE(days->ScaleTop(), 10);
    const QRect plotBottom = days->SegmentRect(19, 0); // ten days ago, 8 right
    // The unit below is derived from this bar, so an empty rectangle would make all later
    // comparisons meaningless.
    QVERIFY(!plotBottom.isEmpty());
    const int baseline = plotBottom.bottom();
    const double unit = plotBottom.height() / 8.0;
    // With at least 3 pixels to an answer, the tolerance of 1 pixel allowed for rounding cannot
    // hide a bar that is off by a whole answer.
    QVERIFY(unit >= 3);

    struct Expected {
        int bar;
        int right;
        int wrong;
    };
    // Bar index is 29 minus the days ago: ten days ago is 19, twelve days ago is 17. The cases
    // cover both colours stacked, right alone, wrong alone and an empty day.
    for (const Expected& e : { Expected { 29, 4, 1 }, Expected { 28, 2, 2 }, Expected { 19, 8, 0 },
             Expected { 17, 0, 1 }, Expected { 0, 0, 0 } }) {
        const QRect right = days->SegmentRect(e.bar, 0);
        const QRect wrong = days->SegmentRect(e.bar, 1);
        QCOMPARE(right.isEmpty(), e.right == 0);
        QCOMPARE(wrong.isEmpty(), e.wrong == 0);
        if (e.right) {
            QCOMPARE(right.bottom(), baseline);
            QVERIFY2(qAbs(right.height() - e.right * unit) <= 1.0, qPrintable(QString::number(right.height())));
        }
        if (e.wrong) {
            // QRect::bottom() is the last row inside the rectangle, so top() - 1 means that the
            // wrong segment sits directly on the right one, with neither gap nor overlap. Without
            // right answers it starts from the common baseline.
            QCOMPARE(wrong.bottom(), e.right ? right.top() - 1 : baseline);
            QVERIFY2(qAbs(wrong.height() - e.wrong * unit) <= 1.0, qPrintable(QString::number(wrong.height())));
        }
    }
    for (int i = 1; i < 30; ++i)
        QVERIFY(days->ColumnRect(i).left() > days->ColumnRect(i - 1).right());
    QVERIFY(days->LabelShown(29));

    const QImage image = days->grab().toImage();
    // On a scaled display the grabbed image has more pixels than the widget has units, so widget
    // coordinates are multiplied by the ratio before a pixel is read.
    const qreal ratio = image.devicePixelRatio();
    auto colourAt = [&image, ratio](QPoint point) { return image.pixelColor(point * ratio); };
    QCOMPARE(colourAt(days->SegmentRect(29, 0).center()), StatisticsDlg::kRight);
    QCOMPARE(colourAt(days->SegmentRect(29, 1).center()), StatisticsDlg::kWrong);
    QCOMPARE(colourAt(days->SegmentRect(17, 1).center()), StatisticsDlg::kWrong);
    // Above today's stack there is no bar.
    const QPoint above(days->SegmentRect(29, 1).center().x(), days->SegmentRect(29, 1).top() - 3);
    QVERIFY(colourAt(above) != StatisticsDlg::kRight && colourAt(above) != StatisticsDlg::kWrong);

    // The learned words in a colour of their own.
    BarChart* words = dlg->WordsChart();
    // Threshold 5 gives one column below zero, five for scores 0 to 4, and one for all learned
    // words. Asked words are drawn as segment 0 and learned ones as segment 1, so the last column
    // has its first segment empty.
    QCOMPARE(words->Bars().size(), std::size_t(7));
    const QImage wordsImage = words->grab().toImage();
    QCOMPARE(wordsImage.pixelColor(words->SegmentRect(1, 0).center() * ratio), StatisticsDlg::kAsked);
    QVERIFY(words->SegmentRect(6, 0).isEmpty());
    QCOMPARE(wordsImage.pixelColor(words->SegmentRect(6, 1).center() * ratio), StatisticsDlg::kLearned);
    // 2 words at score 0 stand twice as high as 1 below 0.
    QVERIFY(qAbs(words->SegmentRect(1, 0).height() - 2 * words->SegmentRect(0, 0).height()) <= 1);
}

// Without a threshold no word counts as learned and the window says so; in spaced repetition the
// words stand by box.
void TestStatisticsDlg::scoresWithoutThresholdAndBoxes()
{
    LogFixture();
    {
        // A threshold of 0 means none. The columns then run up to the highest score present, 6,
        // and no learned column follows.
        std::unique_ptr<StatisticsDlg> dlg = OpenWindow(0, 0);
        QVERIFY(dlg);
        QCOMPARE(dlg->WordsTitle()->text(),
            QStringLiteral("Слова по числу верных ответов (порога нет: спрашиваются все слова)"));
        QVERIFY(dlg->LearnedLabel()->isHidden());
        QStringList columns;
        for (const BarChart::Bar& bar : dlg->WordsChart()->Bars())
            columns << bar.label;
        QCOMPARE(columns, (QStringList { "<0", "0", "1", "2", "3", "4", "5", "6" }));
    }
    // Words 4 and 5 in box 2, the others new.
    QCOMPARE(
        sqlite3_exec(m_db->Handle(), "INSERT INTO table_progress VALUES(4,2,0),(5,2,0)", nullptr, nullptr, nullptr),
        SQLITE_OK);
    // The threshold of 5 is passed on purpose along with the box mode: w5 and w6 reach it by
    // score, yet the learned count must stay 0, as boxes alone decide here. Words 1, 2, 3 and 6
    // have no progress row and therefore count in box 0.
    std::unique_ptr<StatisticsDlg> dlg = OpenWindow(1, 5);
    QVERIFY(dlg);
    QCOMPARE(dlg->WordsTitle()->text(), QStringLiteral("Слова по коробкам"));
    QStringList columns;
    for (const BarChart::Bar& bar : dlg->WordsChart()->Bars())
        columns << bar.text;
    QCOMPARE(columns,
        (QStringList { "Коробка 0, слов: 4", "Коробка 1, слов: 0", "Коробка 2, слов: 2", "Коробка 3, слов: 0",
            "Коробка 4, слов: 0", "Коробка 5, слов: 0", "Коробка 6, слов: 0", "Коробка 7, слов: 0",
            "Изучено слов: 0" }));
    QCOMPARE(dlg->LearnedLabel()->text(), QStringLiteral("Изучено слов: 0"));
}

void TestStatisticsDlg::realisticWeeksFit_data()
{
    QTest::addColumn<bool>("english");
    QTest::newRow("Russian") << false;
    QTest::newRow("English") << true;
}

// Three and a half weeks of a learner's answers in spaced repetition, words in every box: every
// text is whole, the day labels do not run into each other, the charts have their room; and the
// same in learning mode 2, with what the model of memory expects. With LEXIBELL_STATS_SHOTS and
// LEXIBELL_STATS_MEMORY_SHOT set, the windows are saved there (the README's pictures).
void TestStatisticsDlg::realisticWeeksFit()
{
    QFETCH(bool, english);
    if (english)
        UseEnglish();
    // Answers a day, right and wrong, over the last 24 days; weekends lighter, two days off.
    const int right[] = { 6, 9, 7, 0, 8, 11, 4, 3, 9, 10, 8, 12, 7, 2, 0, 10, 9, 13, 11, 8, 5, 3, 12, 7 };
    const int wrong[] = { 4, 3, 3, 0, 3, 2, 2, 1, 3, 2, 3, 2, 2, 1, 0, 2, 3, 1, 2, 2, 1, 1, 2, 1 };
    constexpr int kLogged = static_cast<int>(std::size(right));
    for (int d = 0; d < kLogged; ++d) {
        const int ago = kLogged - 1 - d;
        for (int i = 0; i < right[d]; ++i)
            QVERIFY(LogAnswer(m_db, { DaysAgo(ago, 60 * i), 1, true, false }));
        for (int i = 0; i < wrong[d]; ++i)
            QVERIFY(LogAnswer(m_db, { DaysAgo(ago, 60 * i + 30), 1, false, false }));
        if (d % 5 == 2)
            QVERIFY(LogAnswer(m_db, { DaysAgo(ago, 7), 1, true, true }));
    }
    std::vector<std::pair<QByteArray, QByteArray>> words;
    for (int i = 0; i < 260; ++i)
        words.emplace_back("w" + QByteArray::number(i), "m");
    AddTestWordsAtOnce(m_db, words);
    QCOMPARE(sqlite3_exec(m_db->Handle(),
                 "INSERT INTO table_progress SELECT id, CASE WHEN id<=40 THEN 1 WHEN id<=72 THEN 2 WHEN id<=98 THEN 3 "
                 "WHEN id<=117 THEN 4 WHEN id<=131 THEN 5 WHEN id<=140 THEN 6 WHEN id<=146 THEN 7 ELSE 8 END, 0 "
                 "FROM table_words WHERE id<=165",
                 nullptr, nullptr, nullptr),
        SQLITE_OK);

    std::unique_ptr<StatisticsDlg> dlg = OpenWindow(1, 0);
    QVERIFY(dlg);
    QCOMPARE(dlg->Shown().words.learned, 19);
    QCOMPARE(dlg->Shown().words.columns.front().words, 95);

    for (QLabel* label : dlg->findChildren<QLabel*>()) {
        if (label->isHidden())
            continue;
        QVERIFY2(label->heightForWidth(label->width()) <= label->height(), qPrintable(label->text()));
    }
    for (BarChart* chart : { dlg->DaysChart(), dlg->WordsChart() }) {
        QVERIFY(chart->width() >= chart->sizeHint().width());
        QVERIFY(chart->height() >= chart->sizeHint().height());
        // Shown labels stay apart: two shown labels are as far apart as the widest one needs.
        int widest = 0;
        for (const BarChart::Bar& bar : chart->Bars())
            widest = qMax(widest, chart->fontMetrics().horizontalAdvance(bar.label));
        int last = -1;
        for (int i = 0; i < static_cast<int>(chart->Bars().size()); ++i) {
            if (!chart->LabelShown(i))
                continue;
            if (last >= 0)
                QVERIFY(chart->ColumnRect(i).center().x() - chart->ColumnRect(last).center().x() > widest);
            last = i;
        }
        QVERIFY(chart->LabelShown(static_cast<int>(chart->Bars().size()) - 1));
    }
    const QString shots = qEnvironmentVariable("LEXIBELL_STATS_SHOTS");
    if (!shots.isEmpty())
        QVERIFY(dlg->grab().save(shots + (english ? QStringLiteral("-en.png") : QStringLiteral(".png"))));

    // The same learner by the model of memory: scores from 0 to 6, and a memory of the words met,
    // answered over the last three weeks with stabilities from hours to months.
    QCOMPARE(sqlite3_exec(m_db->Handle(),
                 "UPDATE table_words SET CountRight = CASE WHEN id > 165 THEN 0 ELSE id % 7 END;"
                 "INSERT INTO table_memory(WordId,Stability,Difficulty,Reviewed,Due,Introduced,RightAt,Band) "
                 "SELECT id, 0.2 * (1 + id % 9) * (1 + id % 9), 5, 1718445600 - (id * 7919) % 1814400, "
                 "1718445600 - (id * 7919) % 1814400 + 86400 * (1 + id % 23), 1716000000, 0, "
                 "CAST(round(ln(0.2 * (1 + id % 9) * (1 + id % 9)) * 8) AS INTEGER) FROM table_words WHERE id <= 165",
                 nullptr, nullptr, nullptr),
        SQLITE_OK);
    std::unique_ptr<StatisticsDlg> byModel = OpenWindow(2, 5);
    QVERIFY(byModel);
    QVERIFY(byModel->MemoryTitle()->isVisible());
    for (QLabel* label : byModel->findChildren<QLabel*>()) {
        if (!label->isHidden())
            QVERIFY2(label->heightForWidth(label->width()) <= label->height(), qPrintable(label->text()));
    }
    const QString memoryShot = qEnvironmentVariable("LEXIBELL_STATS_MEMORY_SHOT");
    if (!memoryShot.isEmpty())
        QVERIFY(byModel->grab().save(memoryShot + (english ? QStringLiteral("-en.png") : QStringLiteral(".png"))));
}

void TestStatisticsDlg::memoryFiguresInModeTwo_data()
{
    QTest::addColumn<bool>("english");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("Russian") << false
                             << QStringList { "Что ожидает модель памяти", "Слов, которые вы вспомните сейчас: около 3",
                                    "Через неделю, если ничего не спрашивать: около 2",
                                    "К повторению сегодня, слов: 2" };
    QTest::newRow("English") << true
                             << QStringList { "What the memory model expects", "Words you would recall now: about 3",
                                    "In a week, if nothing is asked: about 2", "Due today: 2" };
}

// In learning mode 2 the window adds what the model of memory expects, below the words by score,
// each line a label a screen reader reads as written; the other modes show none of it.
void TestStatisticsDlg::memoryFiguresInModeTwo()
{
    QFETCH(bool, english);
    QFETCH(QStringList, lines);
    if (english)
        UseEnglish();
    LogFixture();
    // Words 1 and 2 were answered a day ago, stable for a day: 0.9 each now, due today (at noon);
    // word 3 an hour ago, stable for a month; the others never met by the model.
    for (const qint64 id : { 1, 2 })
        QVERIFY(SaveWordMemory(m_db, { id, 1, 5, kNow - 86400, kNow, 0 }, kNow - 86400));
    QVERIFY(SaveWordMemory(m_db, { 3, 30, 5, kNow - 3600, kNow + 30 * 86400, kNow - 3600 }, kNow - 3600));

    std::unique_ptr<StatisticsDlg> dlg = OpenWindow(2, 5);
    QVERIFY(dlg);
    QVERIFY(dlg->MemoryTitle()->isVisible());
    QStringList shown { dlg->MemoryTitle()->text() };
    for (QLabel* line : dlg->MemoryLines()) {
        QVERIFY(line->isVisible());
        shown << line->text();
        QAccessibleInterface* read = QAccessible::queryAccessibleInterface(line);
        QVERIFY(read);
        QCOMPARE(read->text(QAccessible::Name), line->text());
        QCOMPARE(line->accessibleDescription(), lines.front());
        // Below the words' chart, in order.
        QVERIFY(line->geometry().top() > dlg->WordsChart()->geometry().bottom());
    }
    QCOMPARE(shown, lines);
    // The words by score as in the first mode: scores keep counting.
    QCOMPARE(dlg->WordsTitle()->text(), m_texts->operator[](UiText::StatsScoresTitle).arg(5));

    for (const int mode : { 0, 1 }) {
        std::unique_ptr<StatisticsDlg> other = OpenWindow(mode, 5);
        QVERIFY(other);
        QVERIFY(other->MemoryTitle()->isHidden());
        for (QLabel* line : other->MemoryLines())
            QVERIFY(line->isHidden());
    }
}

void TestStatisticsDlg::Start()
{
    m_dlg = std::make_unique<CLexibellDlg>(*m_texts, m_timers.get());
    m_dlg->Create();
    if (!m_dlg->isVisible())
        m_dlg->show();
    // The dialog hides itself once the event loop runs. Waiting for that brings it to its resting
    // state in the tray before a test sends commands.
    QTRY_VERIFY(!m_dlg->isVisible());
}

void TestStatisticsDlg::Command(int id)
{
    QMenu* menu = m_dlg->Tray()->Menu();
    QVERIFY(menu);
    // Emitted by hand because the menu is never really opened here; anything the program does just
    // before showing it happens as it would for a user.
    emit menu->aboutToShow();
    for (QAction* action : menu->actions()) {
        // Commands are matched by the id in the action's data and not by caption, so the lookup
        // works in either language.
        if (action->data().toInt() == id) {
            action->trigger();
            return;
        }
    }
    QFAIL(qPrintable(QStringLiteral("no menu command %1").arg(id)));
}

// The tray's item opens the window; asked for again, the same window shows what has been logged
// since; closed, it is gone.
void TestStatisticsDlg::trayOpensOneWindowThatCloses()
{
    LogFixture();
    CloseDatabase(m_db);
    m_db = nullptr;
    Start();
    Command(ID_STATISTICS);
    QPointer<StatisticsDlg> window = m_dlg->Windows()->Statistics();
    QVERIFY(window);
    QTRY_VERIFY(window->isVisible());
    QCOMPARE(window->parent(), m_dlg.get());
    QCOMPARE(window->Shown().days.back().answers, (AnswerCounts { 4, 1, 3 }));

    QCOMPARE(window->windowTitle(), QStringLiteral("Статистика"));

    // An answer given and the language changed meanwhile: the window asked for again shows both.
    QVERIFY(LogAnswer(m_dlg->m_db, { kNow, 1, false, false }));
    UseEnglish();
    Command(ID_STATISTICS);
    QCOMPARE(m_dlg->Windows()->Statistics(), window.data());
    QCOMPARE(ChildrenOf<StatisticsDlg>(m_dlg.get()).size(), 1);
    QCOMPARE(window->Shown().days.back().answers, (AnswerCounts { 4, 2, 3 }));
    QCOMPARE(window->DaysChart()->BarItem(29)->accessibleName(), QStringLiteral("15 June: 4 right, 2 wrong"));
    QCOMPARE(window->windowTitle(), QStringLiteral("Statistics"));
    QCOMPARE(window->CloseButton()->text(), QStringLiteral("Close"));
    QCOMPARE(window->DaysChart()->accessibleName(), QStringLiteral("Answers in the last 30 days"));

    QTest::mouseClick(window->CloseButton(), Qt::LeftButton);
    QTRY_VERIFY(!window);
    QVERIFY(!m_dlg->Windows()->Statistics());
    // Esc closes a new one as well.
    Command(ID_STATISTICS);
    window = m_dlg->Windows()->Statistics();
    QVERIFY(window);
    QTest::keyClick(window.data(), Qt::Key_Escape);
    QTRY_VERIFY(!window);
}

// The reminder window's answers are logged as such, a trainer's as practice, at the program's clock.
void TestStatisticsDlg::reminderAndTrainerAnswersAreLogged()
{
    for (const char* word : { "дом", "кот", "лес" })
        QVERIFY(AddTestWord(m_db, QString::fromUtf8(word), QStringLiteral("m-") + QString::fromUtf8(word)));
    CloseDatabase(m_db);
    m_db = nullptr;
    QFile ini(m_home->file(QStringLiteral("properties.ini")));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write("[Properties]\nTimerMin=5\nTimerMax=5\nTAutoClose=10\nNotShow=0\n");
    ini.close();
    Start();

    // Expires the reminder by hand, so the quiz appears at once without waiting for the interval
    // set above.
    QVERIFY(m_timers->Expire(ReminderSchedule::kReminderTimerId));
    // The word id is read before the click, since answering may move the quiz on.
    const QString reminderWord = m_dlg->m_quiz.m_strWordId;
    QTest::mouseClick(m_dlg->GetDlgItem(m_dlg->GetAnswerButtonId(m_dlg->m_quiz.m_nRightIndex)), Qt::LeftButton);

    Command(ID_TRAINER);
    CPlayDlg* trainer = ChildrenOf<CPlayDlg>(m_dlg.get()).value(0);
    QVERIFY(trainer);
    const QString trainerWord = trainer->m_quiz.m_strWordId;
    // Stepping to the next of the three buttons, with wrap-around, can never hit the right one: a
    // right index of 2 gives 0.
    const int wrong = (trainer->m_quiz.m_nRightIndex + 1) % 3;
    QTest::mouseClick(trainer->GetDlgItem(trainer->GetAnswerButtonId(wrong)), Qt::LeftButton);

    ResultTable rows;
    // The fixed clock gives both answers the same time, so only the row id shows which was logged
    // first.
    QVERIFY(QuerySql(
        m_dlg->m_db, QStringLiteral("SELECT Time,WordId,Right,Practice FROM table_answers ORDER BY id"), 4, rows));
    QCOMPARE(rows,
        (ResultTable {
            { QString::number(kNow), reminderWord, "1", "0" }, { QString::number(kNow), trainerWord, "0", "1" } }));
}

// The window from the tray offers all lists and each list by name; one list shows the answers to
// its words and its words alone, and stays chosen when the window is asked for again while the
// file has it. Answers to a deleted word count only for all.
void TestStatisticsDlg::chooserShowsOneListOrAll()
{
    QVERIFY(RenameList(m_db, 1, QStringLiteral("English")));
    const qint64 de = CreateList(m_db, QStringLiteral("Deutsch")).value_or(0);
    QCOMPARE(de, 2);
    qint64 house = 0, cat = 0, gone = 0;
    QVERIFY(AddWordToList(m_db, 1, QStringLiteral("house"), QStringLiteral("дом"), &house));
    QVERIFY(AddWordToList(m_db, de, QStringLiteral("die Katze"), QStringLiteral("кошка"), &cat));
    QVERIFY(AddWordToList(m_db, de, QStringLiteral("weg"), QStringLiteral("прочь"), &gone));
    QVERIFY(
        ExecSql(m_db, QStringLiteral("UPDATE table_words SET CountRight = 2 WHERE id = ?"), { QString::number(cat) }));
    for (int i = 0; i < 3; ++i)
        QVERIFY(LogAnswer(m_db, { DaysAgo(0, i), house, true, false }));
    QVERIFY(LogAnswer(m_db, { DaysAgo(0, 10), cat, false, false }));
    QVERIFY(LogAnswer(m_db, { DaysAgo(0, 11), cat, true, true }));
    QVERIFY(LogAnswer(m_db, { DaysAgo(1), gone, true, false }));
    QVERIFY(DeleteWords(m_db, std::vector<qint64> { gone }));
    CloseDatabase(m_db);
    m_db = nullptr;
    Start();
    Command(ID_STATISTICS);
    QPointer<StatisticsDlg> window = m_dlg->Windows()->Statistics();
    QVERIFY(window);
    QComboBox* chooser = window->ListChooser();
    QVERIFY(chooser && chooser->isVisible());
    const auto items = [chooser] {
        QStringList texts;
        for (int i = 0; i < chooser->count(); ++i)
            texts << chooser->itemText(i);
        return texts;
    };
    QCOMPARE(items(), (QStringList { "Все списки", "English", "Deutsch" }));
    QCOMPARE(chooser->currentIndex(), 0);
    QCOMPARE(window->Shown().days.back().answers, (AnswerCounts { 3, 1, 1 }));
    QCOMPARE(window->Shown().days[28].answers, (AnswerCounts { 1, 0, 0 }));

    // Chosen by the keyboard, as a user does.
    QTest::keyClick(chooser, Qt::Key_Down);
    QTest::keyClick(chooser, Qt::Key_Down);
    QCOMPARE(chooser->currentText(), QStringLiteral("Deutsch"));
    QCOMPARE(window->Lists().Chosen(), std::optional<qint64>(de));
    QCOMPARE(window->Shown().days.back().answers, (AnswerCounts { 0, 1, 1 }));
    QCOMPARE(window->Shown().days[28].answers, (AnswerCounts {}));
    QCOMPARE(window->DaysChart()->BarItem(29)->accessibleName(), QStringLiteral("15 июня: верно 0, неверно 1"));
    QCOMPARE(window->PracticeLabel()->text(), QStringLiteral("Ответов в тренажёре за эти 30 дней: 1"));
    std::vector<int> words;
    for (const stats::WordColumn& column : window->Shown().words.columns)
        words.push_back(column.words);
    // NotShow missing: no threshold; the one word at score 2.
    QCOMPARE(words, (std::vector<int> { 0, 0, 0, 1 }));

    // Asked for again, with one more answer to the list: the list stays chosen.
    QVERIFY(LogAnswer(m_dlg->m_db, { kNow, cat, true, false }));
    Command(ID_STATISTICS);
    QCOMPARE(chooser->currentText(), QStringLiteral("Deutsch"));
    QCOMPARE(window->Shown().days.back().answers, (AnswerCounts { 1, 1, 1 }));

    // Its list deleted, the window shows all when asked for again.
    QVERIFY(DeleteList(m_dlg->m_db, de));
    Command(ID_STATISTICS);
    QCOMPARE(items(), (QStringList { "Все списки", "English" }));
    QCOMPARE(chooser->currentIndex(), 0);
    QCOMPARE(window->Lists().Chosen(), std::nullopt);
    QCOMPARE(window->Shown().days.back().answers, (AnswerCounts { 4, 1, 1 }));
}

// The test class is declared in this source file, so the moc output has to be included here as
// well; without it the class's meta-object code would be missing when linking.
QTEST_MAIN(TestStatisticsDlg)
#include "TestStatisticsDlg.moc"
