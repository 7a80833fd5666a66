#include "support/TempHome.h"
#include "support/WordBaseFixture.h"
#include "support/TextFit.h"

#include "DialogTemplate.h"
#include "app/CAboutDlg.h"
#include "app/CLexibellDlg.h"
#include "app/ReminderSchedule.h"
#include "app/TrayIcon.h"
#include "editor/CWorkWord.h"
#include "platform/ProfileFile.h"
#include "platform/TimerHost.h"
#include "resource.h"
#include "settings/CPropertiesDlg.h"
#include "settings/FurtherSettingsDlg.h"
#include "settings/Language.h"
#include "settings/SettingsStore.h"
#include "store/Database.h"
#include "store/WordBase.h"
#include "trainer/CPlayDlg.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QFormLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QStyle>
#include <QTableView>
#include <QTest>

#include <memory>
#include <numeric>
#include <vector>

namespace {

const QString kEnglishFile = QStringLiteral(LEXIBELL_SOURCE_DIR "/Lang/English.lng");

constexpr int kReminderAnswers[3] = { IDC_ANSWER1, IDC_ANSWER2, IDC_ANSWER3 };
constexpr int kTrainerAnswers[3] = { IDC_PLAY_ANSWER1, IDC_PLAY_ANSWER2, IDC_PLAY_ANSWER3 };

// The texts the question fields show besides the asked word: the two verdicts and the two
// messages for a question that cannot be drawn.
constexpr int kQuestionFieldTexts[] = { UiText::RightAnswer, UiText::WrongAnswer, UiText::NoWords, UiText::AllLearned };

struct Word {
    const char* word;
    const char* meaning;
};
// A learner's words. The answer buttons show meanings as they are stored, in a larger font after a
// mistake, so these are short enough for the reminder window: its translation is what is tested.
constexpr Word kWords[] = { { "perseverance", "упорство" }, { "serendipity", "удача" }, { "ubiquitous", "вездесущий" },
    { "meadow", "луг" } };

void Click(QWidget* control)
{
    QTest::mouseClick(control, Qt::LeftButton);
}

bool HasCyrillic(const QString& text)
{
    for (QChar c : text) {
        if (c.script() == QChar::Script_Cyrillic)
            return true;
    }
    return false;
}

// The controls CutTexts leaves aside: radio buttons beside their indicator, group box titles
// after their left indent, and push buttons whose text runs over several lines.
QStringList MoreCutTexts(const platform::CDialog& dialog)
{
    QStringList cut;
    for (QWidget* control : dialog.Controls()) {
        if (control->isHidden())
            continue;
        const QFontMetrics metrics = control->fontMetrics();
        if (auto* radio = qobject_cast<QRadioButton*>(control)) {
            const int indicator = radio->style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, radio)
                + radio->style()->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, radio);
            if (indicator + metrics.horizontalAdvance(radio->text()) > radio->width())
                cut << radio->objectName() + u' ' + radio->text();
        } else if (auto* group = qobject_cast<QGroupBox*>(control)) {
            // The title starts one average character width in and has 2 px of padding each side.
            const int indent = dialog.MapDialogRect(0, 0, 4, 0).width() + 4;
            if (!group->title().isEmpty() && indent + metrics.horizontalAdvance(group->title()) > group->width())
                cut << group->objectName() + u' ' + group->title();
        } else if (auto* button = qobject_cast<QPushButton*>(control)) {
            const QStringList lines = button->text().split(u'\n');
            if (lines.size() < 2)
                continue;
            int widest = 0;
            for (const QString& line : lines)
                widest = std::max(widest, metrics.horizontalAdvance(line));
            if (widest + 8 > button->width() || lines.size() * metrics.lineSpacing() + 4 > button->height())
                cut << button->objectName() + u' ' + button->text();
        }
    }
    return cut;
}

// A label of digits alone (the reminder's countdown, in the question font) whose ink fits, also
// where a face's line is taller than the label: digits have no descenders.
bool DigitsFit(const platform::CDialog& dialog, const QString& objectName)
{
    auto* label = dialog.findChild<QLabel*>(objectName, Qt::FindDirectChildrenOnly);
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    return label && digits.match(label->text()).hasMatch()
        && label->fontMetrics().tightBoundingRect(label->text()).height() <= label->contentsRect().height();
}

// CutTexts, except that it measures a multi-line push button as one line (MoreCutTexts measures
// those) and a label of digits by its ink.
QStringList AllCutTexts(const platform::CDialog& dialog)
{
    QStringList cut;
    for (const QString& entry : CutTexts(dialog)) {
        if (!entry.contains(u'\n') && !DigitsFit(dialog, entry))
            cut << entry;
    }
    return cut + MoreCutTexts(dialog);
}

void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

} // namespace

// Every window in English, with the language file the program ships: each text must fit its
// control with the dialog font. LEXIBELL_ENGLISH_SHOTS, when set, is the prefix of the file
// names the windows' pictures are saved under (for example /tmp/en-).
class TestEnglishTexts : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void everyEntryHasAnEnglishText();
    void reminderWindowFits();
    void reminderAskedTheOtherWayFits();
    void questionMessagesFitOnOneLine_data();
    void questionMessagesFitOnOneLine();
    void trayMenuIsEnglish();
    void trainerFits();
    void wordEditorFits();
    void settingsDialogFits();
    void furtherSettingsFit();
    void learningGroupFits();
    void aboutBoxFits();

private:
    void AddWords(int score = 0);
    void CheckQuestionField(platform::CDialog& dialog, int fieldId);
    void Shot(QWidget& window, const char* name);
    std::unique_ptr<CLexibellDlg> StartReminderWindow();

    std::unique_ptr<TempHome> m_home;
    CTextTable m_texts;
    std::unique_ptr<platform::ManualTimerHost> m_timers;
};

void TestEnglishTexts::init()
{
    m_home = std::make_unique<TempHome>();
    QVERIFY(QDir(m_home->path()).mkpath(QStringLiteral("Lang")));
    QVERIFY(QFile::copy(kEnglishFile, m_home->file(QStringLiteral("Lang/English.lng"))));
    WriteFile(m_home->file(QStringLiteral("properties.ini")),
        "[Properties]\nLang=English\nTimerMin=10\nTimerMax=30\nTAutoClose=15\nNotShow=5\n");
    m_texts.LoadLanguage();
    QCOMPARE(m_texts[UiText::Trainer], QStringLiteral("Trainer"));
    m_timers = std::make_unique<platform::ManualTimerHost>();
}

void TestEnglishTexts::cleanup()
{
    m_timers.reset();
    m_home.reset();
}

void TestEnglishTexts::AddWords(int score)
{
    CDatabase* db = nullptr;
    QVERIFY(OpenWordBase(db, QString::fromLatin1(kWordBaseFileName), [] { QFAIL("table not created"); }));
    for (const Word& w : kWords)
        QVERIFY(AddTestWord(db, QString::fromUtf8(w.word), QString::fromUtf8(w.meaning), score));
    CloseDatabase(db);
}

// Each text that a question field shows in place of a word fits it.
void TestEnglishTexts::CheckQuestionField(platform::CDialog& dialog, int fieldId)
{
    const QString shown = dialog.GetDlgItemText(fieldId);
    for (int entry : kQuestionFieldTexts) {
        dialog.SetDlgItemText(fieldId, m_texts[entry]);
        QVERIFY2(AllCutTexts(dialog).isEmpty(),
            qPrintable(QStringLiteral("entry %1: ").arg(entry) + AllCutTexts(dialog).join(u',')));
    }
    dialog.SetDlgItemText(fieldId, shown);
}

void TestEnglishTexts::Shot(QWidget& window, const char* name)
{
    const QString prefix = qEnvironmentVariable("LEXIBELL_ENGLISH_SHOTS");
    if (!prefix.isEmpty())
        QVERIFY(window.grab().save(prefix + QString::fromLatin1(name) + QStringLiteral(".png")));
}

std::unique_ptr<CLexibellDlg> TestEnglishTexts::StartReminderWindow()
{
    auto dlg = std::make_unique<CLexibellDlg>(m_texts, m_timers.get());
    dlg->Create();
    if (!dlg->isVisible())
        dlg->show();
    return dlg;
}

void TestEnglishTexts::everyEntryHasAnEnglishText()
{
    QFile file(kEnglishFile);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Plain ASCII reads the same in every code page the program may be started with.
    const QByteArray bytes = file.readAll();
    for (qsizetype i = 0; i < bytes.size(); ++i)
        QVERIFY2(static_cast<unsigned char>(bytes[i]) < 0x80, qPrintable(QStringLiteral("byte %1").arg(i)));

    for (int entry = 1; entry < CTextTable::kSize; ++entry) {
        if (BuiltInText(entry).isEmpty())
            continue;
        const QString text = platform::GetPrivateProfileString(
            QStringLiteral("Translations"), QString::number(entry), QString(), 512, kEnglishFile);
        QVERIFY2(!text.isEmpty(), qPrintable(QStringLiteral("entry %1 is missing").arg(entry)));
        // No entry may fall back to its Russian built-in text, nor be left partly Russian.
        QVERIFY2(!HasCyrillic(m_texts[entry]), qPrintable(QStringLiteral("entry %1").arg(entry)));
        // The numbers and names the program fills in must have their place in the translation too.
        static const QRegularExpression placeholder(QStringLiteral("%[1-9]"));
        for (const QRegularExpressionMatch& match : placeholder.globalMatch(BuiltInText(entry)))
            QVERIFY2(m_texts[entry].contains(match.captured()),
                qPrintable(QStringLiteral("entry %1 lacks %2").arg(entry).arg(match.captured())));
    }
    // The settings dialog stores "Russian" as the built-in language's name.
    QCOMPARE(m_texts[UiText::FirstLanguage], QStringLiteral("Russian"));
    QCOMPARE(m_texts[UiText::SecondLanguage], QStringLiteral("English"));
    QVERIFY(IsWebAddress(m_texts[UiText::HomePage]));
}

void TestEnglishTexts::reminderWindowFits()
{
    AddWords();
    std::unique_ptr<CLexibellDlg> dlg = StartReminderWindow();
    QTRY_VERIFY(!dlg->isVisible());
    QCOMPARE(dlg->windowTitle(), m_texts[UiText::ProgramName]);

    QVERIFY(m_timers->Expire(ReminderSchedule::kReminderTimerId));
    QVERIFY(dlg->isVisible());
    Shot(*dlg, "reminder");
    QCOMPARE(AllCutTexts(*dlg).join(u','), QString());

    // A wrong answer shows the verdict, the Hide button and the countdown.
    Click(dlg->GetDlgItem(kReminderAnswers[(dlg->m_quiz.m_nRightIndex + 1) % 3]));
    QCOMPARE(dlg->GetDlgItemText(IDC_QUESTION), m_texts[UiText::WrongAnswer]);
    QCOMPARE(dlg->GetDlgItemText(IDC_HIDE), QStringLiteral("Hide"));
    QVERIFY(dlg->GetDlgItem(IDC_HIDE)->isVisibleTo(dlg.get()));
    Shot(*dlg, "reminder-wrong");
    QCOMPARE(AllCutTexts(*dlg).join(u','), QString());
    CheckQuestionField(*dlg, IDC_QUESTION);
}

// Asked the other way round, the reminder shows a meaning in the question text and words on the buttons.
void TestEnglishTexts::reminderAskedTheOtherWayFits()
{
    WriteFile(m_home->file(QStringLiteral("properties.ini")),
        "[Properties]\nLang=English\nTimerMin=10\nTimerMax=30\nTAutoClose=15\nNotShow=5\nDirection=1\n");
    AddWords();
    std::unique_ptr<CLexibellDlg> dlg = StartReminderWindow();
    QTRY_VERIFY(!dlg->isVisible());
    QVERIFY(m_timers->Expire(ReminderSchedule::kReminderTimerId));
    QVERIFY(dlg->isVisible());
    QVERIFY(HasCyrillic(dlg->GetDlgItemText(IDC_QUESTION)));
    for (int id : kReminderAnswers)
        QVERIFY(!HasCyrillic(dlg->GetDlgItemText(id)));
    Shot(*dlg, "reminder-reversed");
    QCOMPARE(AllCutTexts(*dlg).join(u','), QString());
}

// The messages of a question that cannot be drawn stand on one line of the reminder's question text,
// in the built-in Russian and in English.
void TestEnglishTexts::questionMessagesFitOnOneLine_data()
{
    QTest::addColumn<bool>("english");
    QTest::addColumn<int>("entry");
    for (bool english : { false, true }) {
        for (int entry : { UiText::NoWords, UiText::AllLearned })
            QTest::addRow("%s %d", english ? "English" : "Russian", entry) << english << entry;
    }
}

void TestEnglishTexts::questionMessagesFitOnOneLine()
{
    QFETCH(bool, english);
    QFETCH(int, entry);

    std::unique_ptr<CLexibellDlg> dlg = StartReminderWindow();
    const QString text = english ? m_texts[entry] : BuiltInText(entry);
    QVERIFY(english != HasCyrillic(text));
    auto* question = dlg->Item<QLabel>(IDC_QUESTION);
    QVERIFY(question);
    QVERIFY2(FitsOnOneLine(*question, text),
        qPrintable(QStringLiteral("%1: %2 px in %3 px")
                       .arg(text)
                       .arg(question->fontMetrics().horizontalAdvance(text))
                       .arg(question->contentsRect().width())));
}

void TestEnglishTexts::trayMenuIsEnglish()
{
    std::unique_ptr<CLexibellDlg> dlg = StartReminderWindow();
    QMenu* menu = dlg->Tray()->Menu();
    QVERIFY(menu);
    emit menu->aboutToShow();
    QStringList items;
    for (QAction* action : menu->actions()) {
        items << action->text();
        if (action->menu()) {
            for (QAction* sub : action->menu()->actions())
                items << sub->text();
        }
    }
    QCOMPARE(items,
        (QStringList { m_texts[UiText::Trainer], m_texts[UiText::WordEditor], m_texts[UiText::Settings],
            m_texts[UiText::Help], m_texts[UiText::About], m_texts[UiText::Statistics], QString(),
            m_texts[UiText::AskNowCommand], m_texts[UiText::PauseMenu], m_texts[UiText::PauseOneHour],
            m_texts[UiText::PauseUntilMorning], m_texts[UiText::ResumeReminders], m_texts[UiText::QuitCommand] }));
    QCOMPARE(m_texts[UiText::QuitCommand], QStringLiteral("Quit"));
    for (const QString& item : items)
        QVERIFY2(!HasCyrillic(item), qPrintable(item));
}

void TestEnglishTexts::trainerFits()
{
    AddWords();
    CDatabase* db = nullptr;
    QVERIFY(OpenWordBase(db, QString::fromLatin1(kWordBaseFileName), [] {}));
    {
        // The reminder window is made but not started: the trainer needs only its connection.
        CLexibellDlg main(m_texts, m_timers.get());
        main.m_db = db;
        QPointer<CPlayDlg> trainer = new CPlayDlg(&main);
        trainer->Create();
        trainer->show();
        QCOMPARE(trainer->windowTitle(), m_texts[UiText::Trainer]);
        QCOMPARE(trainer->GetDlgItemText(IDCANCEL), m_texts[UiText::Close]);
        Shot(*trainer, "trainer");
        QCOMPARE(AllCutTexts(*trainer).join(u','), QString());

        Click(trainer->GetDlgItem(kTrainerAnswers[(trainer->m_quiz.m_nRightIndex + 2) % 3]));
        QCOMPARE(trainer->GetDlgItemText(IDC_PLAY_QUESTION), m_texts[UiText::WrongAnswer]);
        Shot(*trainer, "trainer-wrong");
        QCOMPARE(AllCutTexts(*trainer).join(u','), QString());
        CheckQuestionField(*trainer, IDC_PLAY_QUESTION);
        main.m_db = nullptr;
    }
    CloseDatabase(db);
}

void TestEnglishTexts::wordEditorFits()
{
    AddWords();
    CDatabase* db = nullptr;
    QVERIFY(OpenWordBase(db, QString::fromLatin1(kWordBaseFileName), [] {}));
    {
        CWorkWord editor(nullptr, db, m_texts);
        editor.Create();
        editor.show();
        QCOMPARE(editor.windowTitle(), m_texts[UiText::WordEditor]);
        QCOMPARE(AllCutTexts(editor).join(u','), QString());

        // Every word listed and ticked: the list's headings, and the button offers to clear all.
        Click(editor.GetDlgItem(IDC_SEARCH));
        QTRY_VERIFY(!editor.IsBusy());
        Click(editor.GetDlgItem(IDC_SELECT_ALL));
        QCOMPARE(editor.GetDlgItemText(IDC_SELECT_ALL), m_texts[UiText::UnselectAll]);
        Shot(editor, "editor");
        QCOMPARE(AllCutTexts(editor).join(u','), QString());

        auto* list = editor.findChild<QTableView*>();
        QVERIFY(list);
        QHeaderView* header = list->horizontalHeader();
        const int margins = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
        for (int column = 1; column < header->count() - 1; ++column) {
            const QString heading = list->model()->headerData(column, Qt::Horizontal).toString();
            QVERIFY2(!HasCyrillic(heading), qPrintable(heading));
            QVERIFY2(header->fontMetrics().horizontalAdvance(heading) + margins <= header->sectionSize(column),
                qPrintable(heading));
        }
    }
    CloseDatabase(db);
}

void TestEnglishTexts::settingsDialogFits()
{
    SettingsStore settings;
    settings.Load();
    CPropertiesDlg dlg(m_texts, settings);
    dlg.Create();
    dlg.show();
    QCOMPARE(dlg.windowTitle(), m_texts[UiText::Settings]);
    QCOMPARE(dlg.GetDlgItemText(IDC_LANG), QStringLiteral("English"));
    Shot(dlg, "settings");
    QCOMPARE(AllCutTexts(dlg).join(u','), QString());
}

void TestEnglishTexts::furtherSettingsFit()
{
    // A group of the test's own, on a key no user sees, with an English title and labels of the
    // length a real group would have.
    static constexpr NumberSetting kNumber { { "Test", "Number" }, 7, 1, 10 };
    static constexpr NumberSetting kFlag { { "Test", "Flag" }, 0, 0, 1 };
    auto testGroup = [](const CTextTable&, QWidget* parent) {
        auto* group = new SettingsGroupBox(QStringLiteral("A group of settings"), parent);
        group->AddNumber(kNumber, QStringLiteral("A number from 1 to 10:"));
        group->AddFlag(kFlag, QStringLiteral("A setting that is on or off"));
        return group;
    };
    SettingsStore settings;
    settings.Load();
    for (const bool withGroup : { false, true }) {
        CPropertiesDlg dlg(m_texts, settings);
        if (withGroup)
            dlg.SetFurtherSettingsGroups({ testGroup });
        else
            dlg.SetFurtherSettingsGroups({});
        dlg.Create();
        dlg.show();
        QCOMPARE(dlg.GetDlgItemText(IDC_MORE_SETTINGS), QStringLiteral("More..."));
        QTest::mouseClick(dlg.GetDlgItem(IDC_MORE_SETTINGS), Qt::LeftButton);
        FurtherSettingsDlg* further = dlg.FurtherSettings();
        QVERIFY(further);
        QVERIFY(QTest::qWaitForWindowExposed(further));
        QCOMPARE(further->windowTitle(), QStringLiteral("More settings"));
        QCOMPARE(further->OkButton()->text(), QStringLiteral("Apply"));
        QCOMPARE(further->CancelButton()->text(), QStringLiteral("Cancel"));
        if (!withGroup)
            QCOMPARE(further->findChild<QLabel*>(QStringLiteral("none"))->text(),
                QStringLiteral("There are no more settings yet."));
        QCOMPARE(CutLayoutTexts(*further).join(u','), QString());
        Shot(*further, withGroup ? "further-settings-group" : "further-settings");
        QTest::mouseClick(further->CancelButton(), Qt::LeftButton);
    }
}

// The program's own further settings, the learning group among them.
void TestEnglishTexts::learningGroupFits()
{
    SettingsStore settings;
    settings.Load();
    CPropertiesDlg dlg(m_texts, settings);
    dlg.Create();
    dlg.show();
    QTest::mouseClick(dlg.GetDlgItem(IDC_MORE_SETTINGS), Qt::LeftButton);
    FurtherSettingsDlg* further = dlg.FurtherSettings();
    QVERIFY(further);
    QVERIFY(QTest::qWaitForWindowExposed(further));
    auto* group = further->findChild<QGroupBox*>(QStringLiteral("learning"));
    QVERIFY(group);
    QCOMPARE(group->title(), QStringLiteral("Learning"));
    auto* mode = further->findChild<QComboBox*>(QStringLiteral("learningMode"));
    auto* direction = further->findChild<QComboBox*>(QStringLiteral("direction"));
    QVERIFY(mode && direction);
    QCOMPARE(mode->itemText(1), QStringLiteral("Spaced repetition"));
    QCOMPARE(mode->itemText(2), QStringLiteral("By a model of your memory"));
    QCOMPARE(direction->itemText(2), QStringLiteral("Both ways at random"));
    // The mode by the model of memory chosen, its two numbers on.
    mode->setCurrentIndex(2);
    auto* form = qobject_cast<QFormLayout*>(group->layout());
    QStringList labels;
    for (const char* name : { "newWordsPerDay", "desiredRetention" }) {
        auto* spin = further->findChild<QSpinBox*>(QString::fromLatin1(name));
        QVERIFY(spin);
        QVERIFY(spin->isEnabled());
        auto* label = form ? qobject_cast<QLabel*>(form->labelForField(spin)) : nullptr;
        labels << (label ? label->text() : QString());
    }
    QCOMPARE(labels, (QStringList { "New words a day:", "Target recall, %:" }));
    QCOMPARE(CutLayoutTexts(*further).join(u','), QString());
    for (const QComboBox* combo : { mode, direction })
        QVERIFY2(combo->width() >= combo->sizeHint().width(), qPrintable(combo->objectName()));
    Shot(*further, "learning-settings");
    QTest::mouseClick(further->CancelButton(), Qt::LeftButton);
}

void TestEnglishTexts::aboutBoxFits()
{
    CAboutDlg about(m_texts);
    about.Create();
    about.show();
    QCOMPARE(about.windowTitle(), m_texts[UiText::AboutCaption]);
    QCOMPARE(about.GetDlgItemText(IDC_HOMEPAGE), m_texts[UiText::HomePagePrefix] + m_texts[UiText::HomePage]);
    Shot(about, "about");
    QCOMPARE(AllCutTexts(about).join(u','), QString());
}

QTEST_MAIN(TestEnglishTexts)
#include "TestEnglishTexts.moc"
