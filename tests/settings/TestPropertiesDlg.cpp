/*
 * Tests the settings dialog and the further settings opened from it, by clicking and typing and
 * then reading properties.ini. A test writes the file if it needs one, calls Open to load a new
 * SettingsStore and show the dialog, and keeps the result in m_dlg, on which Click, Combo and
 * OpenFurther all work. The two dialogs store differently, and the tests hold them to it: OK in
 * the settings dialog writes all five of its keys, while the further settings write just the
 * values that changed. Groups of further settings come from the small builders defined here, so
 * those tests do not depend on the program's own groups.
 */
#include "support/TempHome.h"
#include "support/TextFit.h"

#include "DialogTemplate.h"
#include "settings/CPropertiesDlg.h"
#include "settings/FurtherSettingsDlg.h"
#include "settings/IniFile.h"
#include "settings/Language.h"
#include "settings/SettingsGroupBox.h"
#include "settings/SettingsStore.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>

#include <memory>

namespace {

// Line ends go out exactly as passed, which matters to the tests that later compare the file byte
// for byte.
void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Gives an empty array when there is no file, which is how the tables below express that nothing
// was written.
QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Asks a new CIniFile rather than m_settings, so a test sees what was stored and not what the
// program holds in memory.
QString Stored(const char* key)
{
    return CIniFile().ReadString(QStringLiteral("Properties"), QString::fromLatin1(key));
}

// Keys of the tests' own, which no user ever sees, and a group of further settings bound to them.
constexpr NumberSetting kTestNumber { { "Test", "Number" }, 7, 1, 10 };
// After the section and key come the value used when the key is absent, the lowest and the
// highest. The number above thus shows 7 when nothing is stored and is held within 1 to 10, and
// this flag is off unless stored.
constexpr NumberSetting kTestFlag { { "Test", "Flag" }, 0, 0, 1 };
constexpr NumberSetting kTestOther { { "Test", "Other" }, 1, 0, 1 };

// Has the form of a SettingsGroupBuilder. The text table goes unused because the captions are
// fixed, and the group belongs to its parent, so the caller must not delete it. The number is
// added before the flag, the same order in which the expected files list their keys.
SettingsGroupBox* MakeTestGroup(const CTextTable&, QWidget* parent)
{
    auto* group = new SettingsGroupBox(QStringLiteral("Проверочная группа"), parent);
    group->AddNumber(kTestNumber, QStringLiteral("Число от 1 до 10:"));
    group->AddFlag(kTestFlag, QStringLiteral("Флажок проверки"));
    return group;
}

// Used only to check the layout with more than one group; its longer caption makes this row the
// wider one.
SettingsGroupBox* MakeOtherTestGroup(const CTextTable&, QWidget* parent)
{
    auto* group = new SettingsGroupBox(QStringLiteral("Вторая группа"), parent);
    group->AddFlag(kTestOther, QStringLiteral("Ещё один флажок, с подписью подлиннее"));
    return group;
}

} // namespace

class TestPropertiesDlg : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void initialisesTextsAndLists();
    void languageListIsSortedWithoutRegardToCase();
    void storedValueSelectsFirstItemBeginningWithIt_data();
    void storedValueSelectsFirstItemBeginningWithIt();
    void noSettingsFileOpensEmptyAndOkWritesAllFiveKeysInOrder();
    void okWritesChosenValues();
    void okStoresLanguageItem_data();
    void okStoresLanguageItem();
    void numberFieldRefusesLetters();
    void numberFieldShowsAndWritesStoredTextUnchanged();
    void cancelWritesNothing_data();
    void cancelWritesNothing();
    void textsFitTheirControls();

    void moreOpensFurtherSettingsModalToTheDialog();
    void furtherSettingsWithoutGroupsSayThereAreNone();
    void furtherSettingsShowStoredValues_data();
    void furtherSettingsShowStoredValues();
    void furtherSettingsWriteOnlyWhatChanged_data();
    void furtherSettingsWriteOnlyWhatChanged();
    void furtherSettingsFit_data();
    void furtherSettingsFit();

private:
    std::unique_ptr<CPropertiesDlg> Open(std::vector<SettingsGroupBuilder> groups = {});
    FurtherSettingsDlg* OpenFurther();
    QString IniPath() const { return m_home->file(QStringLiteral("properties.ini")); }
    // Sends mouse events to the control as a user would cause them. Needs m_dlg to be set, so the
    // result of Open has to be stored first.
    void Click(int id) { QTest::mouseClick(m_dlg->GetDlgItem(id), Qt::LeftButton); }
    QComboBox* Combo(int id) const { return m_dlg->Item<QComboBox>(id); }

    std::unique_ptr<TempHome> m_home;
    CTextTable m_texts;
    // Stands before m_dlg so that it is destroyed after it: the dialog is built with a reference
    // to this store.
    std::unique_ptr<SettingsStore> m_settings;
    std::unique_ptr<CPropertiesDlg> m_dlg;
};

// Opens no dialog, so that a test can still change m_texts or write the settings file before it
// calls Open.
void TestPropertiesDlg::init()
{
    m_home = std::make_unique<TempHome>();
    for (int i = 0; i < CTextTable::kSize; ++i)
        m_texts.m_strTexts[static_cast<size_t>(i)] = BuiltInText(i);
}

// The dialog goes first, as it was given the store by reference, and the home folder goes last.
void TestPropertiesDlg::cleanup()
{
    m_dlg.reset();
    m_settings.reset();
    m_home.reset();
}

std::unique_ptr<CPropertiesDlg> TestPropertiesDlg::Open(std::vector<SettingsGroupBuilder> groups)
{
    // The settings as the program has them when the dialog opens: the file read into memory.
    m_settings = std::make_unique<SettingsStore>();
    m_settings->Load();
    auto dlg = std::make_unique<CPropertiesDlg>(m_texts, *m_settings);
    // The builders are handed over before Create. Without an argument the list is empty, and the
    // further settings then have no groups.
    dlg->SetFurtherSettingsGroups(std::move(groups));
    dlg->Create();
    dlg->show();
    if (!QTest::qWaitForWindowExposed(dlg.get()))
        qWarning("settings dialog not exposed");
    return dlg;
}

void TestPropertiesDlg::initialisesTextsAndLists()
{
    m_dlg = Open();
    QCOMPARE(m_dlg->windowTitle(), QStringLiteral("Настройки"));
    const std::pair<int, int> controlTexts[]
        = { { IDC_LANG_LABEL, UiText::LanguageLabel }, { IDC_FREQUENCY_LABEL, UiText::FrequencyLabel },
              { IDC_MIN_LABEL, UiText::MinLabel }, { IDC_MAX_LABEL, UiText::MaxLabel },
              { IDC_AUTOCLOSE_LABEL, UiText::AutoCloseLabel }, { IDC_NOTSHOW_LABEL, UiText::NotShowLabel },
              { IDOK, UiText::Apply }, { IDCANCEL, UiText::Cancel }, { IDC_MORE_SETTINGS, UiText::MoreSettings } };
    // Each caption is compared with its entry in the text table; the literal check after the loop
    // makes sure that the table itself holds real words.
    for (const auto& [id, index] : controlTexts)
        QCOMPARE(m_dlg->GetDlgItemText(id), m_texts[index]);
    QCOMPARE(m_dlg->GetDlgItemText(IDC_MIN_LABEL), QStringLiteral("мин."));

    auto items = [this](int id) {
        QStringList list;
        for (int i = 0; i < Combo(id)->count(); ++i)
            list << Combo(id)->itemText(i);
        return list;
    };
    const QStringList minutes { "5", "10", "15", "20", "25", "30", "35", "40", "45", "50", "55", "60" };
    // Compared as whole lists, so an extra, absent or misplaced item fails as well. The two time
    // lists offer the same steps of five minutes, while the closing time has a list of its own.
    QCOMPARE(items(IDC_LANG), (QStringList { "English", "Русский" }));
    QCOMPARE(items(IDC_TIMER_MIN), minutes);
    QCOMPARE(items(IDC_TIMER_MAX), minutes);
    QCOMPARE(items(IDC_AUTOCLOSE), (QStringList { "10", "15", "30", "45", "60" }));
}

void TestPropertiesDlg::languageListIsSortedWithoutRegardToCase()
{
    // By character codes "Beta" would come first.
    m_texts.m_strTexts[UiText::FirstLanguage] = QStringLiteral("beta");
    m_texts.m_strTexts[UiText::SecondLanguage] = QStringLiteral("Alpha");
    m_dlg = Open();
    QCOMPARE(Combo(IDC_LANG)->itemText(0), QStringLiteral("Alpha"));
    QCOMPARE(Combo(IDC_LANG)->itemText(1), QStringLiteral("beta"));

    // The two halves rule out different mistakes. Above, the table order was beta, Alpha, so a
    // list left unsorted would fail; here the table is in the right order already, and sorting by
    // codes would put Beta first, since capital letters have lower codes.
    m_texts.m_strTexts[UiText::FirstLanguage] = QStringLiteral("alpha");
    m_texts.m_strTexts[UiText::SecondLanguage] = QStringLiteral("Beta");
    m_dlg = Open();
    QCOMPARE(Combo(IDC_LANG)->itemText(0), QStringLiteral("alpha"));
    QCOMPARE(Combo(IDC_LANG)->itemText(1), QStringLiteral("Beta"));
}

void TestPropertiesDlg::storedValueSelectsFirstItemBeginningWithIt_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<int>("combo");
    QTest::addColumn<QString>("selected"); // empty: no selection

    // Both 10 and 15 begin with 1, and the first of them in the list is taken.
    QTest::newRow("TimerMin 1 -> 10") << QByteArray("[Properties]\nTimerMin=1\n") << IDC_TIMER_MIN << "10";
    // 5 comes before 50 and 55 in the list, so the short value finds its exact item.
    QTest::newRow("TimerMin 5 -> 5") << QByteArray("[Properties]\nTimerMin=5\n") << IDC_TIMER_MIN << "5";
    QTest::newRow("TimerMin 7 -> none") << QByteArray("[Properties]\nTimerMin=7\n") << IDC_TIMER_MIN << "";
    // Compared as text and not as a number: no item begins with 05, although it would equal 5.
    QTest::newRow("TimerMin 05 -> none") << QByteArray("[Properties]\nTimerMin=05\n") << IDC_TIMER_MIN << "";
    // Every item begins with an empty text, yet an empty value must select nothing instead of the
    // first item.
    QTest::newRow("TimerMin empty -> none") << QByteArray("[Properties]\nTimerMin=\n") << IDC_TIMER_MIN << "";
    QTest::newRow("TimerMax 3 -> 30") << QByteArray("[Properties]\nTimerMax=3\n") << IDC_TIMER_MAX << "30";
    QTest::newRow("TimerMax 60 -> 60") << QByteArray("[Properties]\nTimerMax=60\n") << IDC_TIMER_MAX << "60";
    // The same 5 that the minutes list accepts finds nothing here, as the items are 10, 15, 30, 45
    // and 60.
    QTest::newRow("TAutoClose 5 -> none") << QByteArray("[Properties]\nTAutoClose=5\n") << IDC_AUTOCLOSE << "";
    QTest::newRow("TAutoClose 4 -> 45") << QByteArray("[Properties]\nTAutoClose=4\n") << IDC_AUTOCLOSE << "45";
    // Letter case does not matter when the stored language is looked for.
    QTest::newRow("Lang english -> English") << QByteArray("[Properties]\nLang=english\n") << IDC_LANG << "English";
    QTest::newRow("Lang рус -> Русский") << QByteArray("[Properties]\nLang=рус\n") << IDC_LANG << "Русский";
    QTest::newRow("Lang empty -> none") << QByteArray("[Properties]\nLang=\n") << IDC_LANG << "";
    QTest::newRow("Lang Russian -> none") << QByteArray("[Properties]\nLang=Russian\n") << IDC_LANG << "";
    // The item has to begin with the stored text, not the other way round.
    QTest::newRow("Lang longer than item -> none") << QByteArray("[Properties]\nLang=Englishman\n") << IDC_LANG << "";
}

void TestPropertiesDlg::storedValueSelectsFirstItemBeginningWithIt()
{
    QFETCH(QByteArray, ini);
    QFETCH(int, combo);
    QFETCH(QString, selected);

    // Each row stores a single key, which is what lets the loop at the end expect no selection in
    // the other three lists.
    WriteFile(IniPath(), ini);
    m_dlg = Open();
    QComboBox* box = Combo(combo);
    QCOMPARE(box->currentText(), selected);
    // An empty current text could also come from an empty item, so the index is checked too: it
    // must be -1 exactly when no item is expected.
    QCOMPARE(box->currentIndex() >= 0, !selected.isEmpty());
    // The other lists have nothing stored and stay without selection.
    for (int other : { IDC_LANG, IDC_TIMER_MIN, IDC_TIMER_MAX, IDC_AUTOCLOSE })
        if (other != combo)
            QCOMPARE(Combo(other)->currentIndex(), -1);
}

void TestPropertiesDlg::noSettingsFileOpensEmptyAndOkWritesAllFiveKeysInOrder()
{
    // Makes sure that the empty fields below come from an absent file and not from one left
    // behind.
    QVERIFY(!QFile::exists(IniPath()));
    m_dlg = Open();
    for (int id : { IDC_LANG, IDC_TIMER_MIN, IDC_TIMER_MAX, IDC_AUTOCLOSE }) {
        QCOMPARE(Combo(id)->currentIndex(), -1);
        QCOMPARE(Combo(id)->currentText(), QString());
    }
    QCOMPARE(m_dlg->GetDlgItemText(IDC_NOTSHOW), QString());

    // OK is accepted with nothing chosen. The dialog hides but is still owned by the test, so its
    // result can be read afterwards.
    Click(IDOK);
    QCOMPARE(m_dlg->result(), IDOK);
    QVERIFY(m_dlg->isHidden());

    // Dropping empty parts removes the piece after the last line end, and trimming removes any
    // carriage return. What remains shows the order of the keys and that each is written even with
    // no value.
    QStringList lines = QString::fromUtf8(ReadFile(IniPath())).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (QString& line : lines)
        line = line.trimmed();
    QCOMPARE(lines, (QStringList { "[Properties]", "Lang=", "TimerMin=", "TimerMax=", "TAutoClose=", "NotShow=" }));
}

void TestPropertiesDlg::okWritesChosenValues()
{
    // Each stored value differs from the one expected after OK, so a key that was not rewritten
    // would be noticed.
    WriteFile(IniPath(), "[Properties]\nLang=English\nTimerMin=5\nTimerMax=10\nTAutoClose=10\nNotShow=3\n");
    m_dlg = Open();
    // Nothing is validated: a shortest time above the longest is written as chosen.
    Combo(IDC_LANG)->setCurrentIndex(Combo(IDC_LANG)->findText(QStringLiteral("Русский")));
    // findText gives -1 for a text that is not in the list. That would clear the selection, and
    // the stored value would then fail the comparison below.
    Combo(IDC_TIMER_MIN)->setCurrentIndex(Combo(IDC_TIMER_MIN)->findText(QStringLiteral("40")));
    Combo(IDC_TIMER_MAX)->setCurrentIndex(Combo(IDC_TIMER_MAX)->findText(QStringLiteral("20")));
    // Clearing a list that had a value must store an empty text in place of the old 10.
    Combo(IDC_AUTOCLOSE)->setCurrentIndex(-1);
    m_dlg->SetDlgItemText(IDC_NOTSHOW, QStringLiteral("12"));

    Click(IDOK);
    QCOMPARE(m_dlg->result(), IDOK);
    QCOMPARE(Stored("Lang"), QStringLiteral("Русский"));
    QCOMPARE(Stored("TimerMin"), QStringLiteral("40"));
    QCOMPARE(Stored("TimerMax"), QStringLiteral("20"));
    QCOMPARE(Stored("TAutoClose"), QString());
    QCOMPARE(Stored("NotShow"), QStringLiteral("12"));
}

// Only the exact text Russian is turned into the name of the built-in language. Another letter
// case, a longer text or another spelling is stored just as the list shows it.
void TestPropertiesDlg::okStoresLanguageItem_data()
{
    QTest::addColumn<QString>("firstLanguage");
    QTest::addColumn<QString>("stored");

    QTest::newRow("Russian means the built-in language") << "Russian"
                                                         << "Русский";
    QTest::newRow("other letter case is stored as shown") << "russian"
                                                          << "russian";
    QTest::newRow("longer text is stored as shown") << "Russian language"
                                                    << "Russian language";
    QTest::newRow("other translation is stored as shown") << "Russisch"
                                                          << "Russisch";
}

void TestPropertiesDlg::okStoresLanguageItem()
{
    QFETCH(QString, firstLanguage);
    QFETCH(QString, stored);

    // The name must be in the table before Open, because the language list is filled from it.
    m_texts.m_strTexts[UiText::FirstLanguage] = firstLanguage;
    m_dlg = Open();
    QComboBox* box = Combo(IDC_LANG);
    box->setCurrentIndex(box->findText(firstLanguage));
    // Confirms that the item was found and chosen before the stored value is judged.
    QCOMPARE(box->currentText(), firstLanguage);
    Click(IDOK);
    QCOMPARE(Stored("Lang"), stored);
}

void TestPropertiesDlg::numberFieldRefusesLetters()
{
    m_dlg = Open();
    auto* field = m_dlg->Item<QLineEdit>(IDC_NOTSHOW);
    QVERIFY(field);
    field->setFocus();
    // Of these keys only 1, 2 and 3 get through; the letters, the minus sign and the space are
    // dropped without stopping the digits after them.
    QTest::keyClicks(field, QStringLiteral("a1b-2 3"));
    // This letter lies outside Latin-1, which keyClicks works with, so it is sent as a key event
    // that carries its own text.
    QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QStringLiteral("ж"), Qt::NoModifier);
    QCOMPARE(field->text(), QStringLiteral("123"));
    Click(IDOK);
    QCOMPARE(Stored("NotShow"), QStringLiteral("123"));
}

// The limit to digits applies to typing alone. A stored 7a is shown whole, and OK writes it back
// without cutting it to 7.
void TestPropertiesDlg::numberFieldShowsAndWritesStoredTextUnchanged()
{
    WriteFile(IniPath(), "[Properties]\nNotShow=7a\n");
    m_dlg = Open();
    QCOMPARE(m_dlg->GetDlgItemText(IDC_NOTSHOW), QStringLiteral("7a"));
    Click(IDOK);
    QCOMPARE(Stored("NotShow"), QStringLiteral("7a"));
}

void TestPropertiesDlg::cancelWritesNothing_data()
{
    QTest::addColumn<bool>("byEscape");
    QTest::newRow("Cancel button") << false;
    QTest::newRow("Esc") << true;
}

void TestPropertiesDlg::cancelWritesNothing()
{
    QFETCH(bool, byEscape);

    // Has a comment line and CR LF line ends, so even a rewrite with the same values could be
    // noticed in the byte comparison.
    const QByteArray before("; mine\r\n[Properties]\r\nLang=English\r\nTimerMin=5\r\nTimerMax=10\r\n"
                            "TAutoClose=10\r\nNotShow=3\r\n");
    WriteFile(IniPath(), before);
    m_dlg = Open();
    // The last items are Русский and 60, none of which is what the file holds, so each list really
    // differs from it before the dialog is cancelled.
    for (int id : { IDC_LANG, IDC_TIMER_MIN, IDC_TIMER_MAX, IDC_AUTOCLOSE })
        Combo(id)->setCurrentIndex(Combo(id)->count() - 1);
    auto* field = m_dlg->Item<QLineEdit>(IDC_NOTSHOW);
    field->setFocus();
    QTest::keyClicks(field, QStringLiteral("99"));

    // Esc goes to the dialog itself and the other way is a click on the button; both must end with
    // the same result and an untouched file.
    if (byEscape)
        QTest::keyClick(m_dlg.get(), Qt::Key_Escape);
    else
        Click(IDCANCEL);
    QCOMPARE(m_dlg->result(), IDCANCEL);
    QVERIFY(m_dlg->isHidden());
    QCOMPARE(ReadFile(IniPath()), before);
}

void TestPropertiesDlg::textsFitTheirControls()
{
    WriteFile(IniPath(), "[Properties]\nLang=Русский\nTimerMin=10\nTimerMax=30\nTAutoClose=15\nNotShow=5\n");
    m_dlg = Open();
    const QString shot = qEnvironmentVariable("LEXIBELL_SETTINGS_SHOT");
    if (!shot.isEmpty())
        QVERIFY(m_dlg->grab().save(shot));

    // The picture is saved before this check, so it is there to look at when a text does not fit.
    // Joining the list puts the cut texts into the failure message, and an empty list gives an
    // empty text.
    QCOMPARE(CutTexts(*m_dlg).join(u','), QString());
}

// Needs m_dlg to be shown. The click returns while the further settings are open, so the test can
// go on working with them; the result is null when none opened, and callers check that.
FurtherSettingsDlg* TestPropertiesDlg::OpenFurther()
{
    Click(IDC_MORE_SETTINGS);
    FurtherSettingsDlg* further = m_dlg->FurtherSettings();
    if (further && !QTest::qWaitForWindowExposed(further))
        qWarning("further settings not exposed");
    return further;
}

void TestPropertiesDlg::moreOpensFurtherSettingsModalToTheDialog()
{
    m_dlg = Open({ &MakeTestGroup });
    QCOMPARE(m_dlg->GetDlgItemText(IDC_MORE_SETTINGS), QStringLiteral("Ещё..."));
    // Below the box of the five settings, which keeps its place.
    const QRect box = m_dlg->Controls()[8]->geometry();
    // The rectangle is in dialog units and is mapped to pixels by the dialog, so the check holds
    // whatever the size of the font.
    QCOMPARE(box, m_dlg->MapDialogRect(7, 7, 172, 139));
    QVERIFY(m_dlg->GetDlgItem(IDC_MORE_SETTINGS)->geometry().top() > box.bottom());

    FurtherSettingsDlg* further = OpenFurther();
    QVERIFY(further);
    QCOMPARE(further->parentWidget(), m_dlg.get());
    // Blocks only the settings dialog it belongs to, not the program's other windows.
    QCOMPARE(further->windowModality(), Qt::WindowModal);
    QCOMPARE(further->windowTitle(), QStringLiteral("Другие настройки"));
    QCOMPARE(further->OkButton()->text(), QStringLiteral("Применить"));
    QCOMPARE(further->CancelButton()->text(), QStringLiteral("Отмена"));
    QCOMPARE(further->Groups().size(), 1u);
    QVERIFY(further->windowFlags() & Qt::WindowStaysOnTopHint);
    // Scaled as the settings dialog is: at least as wide, and with its font.
    QVERIFY(further->width() >= m_dlg->MapDialogRect(0, 0, 186, 0).width());
    QCOMPARE(further->font(), m_dlg->font());

    // A second click while it is open opens no second one; Cancel leaves the settings dialog open.
    Click(IDC_MORE_SETTINGS);
    // Counts the child dialogs instead of asking FurtherSettings, which could return just one of
    // two.
    QCOMPARE(m_dlg->findChildren<FurtherSettingsDlg*>().size(), 1);
    QTest::mouseClick(further->CancelButton(), Qt::LeftButton);
    QTRY_VERIFY(!m_dlg->FurtherSettings());
    QVERIFY(m_dlg->isVisible());
    // The closed dialog must be destroyed, not merely hidden, or each opening would leave one more
    // child behind. Deletion needs the event loop, hence the waiting, and further is no longer
    // valid afterwards.
    QTRY_COMPARE(m_dlg->findChildren<FurtherSettingsDlg*>().size(), 0);
}

void TestPropertiesDlg::furtherSettingsWithoutGroupsSayThereAreNone()
{
    m_dlg = Open();
    // Watches the settings dialog, which reports that further settings were written; it has to
    // exist before the click that could cause the signal.
    QSignalSpy written(m_dlg.get(), &CPropertiesDlg::furtherSettingsWritten);
    FurtherSettingsDlg* further = OpenFurther();
    QVERIFY(further);
    QVERIFY(further->Groups().empty());
    auto* none = further->findChild<QLabel*>(QStringLiteral("none"));
    QVERIFY(none);
    QCOMPARE(none->text(), QStringLiteral("Других настроек пока нет."));
    QSignalSpy finished(further, &QDialog::finished);
    QTest::mouseClick(further->OkButton(), Qt::LeftButton);
    QCOMPARE(finished.size(), 1);
    // Apply still closes the dialog with IDOK when there is nothing to store, but neither the
    // signal nor a file may follow.
    QCOMPARE(finished.first().first().toInt(), IDOK);
    QCOMPARE(written.size(), 0);
    QVERIFY(!QFile::exists(IniPath()));
}

void TestPropertiesDlg::furtherSettingsShowStoredValues_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<int>("number");
    QTest::addColumn<bool>("flag");

    // The defaults come from the two constants: 7 for the number and 0, a clear box, for the flag.
    QTest::newRow("missing: the values the program keeps without them") << QByteArray() << 7 << false;
    QTest::newRow("stored") << QByteArray("[Test]\nNumber=4\nFlag=1\n") << 4 << true;
    // 15 is held at the highest value, 10, and 5 at the flag's highest, 1, which ticks the box.
    QTest::newRow("out of range: held within it") << QByteArray("[Test]\nNumber=15\nFlag=5\n") << 10 << true;
    // -3 is raised to 1 and -1 to 0, so the flag is off.
    QTest::newRow("below the range") << QByteArray("[Test]\nNumber=-3\nFlag=-1\n") << 1 << false;
    // Both values read as 0. The number's range starts at 1, so it shows 1 and not the default 7,
    // which is for an absent key.
    QTest::newRow("no digits: 0, held within the range") << QByteArray("[Test]\nNumber=abc\nFlag=\n") << 1 << false;
}

void TestPropertiesDlg::furtherSettingsShowStoredValues()
{
    QFETCH(QByteArray, ini);
    QFETCH(int, number);
    QFETCH(bool, flag);

    if (!ini.isEmpty())
        WriteFile(IniPath(), ini);
    m_dlg = Open({ &MakeTestGroup });
    FurtherSettingsDlg* further = OpenFurther();
    QVERIFY(further);
    // Can be looked up by type alone, as the test group has one number field and one check box.
    auto* spin = further->findChild<QSpinBox*>();
    auto* check = further->findChild<QCheckBox*>();
    QVERIFY(spin && check);
    QCOMPARE(spin->minimum(), 1);
    QCOMPARE(spin->maximum(), 10);
    QCOMPARE(spin->value(), number);
    QCOMPARE(check->isChecked(), flag);
}

void TestPropertiesDlg::furtherSettingsWriteOnlyWhatChanged_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<int>("number"); // 0: left as shown
    QTest::addColumn<bool>("toggleFlag");
    QTest::addColumn<QString>("close"); // "ok", "cancel", "esc" or "close box"
    QTest::addColumn<QByteArray>("after"); // empty: no file
    QTest::addColumn<int>("written"); // furtherSettingsWritten signals

    const QByteArray mine("; mine\r\n[Properties]\r\nLang=English\r\nTimerMin=5\r\n");
    QTest::newRow("nothing changed: nothing written") << QByteArray() << 0 << false << "ok" << QByteArray() << 0;
    QTest::newRow("the number") << QByteArray() << 3 << false << "ok" << QByteArray("[Test]\r\nNumber=3\r\n") << 1;
    QTest::newRow("the flag") << QByteArray() << 0 << true << "ok" << QByteArray("[Test]\r\nFlag=1\r\n") << 1;
    // The comment and keys already in the file stay byte for byte, and the new section follows
    // them. Two changed values still give a single signal.
    QTest::newRow("both, beside the settings dialog's keys")
        << mine << 9 << true << "ok" << mine + "[Test]\r\nNumber=9\r\nFlag=1\r\n"
        << 1;
    // 7 is the value shown at opening, so ending on it counts as no change, even though the field
    // was altered on the way.
    QTest::newRow("changed back: nothing written") << QByteArray() << 7 << false << "ok" << QByteArray() << 0;
    QTest::newRow("Cancel") << mine << 3 << true << "cancel" << mine << 0;
    QTest::newRow("Esc") << mine << 3 << true << "esc" << mine << 0;
    QTest::newRow("close box") << QByteArray() << 3 << true << "close box" << QByteArray() << 0;
}

void TestPropertiesDlg::furtherSettingsWriteOnlyWhatChanged()
{
    QFETCH(QByteArray, before);
    QFETCH(int, number);
    QFETCH(bool, toggleFlag);
    QFETCH(QString, close);
    QFETCH(QByteArray, after);
    QFETCH(int, written);

    if (!before.isEmpty())
        WriteFile(IniPath(), before);
    m_dlg = Open({ &MakeTestGroup });
    QSignalSpy spy(m_dlg.get(), &CPropertiesDlg::furtherSettingsWritten);
    FurtherSettingsDlg* further = OpenFurther();
    QVERIFY(further);
    auto* spin = further->findChild<QSpinBox*>();
    if (number != 0) {
        // For 7 the field goes to 2 first, since setting the value it already shows would change
        // nothing. Other numbers are set twice, and the second time has no effect.
        spin->setValue(number == 7 ? 2 : number); // "changed back" goes away first
        spin->setValue(number);
    }
    if (toggleFlag) {
        // On its box, at the left end of the row.
        auto* check = further->findChild<QCheckBox*>();
        // By default the click would land in the middle of the widget, which in a wide row can lie
        // beyond the caption, where a check box does not respond.
        QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(check->height() / 2, check->height() / 2));
    }

    // Set up before closing, because the dialog sends finished while it closes and may be deleted
    // soon after.
    QSignalSpy finished(further, &QDialog::finished);
    if (close == QLatin1String("ok"))
        QTest::mouseClick(further->OkButton(), Qt::LeftButton);
    else if (close == QLatin1String("cancel"))
        QTest::mouseClick(further->CancelButton(), Qt::LeftButton);
    else if (close == QLatin1String("esc"))
        QTest::keyClick(further, Qt::Key_Escape);
    else
        QVERIFY(further->close());
    QCOMPARE(finished.size(), 1);
    // Of the four ways to close, only the Apply button gives IDOK; Esc and the close box count as
    // Cancel.
    QCOMPARE(finished.first().first().toInt(), close == QLatin1String("ok") ? IDOK : IDCANCEL);
    QCOMPARE(spy.size(), written);
    QCOMPARE(ReadFile(IniPath()), after);

    // The settings dialog is still open, and its Cancel writes nothing either.
    QVERIFY(m_dlg->isVisible());
    // The settings dialog's OK would add its five keys to the file, so it is left by Cancel and
    // the comparison is made again.
    Click(IDCANCEL);
    QCOMPARE(ReadFile(IniPath()), after);
}

void TestPropertiesDlg::furtherSettingsFit_data()
{
    QTest::addColumn<bool>("groups");
    QTest::newRow("no groups") << false;
    QTest::newRow("two groups of the tests") << true;
}

void TestPropertiesDlg::furtherSettingsFit()
{
    QFETCH(bool, groups);

    std::vector<SettingsGroupBuilder> builders;
    if (groups)
        builders = { &MakeTestGroup, &MakeOtherTestGroup };
    m_dlg = Open(builders);
    // The settings dialog is measured before the other one opens. CutTexts is used for it and
    // CutLayoutTexts for the further settings.
    QCOMPARE(CutTexts(*m_dlg).join(u','), QString());
    FurtherSettingsDlg* further = OpenFurther();
    QVERIFY(further);
    QCOMPARE(CutLayoutTexts(*further).join(u','), QString());
    // The groups lie one below the other, inside the dialog and clear of the buttons.
    int bottom = 0;
    // Goes through the groups in order and carries the lower edge of the last one along: each must
    // start no higher than that edge, and after the loop the buttons must lie below it. With no
    // groups the edge stays at 0.
    for (SettingsGroupBox* group : further->Groups()) {
        QVERIFY(group->geometry().top() >= bottom);
        QVERIFY(further->rect().contains(group->geometry()));
        bottom = group->geometry().bottom();
    }
    QVERIFY(further->OkButton()->geometry().top() > bottom);

    const QString shot = qEnvironmentVariable("LEXIBELL_FURTHER_SETTINGS_SHOT");
    // The variable's value is a pattern in which %1 is replaced, so that both rows keep a picture:
    // shot-%1.png gives shot-none.png and shot-groups.png.
    if (!shot.isEmpty())
        QVERIFY(further->grab().save(shot.arg(groups ? QStringLiteral("groups") : QStringLiteral("none"))));
}

QTEST_MAIN(TestPropertiesDlg)
#include "TestPropertiesDlg.moc"
