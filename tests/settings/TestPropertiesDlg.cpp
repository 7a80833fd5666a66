#include "support/TempHome.h"
#include "support/TextFit.h"

#include "DialogTemplate.h"
#include "settings/CPropertiesDlg.h"
#include "settings/IniFile.h"
#include "settings/Language.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <memory>

namespace {

void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString Stored(const char* key)
{
    return CIniFile().ReadString(QStringLiteral("Properties"), QString::fromLatin1(key));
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

private:
    std::unique_ptr<CPropertiesDlg> Open();
    QString IniPath() const { return m_home->file(QStringLiteral("properties.ini")); }
    void Click(int id) { QTest::mouseClick(m_dlg->GetDlgItem(id), Qt::LeftButton); }
    QComboBox* Combo(int id) const { return m_dlg->Item<QComboBox>(id); }

    std::unique_ptr<TempHome> m_home;
    CTextTable m_texts;
    std::unique_ptr<CPropertiesDlg> m_dlg;
};

void TestPropertiesDlg::init()
{
    m_home = std::make_unique<TempHome>();
    for (int i = 0; i < CTextTable::kSize; ++i)
        m_texts.m_strTexts[static_cast<size_t>(i)] = BuiltInText(i);
}

void TestPropertiesDlg::cleanup()
{
    m_dlg.reset();
    m_home.reset();
}

std::unique_ptr<CPropertiesDlg> TestPropertiesDlg::Open()
{
    auto dlg = std::make_unique<CPropertiesDlg>(m_texts);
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
    const std::pair<int, int> controlTexts[] = { { IDC_LANG_LABEL, UiText::LanguageLabel },
        { IDC_FREQUENCY_LABEL, UiText::FrequencyLabel }, { IDC_MIN_LABEL, UiText::MinLabel },
        { IDC_MAX_LABEL, UiText::MaxLabel }, { IDC_AUTOCLOSE_LABEL, UiText::AutoCloseLabel },
        { IDC_NOTSHOW_LABEL, UiText::NotShowLabel }, { IDOK, UiText::Apply }, { IDCANCEL, UiText::Cancel } };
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

    QTest::newRow("TimerMin 1 -> 10") << QByteArray("[Properties]\nTimerMin=1\n") << IDC_TIMER_MIN << "10";
    QTest::newRow("TimerMin 5 -> 5") << QByteArray("[Properties]\nTimerMin=5\n") << IDC_TIMER_MIN << "5";
    QTest::newRow("TimerMin 7 -> none") << QByteArray("[Properties]\nTimerMin=7\n") << IDC_TIMER_MIN << "";
    QTest::newRow("TimerMin 05 -> none") << QByteArray("[Properties]\nTimerMin=05\n") << IDC_TIMER_MIN << "";
    QTest::newRow("TimerMin empty -> none") << QByteArray("[Properties]\nTimerMin=\n") << IDC_TIMER_MIN << "";
    QTest::newRow("TimerMax 3 -> 30") << QByteArray("[Properties]\nTimerMax=3\n") << IDC_TIMER_MAX << "30";
    QTest::newRow("TimerMax 60 -> 60") << QByteArray("[Properties]\nTimerMax=60\n") << IDC_TIMER_MAX << "60";
    QTest::newRow("TAutoClose 5 -> none") << QByteArray("[Properties]\nTAutoClose=5\n") << IDC_AUTOCLOSE << "";
    QTest::newRow("TAutoClose 4 -> 45") << QByteArray("[Properties]\nTAutoClose=4\n") << IDC_AUTOCLOSE << "45";
    QTest::newRow("Lang english -> English") << QByteArray("[Properties]\nLang=english\n") << IDC_LANG << "English";
    QTest::newRow("Lang рус -> Русский") << QByteArray("[Properties]\nLang=рус\n") << IDC_LANG << "Русский";
    QTest::newRow("Lang empty -> none") << QByteArray("[Properties]\nLang=\n") << IDC_LANG << "";
    QTest::newRow("Lang Russian -> none") << QByteArray("[Properties]\nLang=Russian\n") << IDC_LANG << "";
    QTest::newRow("Lang longer than item -> none") << QByteArray("[Properties]\nLang=Englishman\n") << IDC_LANG << "";
}

void TestPropertiesDlg::storedValueSelectsFirstItemBeginningWithIt()
{
    QFETCH(QByteArray, ini);
    QFETCH(int, combo);
    QFETCH(QString, selected);

    WriteFile(IniPath(), ini);
    m_dlg = Open();
    QComboBox* box = Combo(combo);
    QCOMPARE(box->currentText(), selected);
    QCOMPARE(box->currentIndex() >= 0, !selected.isEmpty());
    // The other lists have nothing stored and stay without selection.
    for (int other : { IDC_LANG, IDC_TIMER_MIN, IDC_TIMER_MAX, IDC_AUTOCLOSE })
        if (other != combo)
            QCOMPARE(Combo(other)->currentIndex(), -1);
}

void TestPropertiesDlg::noSettingsFileOpensEmptyAndOkWritesAllFiveKeysInOrder()
{
    QVERIFY(!QFile::exists(IniPath()));
    m_dlg = Open();
    for (int id : { IDC_LANG, IDC_TIMER_MIN, IDC_TIMER_MAX, IDC_AUTOCLOSE }) {
        QCOMPARE(Combo(id)->currentIndex(), -1);
        QCOMPARE(Combo(id)->currentText(), QString());
    }
    QCOMPARE(m_dlg->GetDlgItemText(IDC_NOTSHOW), QString());

    Click(IDOK);
    QCOMPARE(m_dlg->result(), IDOK);
    QVERIFY(m_dlg->isHidden());

    QStringList lines = QString::fromUtf8(ReadFile(IniPath())).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (QString& line : lines)
        line = line.trimmed();
    QCOMPARE(lines, (QStringList { "[Properties]", "Lang=", "TimerMin=", "TimerMax=", "TAutoClose=", "NotShow=" }));
}

void TestPropertiesDlg::okWritesChosenValues()
{
    WriteFile(IniPath(), "[Properties]\nLang=English\nTimerMin=5\nTimerMax=10\nTAutoClose=10\nNotShow=3\n");
    m_dlg = Open();
    // Nothing is validated: a shortest time above the longest is written as chosen.
    Combo(IDC_LANG)->setCurrentIndex(Combo(IDC_LANG)->findText(QStringLiteral("Русский")));
    Combo(IDC_TIMER_MIN)->setCurrentIndex(Combo(IDC_TIMER_MIN)->findText(QStringLiteral("40")));
    Combo(IDC_TIMER_MAX)->setCurrentIndex(Combo(IDC_TIMER_MAX)->findText(QStringLiteral("20")));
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

    m_texts.m_strTexts[UiText::FirstLanguage] = firstLanguage;
    m_dlg = Open();
    QComboBox* box = Combo(IDC_LANG);
    box->setCurrentIndex(box->findText(firstLanguage));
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
    QTest::keyClicks(field, QStringLiteral("a1b-2 3"));
    QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QStringLiteral("ж"), Qt::NoModifier);
    QCOMPARE(field->text(), QStringLiteral("123"));
    Click(IDOK);
    QCOMPARE(Stored("NotShow"), QStringLiteral("123"));
}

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

    const QByteArray before("; mine\r\n[Properties]\r\nLang=English\r\nTimerMin=5\r\nTimerMax=10\r\n"
                            "TAutoClose=10\r\nNotShow=3\r\n");
    WriteFile(IniPath(), before);
    m_dlg = Open();
    for (int id : { IDC_LANG, IDC_TIMER_MIN, IDC_TIMER_MAX, IDC_AUTOCLOSE })
        Combo(id)->setCurrentIndex(Combo(id)->count() - 1);
    auto* field = m_dlg->Item<QLineEdit>(IDC_NOTSHOW);
    field->setFocus();
    QTest::keyClicks(field, QStringLiteral("99"));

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

    QCOMPARE(CutTexts(*m_dlg).join(u','), QString());
}

QTEST_MAIN(TestPropertiesDlg)
#include "TestPropertiesDlg.moc"
