#include "support/TempHome.h"
#include "support/WordBaseFixture.h"

#include "app/CLexibellDlg.h"
#include "app/ReminderSchedule.h"
#include "platform/TimerHost.h"
#include "resource.h"
#include "settings/Language.h"
#include "store/Database.h"
#include "store/WordBase.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QTest>

#include <memory>

// The keyboard on a real display (run under Xvfb, on the X11 platform, with no window manager, so
// nothing but the program decides where the keyboard goes): a timed reminder leaves it with the
// program the person is typing in; a question the person asked for takes it.
class TestReminderFocus : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void timedReminderLeavesTheKeyboardWhereItIs();
    void askedForQuestionTakesTheKeyboard();
    void timedReminderAfterAnAskedOneLeavesItAgain();

private:
    void Start();
    void TypeElsewhere();

    std::unique_ptr<TempHome> m_home;
    std::unique_ptr<CTextTable> m_texts;
    std::unique_ptr<platform::ManualTimerHost> m_timers;
    std::unique_ptr<CLexibellDlg> m_dlg;
    // The program the person is typing in.
    std::unique_ptr<QLineEdit> m_editor;
};

void TestReminderFocus::init()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    m_home = std::make_unique<TempHome>();
    QFile ini(m_home->file(QStringLiteral("properties.ini")));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write("[Properties]\nTimerMin=30\nTimerMax=30\nTAutoClose=10\nNotShow=0\n");
    ini.close();
    CDatabase* db = nullptr;
    QVERIFY(OpenWordBase(db, QString::fromLatin1(kWordBaseFileName), [] {}));
    for (const char* word : { "дом", "кот", "лес" })
        QVERIFY(AddTestWord(db, QString::fromUtf8(word), QStringLiteral("meaning")));
    CloseDatabase(db);
    m_texts = std::make_unique<CTextTable>();
    m_timers = std::make_unique<platform::ManualTimerHost>();
}

void TestReminderFocus::cleanup()
{
    m_dlg.reset();
    m_editor.reset();
    m_timers.reset();
    m_texts.reset();
    m_home.reset();
}

void TestReminderFocus::Start()
{
    m_dlg = std::make_unique<CLexibellDlg>(*m_texts, m_timers.get());
    m_dlg->Create();
    if (!m_dlg->isVisible())
        m_dlg->show();
    QTRY_VERIFY(!m_dlg->isVisible());
}

void TestReminderFocus::TypeElsewhere()
{
    if (!m_editor) {
        m_editor = std::make_unique<QLineEdit>();
        m_editor->setGeometry(20, 20, 300, 30);
        m_editor->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_editor.get()));
    }
    m_editor->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_editor.get()));
    QCOMPARE(QApplication::focusWidget(), m_editor.get());
}

void TestReminderFocus::timedReminderLeavesTheKeyboardWhereItIs()
{
    Start();
    TypeElsewhere();
    QVERIFY(m_timers->Expire(ReminderSchedule::kReminderTimerId));
    QVERIFY(QTest::qWaitForWindowExposed(m_dlg.get()));
    // Every request of the program has reached the display, and what came back is handled.
    QGuiApplication::sync();
    QCoreApplication::processEvents();
    QVERIFY(m_editor->isActiveWindow());
    QVERIFY(!m_dlg->isActiveWindow());
    QCOMPARE(QApplication::focusWidget(), m_editor.get());
}

void TestReminderFocus::askedForQuestionTakesTheKeyboard()
{
    Start();
    TypeElsewhere();
    m_dlg->AskNow();
    QVERIFY(QTest::qWaitForWindowActive(m_dlg.get()));
    QVERIFY(!m_editor->isActiveWindow());
    // On the question text, where Space and Enter answer nothing and the digits do.
    QCOMPARE(QApplication::focusWidget(), m_dlg->GetDlgItem(IDC_QUESTION));
    QCOMPARE(m_dlg->Schedule()->GetState(), ReminderSchedule::Asking);
}

void TestReminderFocus::timedReminderAfterAnAskedOneLeavesItAgain()
{
    Start();
    TypeElsewhere();
    m_dlg->AskNow();
    QVERIFY(QTest::qWaitForWindowActive(m_dlg.get()));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QTRY_VERIFY(!m_dlg->isVisible());

    TypeElsewhere();
    QVERIFY(m_timers->Expire(ReminderSchedule::kReminderTimerId));
    QVERIFY(QTest::qWaitForWindowExposed(m_dlg.get()));
    QGuiApplication::sync();
    QCoreApplication::processEvents();
    QVERIFY(m_editor->isActiveWindow());
    QVERIFY(!m_dlg->isActiveWindow());
}

QTEST_MAIN(TestReminderFocus)
#include "TestReminderFocus.moc"
