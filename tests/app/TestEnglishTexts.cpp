#include "support/TempHome.h"
#include "support/TextFit.h"

#include "DialogTemplate.h"
#include "app/CAboutDlg.h"
#include "app/CLexibellDlg.h"
#include "editor/CWorkWord.h"
#include "platform/ProfileFile.h"
#include "platform/TimerHost.h"
#include "settings/CPropertiesDlg.h"
#include "settings/Language.h"
#include "store/Database.h"
#include "store/WordBase.h"
#include "trainer/CPlayDlg.h"

#include <QAction>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStyle>
#include <QTableView>
#include <QTest>

#include <memory>

namespace {

const QString kEnglishFile = QStringLiteral(LEXIBELL_SOURCE_DIR "/Lang/English.lng");

constexpr int kReminderQuestion = 1008;
constexpr int kReminderAnswers[3] = { 1001, 1002, 1003 };
constexpr int kTrainerQuestion = 1022;
constexpr int kTrainerAnswers[3] = { 1023, 1024, 1004 };
constexpr int kSelectAll = 1014;
constexpr int kSearch = 1013;

// The texts the question fields show besides the asked word: the two verdicts and the two
// messages for a question that cannot be drawn.
constexpr int kQuestionFieldTexts[] = { 6, 7, 40, 41 };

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

// A label of digits alone (the reminder's countdown, in the 20-pixel question font) whose ink
// fits: its line is a pixel taller than the label, but digits have no descenders.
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
    void trayMenuIsEnglish();
    void trainerFits();
    void wordEditorFits();
    void settingsDialogFits();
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
    QCOMPARE(m_texts[2], QStringLiteral("Trainer"));
    m_timers = std::make_unique<platform::ManualTimerHost>();
}

void TestEnglishTexts::cleanup()
{
    m_timers.reset();
    m_home.reset();
}

void TestEnglishTexts::AddWords(int score)
{
    sqlite3* db = nullptr;
    QVERIFY(OpenWordBase(db, QString::fromLatin1(kWordBaseFileName), [] { QFAIL("table not created"); }));
    for (const Word& w : kWords)
        QVERIFY(ExecSql(db, QStringLiteral("INSERT INTO table_words(Word,Meaning,CountRight) VALUES(?,?,?)"),
            { QString::fromUtf8(w.word), QString::fromUtf8(w.meaning), QString::number(score) }));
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
    QCOMPARE(m_texts[37], QStringLiteral("Russian"));
    QCOMPARE(m_texts[38], QStringLiteral("English"));
    QVERIFY(IsWebAddress(m_texts[44]));
}

void TestEnglishTexts::reminderWindowFits()
{
    AddWords();
    std::unique_ptr<CLexibellDlg> dlg = StartReminderWindow();
    QTRY_VERIFY(!dlg->isVisible());
    QCOMPARE(dlg->windowTitle(), m_texts[1]);

    QVERIFY(m_timers->Expire(CLexibellDlg::kReminderTimerId));
    QVERIFY(dlg->isVisible());
    Shot(*dlg, "reminder");
    QCOMPARE(AllCutTexts(*dlg).join(u','), QString());

    // A wrong answer shows the verdict, the Hide button and the countdown.
    Click(dlg->GetDlgItem(kReminderAnswers[(dlg->m_nRightIndex + 1) % 3]));
    QCOMPARE(dlg->GetDlgItemText(kReminderQuestion), m_texts[7]);
    QCOMPARE(dlg->GetDlgItemText(1009), QStringLiteral("Hide"));
    QVERIFY(dlg->GetDlgItem(1009)->isVisibleTo(dlg.get()));
    Shot(*dlg, "reminder-wrong");
    QCOMPARE(AllCutTexts(*dlg).join(u','), QString());
    CheckQuestionField(*dlg, kReminderQuestion);
}

void TestEnglishTexts::trayMenuIsEnglish()
{
    std::unique_ptr<CLexibellDlg> dlg = StartReminderWindow();
    QMenu* menu = dlg->TrayMenu();
    QVERIFY(menu);
    emit menu->aboutToShow();
    QStringList items;
    for (QAction* action : menu->actions())
        items << action->text();
    QCOMPARE(items, (QStringList { m_texts[2], m_texts[3], m_texts[4], m_texts[42], m_texts[5] }));
    for (const QString& item : items)
        QVERIFY2(!HasCyrillic(item), qPrintable(item));
}

void TestEnglishTexts::trainerFits()
{
    AddWords();
    sqlite3* db = nullptr;
    QVERIFY(OpenWordBase(db, QString::fromLatin1(kWordBaseFileName), [] {}));
    {
        // The reminder window is made but not started: the trainer needs only its connection.
        CLexibellDlg main(m_texts, m_timers.get());
        main.m_db = db;
        QPointer<CPlayDlg> trainer = new CPlayDlg(&main);
        trainer->Create();
        trainer->show();
        QCOMPARE(trainer->windowTitle(), m_texts[2]);
        QCOMPARE(trainer->GetDlgItemText(IDCANCEL), m_texts[9]);
        Shot(*trainer, "trainer");
        QCOMPARE(AllCutTexts(*trainer).join(u','), QString());

        Click(trainer->GetDlgItem(kTrainerAnswers[(trainer->m_nRightIndex + 2) % 3]));
        QCOMPARE(trainer->GetDlgItemText(kTrainerQuestion), m_texts[7]);
        Shot(*trainer, "trainer-wrong");
        QCOMPARE(AllCutTexts(*trainer).join(u','), QString());
        CheckQuestionField(*trainer, kTrainerQuestion);
        main.m_db = nullptr;
    }
    CloseDatabase(db);
}

void TestEnglishTexts::wordEditorFits()
{
    AddWords();
    sqlite3* db = nullptr;
    QVERIFY(OpenWordBase(db, QString::fromLatin1(kWordBaseFileName), [] {}));
    {
        CWorkWord editor(nullptr, db, m_texts);
        editor.Create();
        editor.show();
        QCOMPARE(editor.windowTitle(), m_texts[3]);
        QCOMPARE(AllCutTexts(editor).join(u','), QString());

        // Every word listed and ticked: the list's headings, and the button offers to clear all.
        Click(editor.GetDlgItem(kSearch));
        QTRY_VERIFY(!editor.IsBusy());
        Click(editor.GetDlgItem(kSelectAll));
        QCOMPARE(editor.GetDlgItemText(kSelectAll), m_texts[23]);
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
    CPropertiesDlg dlg(m_texts);
    dlg.Create();
    dlg.show();
    QCOMPARE(dlg.windowTitle(), m_texts[4]);
    QCOMPARE(dlg.GetDlgItemText(1025), QStringLiteral("English"));
    Shot(dlg, "settings");
    QCOMPARE(AllCutTexts(dlg).join(u','), QString());
}

void TestEnglishTexts::aboutBoxFits()
{
    CAboutDlg about(m_texts);
    about.Create();
    about.show();
    QCOMPARE(about.windowTitle(), m_texts[45]);
    QCOMPARE(about.GetDlgItemText(1038), m_texts[43] + m_texts[44]);
    Shot(about, "about");
    QCOMPARE(AllCutTexts(about).join(u','), QString());
}

QTEST_MAIN(TestEnglishTexts)
#include "TestEnglishTexts.moc"
