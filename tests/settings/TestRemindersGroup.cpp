/*
 * Checks the reminders group by itself, in a further settings dialog built from that one group and
 * without the main dialog. A test writes properties.ini into the temporary home, or leaves it out,
 * before Open builds the dialog, and then compares the controls with the stored keys. After OK,
 * Wrote() and the bytes of the file show that only changed settings are stored. Whether
 * notifications can ask is known only some time after opening, so the tests that depend on it wait
 * for the label with the reason.
 */
#include "support/EnglishTexts.h"
#include "support/TempHome.h"
#include "support/TextFit.h"

#include "settings/FurtherSettingsDlg.h"
#include "settings/IniFile.h"
#include "settings/Language.h"
#include "settings/RemindersGroup.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimeEdit>

#include <memory>

// The further settings' group "Reminders": what it shows of the stored keys, and what it writes.
namespace {

// A file that does not exist reads as empty, which is what the rows without stored keys expect
// after OK.
QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestRemindersGroup : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void showsTheStoredValues_data();
    void showsTheStoredValues();
    void writesWhatTheUserChanged_data();
    void writesWhatTheUserChanged();
    void fitsInBothLanguages_data();
    void fitsInBothLanguages();
    void newUsersHaveTheHoldOn();
    void withoutANotificationServerTheChoiceIsGreyedWithItsReason_data();
    void withoutANotificationServerTheChoiceIsGreyedWithItsReason();

private:
    void Open();
    QString IniPath() const { return m_home->file(QStringLiteral("properties.ini")); }
    // Null when no child has both this type and this object name; Open checks each control the
    // tests use, so they take the result as it is.
    template <class T> T* Control(const char* name) const { return m_dlg->findChild<T*>(QString::fromLatin1(name)); }

    std::unique_ptr<TempHome> m_home;
    CTextTable m_texts;
    std::unique_ptr<FurtherSettingsDlg> m_dlg;
};

void TestRemindersGroup::init()
{
    m_home = std::make_unique<TempHome>();
    // Puts back the built-in Russian texts: m_texts outlives a single test, and the English row
    // replaces its content with LoadLanguage.
    for (int i = 0; i < CTextTable::kSize; ++i)
        m_texts.m_strTexts[static_cast<size_t>(i)] = BuiltInText(i);
}

void TestRemindersGroup::cleanup()
{
    // The dialog goes before the home whose settings file it works on.
    m_dlg.reset();
    m_home.reset();
}

void TestRemindersGroup::Open()
{
    // With one builder and no parent, the test object alone owns the dialog, and Groups() holds
    // just this group.
    m_dlg = std::make_unique<FurtherSettingsDlg>(
        m_texts, std::vector<SettingsGroupBuilder> { &MakeRemindersGroup }, nullptr);
    m_dlg->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_dlg.get()));
    QCOMPARE(m_dlg->Groups().size(), 1u);
    QVERIFY(Control<QCheckBox>("hold"));
    QVERIFY(Control<QCheckBox>("quiet"));
    QVERIFY(Control<QTimeEdit>("quietFrom"));
    QVERIFY(Control<QTimeEdit>("quietTo"));
    QVERIFY(Control<QCheckBox>("notify"));
    QVERIFY(Control<QLabel>("notifyWhy"));
}

void TestRemindersGroup::showsTheStoredValues_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<bool>("hold");
    QTest::addColumn<bool>("quiet");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");

    // Without quiet hours the times offer a night, switched off.
    QTest::newRow("no keys") << QByteArray() << false << false << "22:00"
                             << "08:00";
    // An hour of one digit is read as well: 6:45 shows as 06:45.
    QTest::newRow("all set") << QByteArray("[Properties]\nHoldWhenBusy=1\nQuietFrom=23:30\nQuietTo=6:45\n") << true
                             << true << "23:30"
                             << "06:45";
    QTest::newRow("hold off") << QByteArray("[Properties]\nHoldWhenBusy=0\n") << false << false << "22:00"
                              << "08:00";
    // Equal times would span nothing, so they count as no quiet hours, and the offered 22:00 to
    // 08:00 shows instead of 12:00.
    QTest::newRow("equal times are none")
        << QByteArray("[Properties]\nQuietFrom=12:00\nQuietTo=12:00\n") << false << false << "22:00"
        << "08:00";
    // One bad time voids the pair: the readable 07:00 is not shown either, and the offered 08:00
    // takes its place.
    QTest::newRow("one time unreadable") << QByteArray("[Properties]\nQuietFrom=late\nQuietTo=07:00\n") << false
                                         << false << "22:00"
                                         << "08:00";
    // This is the form the file has after quiet hours were switched off.
    QTest::newRow("emptied") << QByteArray("[Properties]\nQuietFrom=\nQuietTo=\n") << false << false << "22:00"
                             << "08:00";
}

void TestRemindersGroup::showsTheStoredValues()
{
    QFETCH(QByteArray, ini);
    QFETCH(bool, hold);
    QFETCH(bool, quiet);
    QFETCH(QString, from);
    QFETCH(QString, to);
    if (!ini.isEmpty()) {
        // The file object ends with this block, which closes and flushes it before Open reads the
        // settings.
        QFile file(IniPath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(ini);
    }
    Open();
    QCOMPARE(m_dlg->Groups().front()->title(), QStringLiteral("Напоминания"));
    QCOMPARE(Control<QCheckBox>("hold")->isChecked(), hold);
    QCOMPARE(Control<QCheckBox>("quiet")->isChecked(), quiet);
    QCOMPARE(Control<QTimeEdit>("quietFrom")->text(), from);
    QCOMPARE(Control<QTimeEdit>("quietTo")->text(), to);
    QCOMPARE(Control<QTimeEdit>("quietFrom")->isEnabled(), quiet);
    QCOMPARE(Control<QTimeEdit>("quietTo")->isEnabled(), quiet);
    // Opening and applying leaves the file as it was: nothing the user did not change is written.
    QTest::mouseClick(m_dlg->OkButton(), Qt::LeftButton);
    QVERIFY(!m_dlg->Wrote());
    // Compared byte for byte, so the stored 6:45 must not come back as 06:45.
    QCOMPARE(ReadFile(IniPath()), ini);
}

void TestRemindersGroup::writesWhatTheUserChanged_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<bool>("toggleHold");
    QTest::addColumn<int>("quiet"); // -1 untouched, 0 switched off, 1 switched on
    QTest::addColumn<QString>("from"); // typed into the first time; empty: untouched
    QTest::addColumn<QByteArray>("after");

    const QByteArray night("[Properties]\r\nQuietFrom=22:00\r\nQuietTo=07:00\r\n");
    QTest::newRow("hold switched on") << QByteArray() << true << -1 << ""
                                      << QByteArray("[Properties]\r\nHoldWhenBusy=1\r\n");
    // Ticking the box is enough to store both times, though neither was touched.
    QTest::newRow("quiet hours switched on as offered")
        << QByteArray() << false << 1 << "" << QByteArray("[Properties]\r\nQuietFrom=22:00\r\nQuietTo=08:00\r\n");
    QTest::newRow("quiet hours with another start")
        << QByteArray() << false << 1 << "21:15" << QByteArray("[Properties]\r\nQuietFrom=21:15\r\nQuietTo=08:00\r\n");
    QTest::newRow("start moved") << night << false << -1 << "23:00"
                                 << QByteArray("[Properties]\r\nQuietFrom=23:00\r\nQuietTo=07:00\r\n");
    // Switching off keeps both keys with empty values instead of removing them; in the same way,
    // hold switched off is stored as 0.
    QTest::newRow("quiet hours switched off")
        << night << false << 0 << "" << QByteArray("[Properties]\r\nQuietFrom=\r\nQuietTo=\r\n");
    QTest::newRow("hold switched off") << QByteArray("[Properties]\r\nHoldWhenBusy=1\r\n") << true << -1 << ""
                                       << QByteArray("[Properties]\r\nHoldWhenBusy=0\r\n");
}

void TestRemindersGroup::writesWhatTheUserChanged()
{
    QFETCH(QByteArray, before);
    QFETCH(bool, toggleHold);
    QFETCH(int, quiet);
    QFETCH(QString, from);
    QFETCH(QByteArray, after);
    if (!before.isEmpty()) {
        QFile file(IniPath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(before);
    }
    Open();
    if (toggleHold)
        QTest::mouseClick(Control<QCheckBox>("hold"), Qt::LeftButton);
    if (quiet >= 0) {
        QCheckBox* check = Control<QCheckBox>("quiet");
        // A click only inverts the box, so it has to start in the other state for the click to
        // give the row's value.
        QVERIFY(check->isChecked() != (quiet == 1));
        QTest::mouseClick(check, Qt::LeftButton);
        QCOMPARE(Control<QTimeEdit>("quietFrom")->isEnabled(), quiet == 1);
    }
    if (!from.isEmpty()) {
        QTimeEdit* edit = Control<QTimeEdit>("quietFrom");
        // A string not in this form gives an invalid time, which the control ignores; comparing
        // the text afterwards catches that.
        edit->setTime(QTime::fromString(from, QStringLiteral("HH:mm")));
        QCOMPARE(edit->text(), from);
    }
    QTest::mouseClick(m_dlg->OkButton(), Qt::LeftButton);
    QVERIFY(m_dlg->Wrote());
    // The whole file is compared, so a key the user did not touch must not appear in it.
    QCOMPARE(ReadFile(IniPath()), after);
}

void TestRemindersGroup::fitsInBothLanguages_data()
{
    // Holds a whole line for properties.ini; when empty, it adds a blank line and the texts stay
    // Russian.
    QTest::addColumn<QString>("language");
    QTest::newRow("Russian") << QString();
    QTest::newRow("English") << QStringLiteral("Lang=English");
}

// Every text has its room; LEXIBELL_REMINDERS_SHOT (a path with %1 for the language) keeps a picture.
void TestRemindersGroup::fitsInBothLanguages()
{
    QFETCH(QString, language);
    QFile ini(IniPath());
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write("[Properties]\nQuietFrom=22:30\nQuietTo=07:00\nHoldWhenBusy=1\n" + language.toUtf8() + "\n");
    ini.close();
    if (!language.isEmpty()) {
        // The English texts have to be in the home, and the Lang line on disk, before LoadLanguage
        // runs; that is why the file is closed above.
        QVERIFY(CopyEnglishFile(m_home->path()));
        m_texts.LoadLanguage();
        // Without this check, a failed load would measure the Russian texts twice.
        QCOMPARE(m_texts[UiText::RemindersGroup], QStringLiteral("Reminders"));
    }
    Open();
    // The tests run without a session bus: once the desktop has been asked, the line says why the
    // notification cannot ask.
    QTRY_VERIFY(Control<QLabel>("notifyWhy")->isVisible());
    QCOMPARE(CutLayoutTexts(*m_dlg).join(u','), QString());
    QCOMPARE(CutLayoutTexts(*m_dlg->Groups().front()).join(u','), QString());
    const QString shot = qEnvironmentVariable("LEXIBELL_REMINDERS_SHOT");
    if (!shot.isEmpty())
        QVERIFY(m_dlg->grab().save(shot.arg(language.isEmpty() ? QStringLiteral("ru") : QStringLiteral("en"))));
}

// The settings shipped for a new user switch the full-screen and do-not-disturb check on; without the
// key (an existing user's file) it stays off.
void TestRemindersGroup::newUsersHaveTheHoldOn()
{
    // QFile::copy fails when the target exists, so this relies on the new home having no
    // properties.ini yet.
    QVERIFY(QFile::copy(QStringLiteral(LEXIBELL_SOURCE_DIR "/packaging/properties.ini"), IniPath()));
    Open();
    QVERIFY(Control<QCheckBox>("hold")->isChecked());
    QVERIFY(!Control<QCheckBox>("quiet")->isChecked());
}

void TestRemindersGroup::withoutANotificationServerTheChoiceIsGreyedWithItsReason_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<bool>("checked");
    QTest::newRow("no key") << QByteArray() << false;
    QTest::newRow("chosen before") << QByteArray("[Properties]\nAskInNotification=1\n") << true;
}

// No notification server answers (the tests have no session bus): the choice shows what is stored,
// greyed, with the reason below it; applying writes nothing.
void TestRemindersGroup::withoutANotificationServerTheChoiceIsGreyedWithItsReason()
{
    QFETCH(QByteArray, ini);
    QFETCH(bool, checked);
    if (!ini.isEmpty()) {
        QFile file(IniPath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(ini);
    }
    Open();
    QCheckBox* notify = Control<QCheckBox>("notify");
    QCOMPARE(notify->text(), QStringLiteral("Спрашивать в уведомлении рабочего стола, а не в окне"));
    QCOMPARE(notify->isChecked(), checked);
    QLabel* why = Control<QLabel>("notifyWhy");
    // The reason appears some time after the window does, so the greyed state is checked only once
    // it is visible.
    QTRY_VERIFY(why->isVisible());
    QVERIFY(!notify->isEnabled());
    QCOMPARE(
        why->text(), QStringLiteral("Уведомления этого рабочего стола не показывают кнопок, поэтому спрашивает окно."));
    // The accessible name repeats the text, so that a screen reader gives the reason too.
    QCOMPARE(why->accessibleName(), why->text());
    // In the second row the box is greyed but ticked; OK must keep AskInNotification=1 and not
    // store 0 for a choice that cannot be used now.
    QTest::mouseClick(m_dlg->OkButton(), Qt::LeftButton);
    QVERIFY(!m_dlg->Wrote());
    QCOMPARE(ReadFile(IniPath()), ini);
}

QTEST_MAIN(TestRemindersGroup)
#include "TestRemindersGroup.moc"
