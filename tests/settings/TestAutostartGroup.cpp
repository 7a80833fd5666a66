/*
 * Runs the further settings dialog against throwaway configuration folders and compares its
 * start-up check box with the autostart entry on disk. Around each test, init empties the two
 * folders, points the XDG variables at them, refills the text table and starts collecting message
 * boxes, and cleanup undoes the environment and the interceptor. A test puts entry files in place
 * first, then calls Open, clicks as a user would, and reads back the entry's bytes or the
 * collected messages. Several tests open the dialog more than once, so that a later dialog shows
 * what an earlier one left on disk.
 */
#include "support/EnglishTexts.h"
#include "support/FileBytes.h"
#include "support/TempHome.h"
#include "support/TextFit.h"

#include "platform/Autostart.h"
#include "platform/MessageBox.h"
#include "settings/FurtherSettingsDlg.h"
#include "settings/Language.h"
#include "settings/SettingsGroupBox.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using platform::Autostart;

// The further settings' group "Start-up": its check box shows what the desktop's autostart entry
// does, and Apply writes, hides or removes the entry, and nothing else.
class TestAutostartGroup : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    // Qt Test calls a slot ending in _data first and then runs the slot of the same name once for
    // each row, with init and cleanup around each run, so rows do not see each other's files.
    void checkBoxShowsWhatTheSessionWillDo_data();
    void checkBoxShowsWhatTheSessionWillDo();
    void applyTurnsTheEntryOnAndOff();
    void untouchedOrCancelledChangesNothing();
    void failureIsShown();
    void unreadableEntryIsLeftAndSaidSo();
    void textsFit_data();
    void textsFit();

private:
    std::unique_ptr<FurtherSettingsDlg> Open();
    QCheckBox* Box(FurtherSettingsDlg& dlg) const { return dlg.findChild<QCheckBox*>(QStringLiteral("startAtLogin")); }
    QString UserEntry() const { return m_config.filePath(QStringLiteral("autostart/lexibell.desktop")); }
    QString SystemEntry() const { return m_system.filePath(QStringLiteral("autostart/lexibell.desktop")); }
    // Makes the autostart folder as well, because init leaves both configuration folders empty.
    // The checks return from Put alone: after a failure the calling test is marked as failed but
    // still goes on.
    static void Put(const QString& path, const QByteArray& text)
    {
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        QVERIFY(WriteBytes(path, text));
    }

    std::unique_ptr<TempHome> m_home;
    // The two folders live as long as the test object and keep their paths; init empties them
    // between tests. m_config stands for the user's own configuration and m_system for the
    // system-wide one.
    QTemporaryDir m_config;
    QTemporaryDir m_system;
    QByteArray m_oldConfig;
    QByteArray m_oldDirs;
    CTextTable m_texts;
    // Kind and text of each message box asked for since init, in order; tests expect it empty when
    // nothing went wrong.
    QList<QPair<platform::MessageKind, QString>> m_messages;
};

// Must run before any dialog is opened: the environment, the texts and the interceptor all have to
// be in place by then.
void TestAutostartGroup::init()
{
    m_home = std::make_unique<TempHome>();
    QVERIFY(m_config.isValid() && m_system.isValid());
    // Removing the folder and making it again gives the same path with nothing in it, so an entry
    // left by the test before cannot tick the box in this one.
    QDir(m_config.path()).removeRecursively();
    QVERIFY(QDir().mkpath(m_config.path()));
    QDir(m_system.path()).removeRecursively();
    QVERIFY(QDir().mkpath(m_system.path()));
    // The old values are kept before being replaced, so that cleanup can put them back.
    m_oldConfig = qgetenv("XDG_CONFIG_HOME");
    m_oldDirs = qgetenv("XDG_CONFIG_DIRS");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
    qputenv("XDG_CONFIG_DIRS", QFile::encodeName(m_system.path()));
    // Refilled each time because the English row of textsFit loads another language into this same
    // table.
    for (int i = 0; i < CTextTable::kSize; ++i)
        m_texts.m_strTexts[static_cast<size_t>(i)] = BuiltInText(i);
    m_messages.clear();
    // Collects messages in the list instead of leaving a test waiting for someone to close a box.
    // The lambda holds this, so cleanup takes it out again.
    platform::SetMessageBoxInterceptor([this](platform::MessageKind kind, const QString& text) {
        m_messages.append({ kind, text });
        return true;
    });
}

void TestAutostartGroup::cleanup()
{
    platform::SetMessageBoxInterceptor({});
    qputenv("XDG_CONFIG_HOME", m_oldConfig);
    qputenv("XDG_CONFIG_DIRS", m_oldDirs);
    m_home.reset();
}

// The further settings as the program builds them, with every group it has.
std::unique_ptr<FurtherSettingsDlg> TestAutostartGroup::Open()
{
    auto dlg = std::make_unique<FurtherSettingsDlg>(m_texts, FurtherSettingsGroups(), nullptr);
    dlg->show();
    // Only a warning, since QVERIFY returns without a value and so cannot stand in a function that
    // returns the dialog.
    if (!QTest::qWaitForWindowExposed(dlg.get()))
        qWarning("further settings not exposed");
    return dlg;
}

// An empty byte array means that no file is put there at all, not that an empty file is.
void TestAutostartGroup::checkBoxShowsWhatTheSessionWillDo_data()
{
    QTest::addColumn<QByteArray>("user");
    QTest::addColumn<QByteArray>("system");
    QTest::addColumn<bool>("checked");
    // The path need not exist: these rows check how an entry is read, and nothing is started.
    const QByteArray own = Autostart::EntryText(QStringLiteral("/somewhere/lexibell"));
    QTest::newRow("no entry") << QByteArray() << QByteArray() << false;
    QTest::newRow("entry") << own << QByteArray() << true;
    // Hidden=true is appended as a further line of the same entry, so the file is present and yet
    // the box must be clear.
    QTest::newRow("hidden entry") << own + "Hidden=true\n" << QByteArray() << false;
    // This entry has no Hidden line; the GNOME key alone has to clear the box.
    QTest::newRow("disabled for GNOME") << QByteArray("[Desktop Entry]\nExec=x\nX-GNOME-Autostart-enabled=false\n")
                                        << QByteArray() << false;
    // With no user entry, the system-wide one decides and the box is ticked.
    QTest::newRow("system entry") << QByteArray() << own << true;
    // Both files exist and disagree. The user's one wins, so the box is clear although the system
    // entry alone would tick it, as in the row before.
    QTest::newRow("system entry hidden by the user's") << own + "Hidden=true\n" << own << false;
}

void TestAutostartGroup::checkBoxShowsWhatTheSessionWillDo()
{
    QFETCH(QByteArray, user);
    QFETCH(QByteArray, system);
    QFETCH(bool, checked);
    if (!user.isEmpty())
        Put(UserEntry(), user);
    if (!system.isEmpty())
        Put(SystemEntry(), system);
    const auto dlg = Open();
    QCheckBox* box = Box(*dlg);
    QVERIFY(box);
    QCOMPARE(box->text(), QStringLiteral("Запускать Lexibell при входе в систему"));
    QCOMPARE(box->isChecked(), checked);
}

// Goes the whole way round: no entry, ticked and applied, shown ticked by a new dialog, cleared
// and applied, shown clear by another one. The inner blocks destroy each dialog before the next is
// opened.
void TestAutostartGroup::applyTurnsTheEntryOnAndOff()
{
    {
        const auto dlg = Open();
        QVERIFY(!Box(*dlg)->isChecked());
        QTest::mouseClick(Box(*dlg), Qt::LeftButton);
        QTest::mouseClick(dlg->OkButton(), Qt::LeftButton);
        QCOMPARE(dlg->result(), 1);
        // The entry is the setting: no key of the settings file was written.
        QVERIFY(!dlg->Wrote());
    }
    // The program's command, told that it starts at login.
    QCOMPARE(
        ReadBytes(UserEntry()), Autostart::EntryText(Autostart::ProgramCommand() + QStringLiteral(" --autostart")));
    // Looks on disk too, so the claim that no setting was stored does not rest on the dialog's own
    // answer.
    QVERIFY(!QFileInfo::exists(m_home->file(QStringLiteral("properties.ini"))));
    QVERIFY(m_messages.isEmpty());
    {
        const auto dlg = Open();
        QVERIFY(Box(*dlg)->isChecked());
        QTest::mouseClick(Box(*dlg), Qt::LeftButton);
        QTest::mouseClick(dlg->OkButton(), Qt::LeftButton);
    }
    // No system entry lies beneath it here, so turning it off deletes the user's file rather than
    // leaving one with Hidden=true.
    QVERIFY(!QFileInfo::exists(UserEntry()));
    const auto dlg = Open();
    QVERIFY(!Box(*dlg)->isChecked());
}

void TestAutostartGroup::untouchedOrCancelledChangesNothing()
{
    // Differs on purpose from what the program writes, for instance in its Name. Any rewriting
    // would therefore show up in the byte comparisons below.
    const QByteArray handMade = "[Desktop Entry]\nType=Application\nName=Mine\nExec=lexibell\n";
    Put(UserEntry(), handMade);
    {
        const auto dlg = Open();
        QTest::mouseClick(dlg->OkButton(), Qt::LeftButton);
    }
    QCOMPARE(ReadBytes(UserEntry()), handMade);
    {
        // Ticked off and on again: as it was shown.
        const auto dlg = Open();
        QTest::mouseClick(Box(*dlg), Qt::LeftButton);
        QTest::mouseClick(Box(*dlg), Qt::LeftButton);
        QTest::mouseClick(dlg->OkButton(), Qt::LeftButton);
    }
    QCOMPARE(ReadBytes(UserEntry()), handMade);
    {
        const auto dlg = Open();
        // The box does differ from the entry now, so only Cancel keeps the file as it was.
        QTest::mouseClick(Box(*dlg), Qt::LeftButton);
        QTest::mouseClick(dlg->CancelButton(), Qt::LeftButton);
    }
    QCOMPARE(ReadBytes(UserEntry()), handMade);
    QVERIFY(m_messages.isEmpty());
}

void TestAutostartGroup::failureIsShown()
{
    // A file where the autostart folder should be.
    QVERIFY(WriteBytes(m_config.filePath(QStringLiteral("autostart")), "not a folder\n"));
    const auto dlg = Open();
    // The box starts clear, as no entry can exist below a plain file; this click asks for one to
    // be written, which must fail.
    QTest::mouseClick(Box(*dlg), Qt::LeftButton);
    QTest::mouseClick(dlg->OkButton(), Qt::LeftButton);
    QCOMPARE(m_messages.size(), 1);
    QCOMPARE(m_messages[0].first, platform::MessageKind::Warning);
    QVERIFY2(m_messages[0].second.startsWith(QStringLiteral("Не удалось изменить файл автозапуска ") + UserEntry()),
        qPrintable(m_messages[0].second));
    QVERIFY(m_messages[0].second.contains(m_config.filePath(QStringLiteral("autostart"))));
}

// An entry the program cannot read (here one saved as UTF-16) is the user's text all the same: ticked
// on, it stays as it is, and the warning says so, as for one that cannot be written.
void TestAutostartGroup::unreadableEntryIsLeftAndSaidSo()
{
    const QString text = QStringLiteral("[Desktop Entry]\nExec=lexibell\n");
    // The byte order mark and then the text's code units, two bytes each, which is why the size is
    // doubled. The length 2 is given so that exactly the two mark bytes are taken.
    const QByteArray utf16
        = QByteArray("\xFF\xFE", 2) + QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    Put(UserEntry(), utf16);
    const auto dlg = Open();
    // An entry that cannot be read counts as not starting the program, so the click that follows
    // is a request to turn it on.
    QVERIFY(!Box(*dlg)->isChecked());
    QTest::mouseClick(Box(*dlg), Qt::LeftButton);
    QTest::mouseClick(dlg->OkButton(), Qt::LeftButton);
    QCOMPARE(m_messages.size(), 1);
    QCOMPARE(m_messages[0].first, platform::MessageKind::Warning);
    QVERIFY2(m_messages[0].second.startsWith(QStringLiteral("Не удалось изменить файл автозапуска ") + UserEntry()),
        qPrintable(m_messages[0].second));
    QVERIFY2(m_messages[0].second.contains(QLatin1String("left as it is")), qPrintable(m_messages[0].second));
    QCOMPARE(ReadBytes(UserEntry()), utf16);
}

void TestAutostartGroup::textsFit_data()
{
    QTest::addColumn<bool>("english");
    QTest::newRow("Russian") << false;
    QTest::newRow("English") << true;
}

void TestAutostartGroup::textsFit()
{
    QFETCH(bool, english);
    if (english) {
        // The language is chosen under the temporary home and then loaded into m_texts. Both must
        // come before Open, which hands that table to the dialog. The Russian row needs neither,
        // as init has filled in the built-in texts.
        QVERIFY(ChooseEnglish(m_home->path()));
        m_texts.LoadLanguage();
    }
    const auto dlg = Open();
    QCOMPARE(Box(*dlg)->text(),
        english ? QStringLiteral("Start Lexibell when I log in")
                : QStringLiteral("Запускать Lexibell при входе в систему"));
    // The reminders group has its line once it has asked the desktop (the tests run without a
    // session bus, so the line says why the notification cannot ask).
    auto* why = dlg->findChild<QLabel*>(QStringLiteral("notifyWhy"));
    QVERIFY(why);
    // The line appears some time after the dialog does, so this waits for it; measuring earlier
    // would leave its text out.
    QTRY_VERIFY(why->isVisible());
    QCOMPARE(CutLayoutTexts(*dlg).join(u','), QString());
    const QString shot = qEnvironmentVariable("LEXIBELL_AUTOSTART_SHOT");
    // The picture is taken only when the variable names a file, and only in the English row, so
    // the Russian row does not write to the same name.
    if (!shot.isEmpty() && english)
        QVERIFY(dlg->grab().save(shot));
}

// Supplies main with an application object, which widgets need. The moc output is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestAutostartGroup)
#include "TestAutostartGroup.moc"
