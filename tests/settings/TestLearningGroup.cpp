/*
 * Opens the learning settings the way a user reaches them, through the button in the settings
 * dialog, and checks their texts, ranges, stored values and what Apply writes. A test may first
 * put bytes into properties.ini; OpenFurther then loads a fresh SettingsStore from it, builds the
 * settings dialog and clicks through to the further settings. The small accessors look up fields
 * by object name in m_pFurther, so they can be used only after OpenFurther has succeeded. Results
 * are judged by the fields themselves or by the exact bytes of the file.
 */
#include "support/TempHome.h"
#include "support/TextFit.h"

#include "settings/CPropertiesDlg.h"
#include "settings/FurtherSettingsDlg.h"
#include "settings/Language.h"
#include "settings/LearningSettingsGroup.h"
#include "settings/SettingsGroupBox.h"
#include "settings/SettingsStore.h"

#include <QComboBox>
#include <QFile>
#include <QFormLayout>
#include <QLabel>
#include <QSpinBox>
#include <QPushButton>
#include <QTest>

#include <memory>

namespace {

// Replaces the whole file and writes the bytes as given, with no translation of line ends. It
// returns nothing because the Qt Test checks leave the function with a plain return.
void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// A file that cannot be opened reads as empty, so an expected empty array also covers the case
// where no file was ever written.
QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList Items(const QComboBox* combo)
{
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    return items;
}

} // namespace

// The further settings' group "Обучение" / "Learning", in the program's own further settings.
class TestLearningGroup : public QObject {
    Q_OBJECT

private slots:
    // Runs before each row too, so each one starts with a new home and the built-in texts.
    void init();
    void cleanup();

    void isAmongTheFurtherSettings();
    void showsTheStoredValues_data();
    void showsTheStoredValues();
    void writesOnlyWhatChanged_data();
    void writesOnlyWhatChanged();

private:
    FurtherSettingsDlg* OpenFurther();
    QString IniPath() const { return m_home->file(QStringLiteral("properties.ini")); }
    // Gives null when no field has this name, but m_pFurther itself must already be set.
    QComboBox* Mode() const { return m_pFurther->findChild<QComboBox*>(QStringLiteral("learningMode")); }
    QComboBox* Direction() const { return m_pFurther->findChild<QComboBox*>(QStringLiteral("direction")); }
    QSpinBox* NewWords() const { return m_pFurther->findChild<QSpinBox*>(QStringLiteral("newWordsPerDay")); }
    QSpinBox* Retention() const { return m_pFurther->findChild<QSpinBox*>(QStringLiteral("desiredRetention")); }

    std::unique_ptr<TempHome> m_home;
    CTextTable m_texts;
    std::unique_ptr<SettingsStore> m_settings;
    // Declared after m_settings and so destroyed before it, since the dialog is built with a
    // reference to that store.
    std::unique_ptr<CPropertiesDlg> m_dlg;
    // Not owned: it is a dialog opened by m_dlg and goes away with it or soon after being closed.
    FurtherSettingsDlg* m_pFurther = nullptr;
};

void TestLearningGroup::init()
{
    m_home = std::make_unique<TempHome>();
    for (int i = 0; i < CTextTable::kSize; ++i)
        m_texts.m_strTexts[static_cast<size_t>(i)] = BuiltInText(i);
}

// The borrowed pointer is cleared before its owner is destroyed, and the dialogs go before the
// home folder. The store stays until the next OpenFurther replaces it, when no dialog uses it any
// more.
void TestLearningGroup::cleanup()
{
    m_pFurther = nullptr;
    m_dlg.reset();
    m_home.reset();
}

// The settings dialog as the program opens it, with the program's own groups.
FurtherSettingsDlg* TestLearningGroup::OpenFurther()
{
    // Load reads the file now, so a test has to write properties.ini before calling OpenFurther.
    m_settings = std::make_unique<SettingsStore>();
    m_settings->Load();
    m_dlg = std::make_unique<CPropertiesDlg>(m_texts, *m_settings);
    m_dlg->Create();
    m_dlg->show();
    QTest::mouseClick(m_dlg->GetDlgItem(IDC_MORE_SETTINGS), Qt::LeftButton);
    // Null when the click opened nothing; it is returned as it is, so each caller checks it with
    // QVERIFY before using the accessors.
    m_pFurther = m_dlg->FurtherSettings();
    if (m_pFurther && !QTest::qWaitForWindowExposed(m_pFurther))
        qWarning("further settings not exposed");
    return m_pFurther;
}

void TestLearningGroup::isAmongTheFurtherSettings()
{
    QVERIFY(OpenFurther());
    auto* group = m_pFurther->findChild<SettingsGroupBox*>(QStringLiteral("learning"));
    QVERIFY(group);
    QCOMPARE(group->title(), QStringLiteral("Обучение"));
    // Checked together before any of them is used, as each lookup may give null.
    QVERIFY(Mode() && Direction() && NewWords() && Retention());
    QCOMPARE(Items(Mode()), (QStringList { "Случайные слова", "Интервальное повторение", "По модели памяти" }));
    // labelForField gives null for a field that is not in the form, and the cast gives null for a
    // label of another class. Either way the text comes back empty and the comparison fails
    // instead of crashing.
    const auto label = [group](QWidget* field) {
        auto* shown = qobject_cast<QLabel*>(group->Form()->labelForField(field));
        return shown ? shown->text() : QString();
    };
    QCOMPARE(label(NewWords()), QStringLiteral("Новых слов в день:"));
    QCOMPARE(label(Retention()), QStringLiteral("Цель запоминания, %:"));
    // The recall a word is asked again at: from 70 to 97 %, as a schedule of reviews can keep it.
    QCOMPARE(Retention()->minimum(), 70);
    QCOMPARE(Retention()->maximum(), 97);
    QCOMPARE(NewWords()->minimum(), 1);
    QCOMPARE(
        Items(Direction()), (QStringList { "От слова к переводу", "От перевода к слову", "В обе стороны вперемешку" }));
    // The mode by the model of memory chosen, its two numbers on: every text whole.
    Mode()->setCurrentIndex(2);
    QCOMPARE(CutLayoutTexts(*m_pFurther).join(u','), QString());
    // Each list is as wide as its longest item needs.
    for (const QComboBox* combo : { Mode(), Direction() })
        QVERIFY2(combo->width() >= combo->sizeHint().width(), qPrintable(combo->objectName()));
    const QString shot = qEnvironmentVariable("LEXIBELL_LEARNING_SHOT");
    if (!shot.isEmpty())
        QVERIFY(m_pFurther->grab().save(shot));
}

void TestLearningGroup::showsTheStoredValues_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("direction");
    QTest::addColumn<int>("newWords");
    QTest::addColumn<int>("retention");

    // With no file the fields show their defaults: mode 0, direction 0, 15 new words a day and a
    // target of 90 %.
    QTest::newRow("missing: the program's first way") << QByteArray() << 0 << 0 << 15 << 90;
    QTest::newRow("stored") << QByteArray("[Properties]\nLearningMode=1\nDirection=2\n") << 1 << 2 << 15 << 90;
    QTest::newRow("by the model of memory")
        << QByteArray("[Properties]\nLearningMode=2\nNewWordsPerDay=25\nDesiredRetention=85\n") << 2 << 0 << 25 << 85;
    // Each value lies outside its range and moves to the nearest end: mode 5 to 2, direction -4 to
    // 0, 0 new words to 1 and a target of 99 to 97.
    QTest::newRow("out of range: held within it")
        << QByteArray("[Properties]\nLearningMode=5\nDirection=-4\nNewWordsPerDay=0\nDesiredRetention=99\n") << 2 << 0
        << 1 << 97;
}

// The lists and numbers show what the file holds; the mode's own numbers can be changed only while
// it is the mode chosen.
void TestLearningGroup::showsTheStoredValues()
{
    QFETCH(QByteArray, ini);
    QFETCH(int, mode);
    QFETCH(int, direction);
    QFETCH(int, newWords);
    QFETCH(int, retention);
    if (!ini.isEmpty())
        WriteFile(IniPath(), ini);
    QVERIFY(OpenFurther());
    QCOMPARE(Mode()->currentIndex(), mode);
    QCOMPARE(Direction()->currentIndex(), direction);
    QCOMPARE(NewWords()->value(), newWords);
    QCOMPARE(Retention()->value(), retention);
    // Steps through all three modes and ends on the stored one. Both numbers must be enabled at
    // index 2 and disabled at 0 and 1, so they have to follow each change and not just the mode
    // found at opening.
    for (const int shown : { 0, 1, 2, mode }) {
        Mode()->setCurrentIndex(shown);
        QCOMPARE(NewWords()->isEnabled(), shown == 2);
        QCOMPARE(Retention()->isEnabled(), shown == 2);
    }
}

// The expected file is compared whole, so a key that was not changed must be absent from it, not
// written with its default. An empty array stands for no file.
void TestLearningGroup::writesOnlyWhatChanged_data()
{
    QTest::addColumn<int>("mode"); // -1: left as shown
    QTest::addColumn<int>("direction");
    QTest::addColumn<int>("retention");
    QTest::addColumn<bool>("apply");
    QTest::addColumn<QByteArray>("after");

    QTest::newRow("nothing changed") << -1 << -1 << -1 << true << QByteArray();
    // Mode 1 differs from the default 0, so this one key is written, with the section heading
    // before it and CR LF line ends.
    QTest::newRow("the mode") << 1 << -1 << -1 << true << QByteArray("[Properties]\r\nLearningMode=1\r\n");
    QTest::newRow("the direction") << -1 << 2 << -1 << true << QByteArray("[Properties]\r\nDirection=2\r\n");
    QTest::newRow("both") << 1 << 1 << -1 << true << QByteArray("[Properties]\r\nLearningMode=1\r\nDirection=1\r\n");
    // 80 differs from the default 90 and is written; the number of new words stays at 15 and gets
    // no line.
    QTest::newRow("by the model of memory, its target of recall")
        << 2 << -1 << 80 << true << QByteArray("[Properties]\r\nLearningMode=2\r\nDesiredRetention=80\r\n");
    // All three fields are changed, so an empty result can come only from cancelling.
    QTest::newRow("cancelled") << 2 << 1 << 80 << false << QByteArray();
}

void TestLearningGroup::writesOnlyWhatChanged()
{
    QFETCH(int, mode);
    QFETCH(int, direction);
    QFETCH(int, retention);
    QFETCH(bool, apply);
    QFETCH(QByteArray, after);
    QVERIFY(OpenFurther());
    if (mode >= 0)
        Mode()->setCurrentIndex(mode);
    if (direction >= 0)
        Direction()->setCurrentIndex(direction);
    if (retention >= 0)
        Retention()->setValue(retention);
    QTest::mouseClick(apply ? m_pFurther->OkButton() : m_pFurther->CancelButton(), Qt::LeftButton);
    // Waits until the settings dialog no longer holds the further settings. From here on
    // m_pFurther must not be used, as the dialog it points to may be gone.
    QTRY_VERIFY(!m_dlg->FurtherSettings());
    QCOMPARE(ReadFile(IniPath()), after);
}

QTEST_MAIN(TestLearningGroup)
#include "TestLearningGroup.moc"
