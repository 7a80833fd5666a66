/*
 * Drives a real CWorkWord window through clicks, keys and menus, then judges it by the stored
 * words, the rows its list shows and the messages it gave. Searches, imports, deletes and the like
 * end later than the click that starts them, so a test starts one, may look at the busy state, and
 * lets the event loop turn until IsBusy ends before it checks results. File and list names are
 * usually handed over beforehand, so that no dialog has to be worked. An interceptor sorts the
 * messages into m_messages and m_notices and answers questions with m_bAnswer.
 */
#include "support/TempHome.h"

#include "EditorTestSupport.h"
#include "support/PackageBuilder.h"
#include "support/TextFit.h"
#include "support/WriteLock.h"

#include "DialogTemplate.h"
#include "editor/CWorkWord.h"
#include "editor/WordListModel.h"
#include "platform/MessageBox.h"
#include "settings/Language.h"
#include "store/AnswerTable.h"
#include "store/ChangeQueue.h"
#include "store/Database.h"
#include "store/ListTable.h"
#include "store/StoreTestSupport.h"
#include "store/WordBase.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QHeaderView>
#include <QLineEdit>
#include <QMutex>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <sqlite3.h>
#include <sys/stat.h>

#include <memory>

namespace {

// Statements that reach SQLite, from any thread.
class StatementLog {
public:
    // Hears only the connection given: statements that another connection to the same file runs do
    // not come here. SQLite keeps one trace callback for a connection, so a second log on the same
    // handle would silence the first.
    explicit StatementLog(sqlite3* db)
        : m_db(db)
    {
        sqlite3_trace_v2(db, SQLITE_TRACE_STMT, &StatementLog::Trace, this);
    }
    // An empty mask and no callback end the tracing. SQLite holds the address of this object until
    // then, so the log has to go before the connection closes, and without this call a later
    // statement would write into a dead object.
    ~StatementLog() { sqlite3_trace_v2(m_db, 0, nullptr, nullptr); }
    // SQLite knows the log by its address. A copy would not be registered, yet its destructor
    // would end the original's tracing.
    StatementLog(const StatementLog&) = delete;
    StatementLog& operator=(const StatementLog&) = delete;

    // The statements run, as their text stands.
    QStringList StartingWith(const QString& prefix)
    {
        // Workers may add statements while a test reads, so the filter runs under the lock; the
        // list it returns is a copy that needs none.
        QMutexLocker lock(&m_mutex);
        // The prefix is escaped and tied to the start, so a bracket or star in it counts as
        // itself. The match minds upper and lower case: "DELETE" does not find "delete".
        return m_statements.filter(QRegularExpression(u'^' + QRegularExpression::escape(prefix)));
    }
    // The same with their bound values in place of the placeholders.
    QStringList BoundStartingWith(const QString& prefix)
    {
        QMutexLocker lock(&m_mutex);
        return m_bound.filter(QRegularExpression(u'^' + QRegularExpression::escape(prefix)));
    }

private:
    // For SQLITE_TRACE_STMT the third argument is the prepared statement and the fourth its text
    // with the placeholders still in it. SQLite calls this on the thread that runs the statement,
    // as the statement begins, so one that fails later is logged as well.
    static int Trace(unsigned, void* self, void* stmt, void* sql)
    {
        // A trigger that a statement sets off is reported as a comment naming it, with the
        // statement's own text expanded again: it is part of that statement, not another one.
        if (QByteArrayView(static_cast<const char*>(sql)).startsWith("--"))
            return 0;
        auto* log = static_cast<StatementLog*>(self);
        // SQLite allocates the expanded text and leaves it to the caller to free. fromUtf8 copies
        // it before sqlite3_free. If SQLite cannot build the text it returns null; that gives an
        // empty string in m_bound, so both lists still grow together.
        char* bound = sqlite3_expanded_sql(static_cast<sqlite3_stmt*>(stmt));
        QMutexLocker lock(&log->m_mutex);
        log->m_statements << QString::fromUtf8(static_cast<const char*>(sql));
        log->m_bound << QString::fromUtf8(bound);
        sqlite3_free(bound);
        return 0;
    }

    sqlite3* m_db;
    QMutex m_mutex;
    // This list and m_bound are guarded by m_mutex, and the same position in both belongs to the
    // same statement: "DELETE ... in (?,?)" here stands beside "DELETE ... in (2,4)" there.
    QStringList m_statements;
    QStringList m_bound;
};

// Counts the queued calls delivered to a window or to any object of its own that is no widget (its
// controls take queued calls of Qt's own). They are named by address, so that calls reaching them
// after they are gone are counted as well (before they could run: the filter sits on the
// application and sees every event first).
class QueuedCallsTo : public QObject {
public:
    // The targets are collected once, through all levels of children. An object that the window
    // makes after this point is not among them, so the counter has to be made when the objects
    // that take the calls exist.
    explicit QueuedCallsTo(QWidget* window)
    {
        m_targets << window;
        for (QObject* object : window->findChildren<QObject*>()) {
            if (!object->isWidgetType())
                m_targets << object;
        }
        qApp->installEventFilter(this);
    }
    ~QueuedCallsTo() override { qApp->removeEventFilter(this); }
    QueuedCallsTo(const QueuedCallsTo&) = delete;
    QueuedCallsTo& operator=(const QueuedCallsTo&) = delete;

    int Count() const { return m_nCount; }

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override
    {
        // A queued signal or invocation arrives as a MetaCall event. The receiver is only compared
        // as a pointer and not looked into, which is what allows a target that has been destroyed
        // to stay in the list.
        if (event->type() == QEvent::MetaCall && m_targets.contains(receiver))
            ++m_nCount;
        // False passes the event on: counting must not keep the window from getting its calls.
        return false;
    }

private:
    QList<QObject*> m_targets;
    int m_nCount = 0;
};

} // namespace

// Qt Test runs init before and cleanup after each test and each data row, so no test sees the
// words of another. The data functions run before init, which is why they take texts from
// BuiltInText and not from m_texts.
class TestWorkWord : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void opensWithTextsColumnsAndAnEmptyList();
    void addWord_data();
    void addWord();
    void addLeavesTheListAsItWas();
    void search_data();
    void search();
    void searchShowsCutTextsAndRowsWithNullColumns();
    void ticksFollowClickAndSpaceBar();
    void selectAllTogglesEveryRow();
    void deleteRemovesRowsTwoAndFourWithOneStatement();
    void deleteAllAfterSelectAll();
    void deleteOfTicksSpreadOverTheList();
    void import_data();
    void import();
    void importCancelledDoesNothing();
    void importTwiceStoresTwice();
    void importOtherKinds_data();
    void importOtherKinds();
    void csvImportSaysHowManyLinesWereNotStored();
    void fileDialogOffersTheKindsCsvFirst();
    void enterEscAndCloseHide_data();
    void enterEscAndCloseHide();
    void closingDuringAnImportLetsItFinish();
    void destroyingDuringAnImportWaitsForIt();
    void twoEditorsShareTheConnection();
    void eventLoopKeepsTurningDuringALargeLoad();
    void textsFitTheirControls();
    void editInPlace_data();
    void editInPlace();
    void editingIsHeldOffWhileBusy();
    void contextMenuOffersItsCommands();
    void resetScoresOfTickedRows();
    void aChangeTheStoreRefusesLeavesTheListAsItWas();
    void addAndEditWhileTheFileIsBusyAreWrittenOnceItIsFree();
    void aDeleteAndAResetABusyFileDoesNotTakeAreNamed();
    void exportWritesTheRows_data();
    void exportWritesTheRows();
    void exportAsksBeforeWordsThatCannotComeBack_data();
    void exportAsksBeforeWordsThatCannotComeBack();
    void exportThatFailsSaysSoAndLeavesNoFile();
    void exportAndImportGiveTheSameWords();
    void listChooserListsTheChosenList();
    void listCommandsFollowTheChoice();
    void newAndRenamedListsAreChosen();
    void deletingAListAsksFirstAndTakesItsWords();
    void moveTickedWordsToAnotherList();
    void movingManyWordsKeepsTheWindowTurning();
    void aMoveABusyFileDoesNotTakeIsNamed();
    void importIntoANewList_data();
    void importIntoANewList();
    void importGoesIntoTheChosenList();
    void listsPicture();

private:
    std::unique_ptr<CWorkWord> OpenEditor(bool testModel = true);
    void AddWords(const QList<std::pair<QString, QString>>& words);
    QStringList StoredRows() const;
    static QStringList ListColumn(CWorkWord* editor, int column);
    static void Search(CWorkWord* editor, const QString& text, int modeButton = IDC_BY_WORD);
    static void Click(CWorkWord* editor, int id) { QTest::mouseClick(editor->GetDlgItem(id), Qt::LeftButton); }
    static QTableView* List(CWorkWord* editor) { return editor->Item<QTableView>(IDC_LIST); }
    static void ClickCheckBox(CWorkWord* editor, int row);
    // QProgressBar shows its endless moving bar when its range ends at 0, so the maximum alone
    // tells whether the editor shows that it is working. This is the sign a user sees; IsBusy is
    // the editor's own answer, and tests compare the two.
    static bool Moving(CWorkWord* editor) { return editor->Item<QProgressBar>(IDC_BUSY)->maximum() == 0; }
    QString WriteFile(const QString& name, const QByteArray& bytes) const;
    // Starts the import of a CSV file of that many lines "w<n>,m".
    void StartNumberedImport(CWorkWord* editor, int lines);
    void Import(CWorkWord* editor, const QString& path, const QString& separator);
    static QMenu* OpenListMenu(CWorkWord* editor, int row);
    QAction* MenuAction(QMenu* menu, int text) const;
    void RunMenuCommand(CWorkWord* editor, int row, int text);
    QLineEdit* StartEditing(CWorkWord* editor, int row, int column);
    QByteArray ReadFile(const QString& path) const;
    // The lists English (the first, with cat and hat) and Deutsch (Hund, Hut, Katze); Deutsch's id.
    qint64 MakeLists();
    // The words of a list, in id order.
    QStringList ListWords(qint64 listId) const;
    static QComboBox* Chooser(CWorkWord* editor) { return editor->Item<QComboBox>(IDC_LIST_CHOICE); }
    static QStringList ChooserTexts(CWorkWord* editor);
    // Chooses the position in the chooser as a user does, and waits for the search it runs.
    static void ChooseList(CWorkWord* editor, int position);
    // The menu of the list commands, opened by its button.
    static QMenu* OpenListCommands(CWorkWord* editor);
    QAction* ListCommand(QMenu* menu, int line) const;
    // The item of the move submenu that moves into the list named.
    QAction* MoveInto(QMenu* menu, const QString& list) const;
    void RunListCommand(CWorkWord* editor, int line);

    // A message of any kind but Plain: information, warning or question. Plain ones carry no kind
    // worth checking and go to m_messages.
    struct Notice {
        platform::MessageKind kind;
        QString text;
    };
    QList<Notice> m_notices;
    // Read when a message comes, not when the interceptor is set, so a test can refuse the first
    // question and agree to the next.
    bool m_bAnswer = true;

    QStringList m_messages; // plain message boxes shown

    std::unique_ptr<WordBaseFixture> m_base;
    CTextTable m_texts;
    // Borrowed: it holds from init to cleanup, and editors made with it have to be gone by then.
    // The tests keep their editors in locals, which end before cleanup runs.
    CDatabase* m_db = nullptr; // m_base's
};

void TestWorkWord::init()
{
    // The editor gets its texts from this table and many checks compare against the same table, so
    // those hold whatever the wording is. Checks that spell out Russian text pin the built-in
    // wording itself.
    for (int i = 0; i < CTextTable::kSize; ++i)
        m_texts.m_strTexts[static_cast<size_t>(i)] = BuiltInText(i);
    m_base = std::make_unique<WordBaseFixture>();
    m_db = m_base->db();
    QVERIFY(m_db);
    m_notices.clear();
    m_bAnswer = true;
    m_messages.clear();
    platform::SetMessageBoxInterceptor([this](platform::MessageKind kind, const QString& text) {
        // A plain message is answered with true whatever m_bAnswer says, since it asks nothing.
        // Import results arrive this way, so a test that sets m_bAnswer to false does not affect
        // them.
        if (kind == platform::MessageKind::Plain) {
            m_messages << text;
            return true;
        }
        m_notices.append({ kind, text });
        return m_bAnswer;
    });
}

// The interceptor goes first, since it writes into the members of this object. The borrowed
// pointer is cleared before the fixture that owns the connection goes. Qt Test also comes here
// after a failed check.
void TestWorkWord::cleanup()
{
    platform::SetMessageBoxInterceptor({});
    m_db = nullptr;
    m_base.reset();
}

// Pass false for lists of many thousand rows: the model tester checks the model again at its
// changes, which would swamp a test that watches timing.
std::unique_ptr<CWorkWord> TestWorkWord::OpenEditor(bool testModel)
{
    auto editor = std::make_unique<CWorkWord>(nullptr, m_db, m_texts);
    editor->Create();
    editor->show();
    // The tester belongs to the editor and goes with it. In QtTest mode a model that breaks the
    // rules, for example by removing rows without announcing them, fails the running test.
    if (testModel)
        new QAbstractItemModelTester(
            editor->Model(), QAbstractItemModelTester::FailureReportingMode::QtTest, editor.get());
    return editor;
}

// Words are stored one by one, and the word base is new for each test, so the ids follow the order
// given: the first word gets 1, the second 2. Several tests rely on this to name rows in
// statements of their own.
void TestWorkWord::AddWords(const QList<std::pair<QString, QString>>& words)
{
    for (const auto& [word, meaning] : words)
        QVERIFY(AddTestWord(m_db, word, meaning));
}

QStringList TestWorkWord::StoredRows() const
{
    return StoredWordRows(m_db);
}

// Reads what the list displays, not what the file holds. The two can differ: a word of 200 letters
// comes back here cut to 127, and a word just added is missing until the next search.
QStringList TestWorkWord::ListColumn(CWorkWord* editor, int column)
{
    QStringList texts;
    const WordListModel* model = editor->Model();
    for (int row = 0; row < model->rowCount(); ++row)
        texts << model->data(model->index(row, column)).toString();
    return texts;
}

// Sets the text and the kind of search, runs it and waits for its end. Text and mode stay in the
// controls afterwards, so a later ChooseList searches with them again. An empty text lists all the
// words.
void TestWorkWord::Search(CWorkWord* editor, const QString& text, int modeButton)
{
    editor->SetDlgItemText(IDC_SEARCH_TEXT, text);
    Click(editor, modeButton);
    Click(editor, IDC_SEARCH);
    QTRY_VERIFY(!editor->IsBusy());
}

// Asks the view's style where it draws the check box and clicks its middle. A click elsewhere in
// the row would select without ticking. The row has to be in view, since the click goes to a point
// of the viewport.
void TestWorkWord::ClickCheckBox(CWorkWord* editor, int row)
{
    QTableView* view = List(editor);
    const QModelIndex index = view->model()->index(row, 0);
    QStyleOptionViewItem option;
    option.initFrom(view);
    option.rect = view->visualRect(index);
    // Tells the style that the cell has a check box, so that it reserves a place for one.
    option.features |= QStyleOptionViewItem::HasCheckIndicator;
    const QRect box = view->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, view);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, box.center());
}

// Gives the full path, or an empty string if the file could not be opened or was written only in
// part. Handed on to Import, an empty string acts as a cancelled dialog, so a failed write shows
// up as an import that did nothing.
QString TestWorkWord::WriteFile(const QString& name, const QByteArray& bytes) const
{
    const QString path = m_base->m_home.file(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        return QString();
    return path;
}

// Returns while the import is still running, which is the point: callers act on the busy editor.
// With 3 lines the file holds w0, w1 and w2, each with the meaning m. The name is the same each
// time, so a second call in one test replaces the file.
void TestWorkWord::StartNumberedImport(CWorkWord* editor, int lines)
{
    QByteArray bytes;
    for (int i = 0; i < lines; ++i)
        bytes += "w" + QByteArray::number(i) + ",m\r\n";
    Import(editor, WriteFile(QStringLiteral("big.csv"), bytes), QStringLiteral(","));
}

// The separator and the path have to be in place before the click, because the import starts from
// it at once. An empty path stands for a dialog that the user cancelled. Callers wait for the end
// themselves.
void TestWorkWord::Import(CWorkWord* editor, const QString& path, const QString& separator)
{
    editor->SetDlgItemText(IDC_SEPARATOR, separator);
    CWorkWord::SetNextOpenFileName(path);
    Click(editor, IDC_IMPORT);
}

// A negative row asks for the menu at a fixed point near the corner, which in an empty list lies
// on no row. The result is null if no menu came up.
QMenu* TestWorkWord::OpenListMenu(CWorkWord* editor, int row)
{
    QTableView* view = List(editor);
    const QPoint at = row >= 0 ? view->visualRect(view->model()->index(row, 1)).center() : QPoint(5, 5);
    emit view->customContextMenuRequested(at);
    // Menus closed before go only with the next turn of the event loop.
    for (QMenu* menu : editor->findChildren<QMenu*>())
        if (menu->isVisible())
            return menu;
    return nullptr;
}

// Finds an item by its text and looks at the top level only, not into submenus. Null means that
// the menu does not offer the command, which differs from offering it disabled.
QAction* TestWorkWord::MenuAction(QMenu* menu, int text) const
{
    for (QAction* action : menu->actions())
        if (action->text() == m_texts[text])
            return action;
    return nullptr;
}

// Opens the menu on the row, triggers the command and closes the menu. It does not wait, so
// callers watch IsBusy when the command runs a job. The row only places the menu; commands for
// ticked words follow the ticks.
void TestWorkWord::RunMenuCommand(CWorkWord* editor, int row, int text)
{
    QMenu* menu = OpenListMenu(editor, row);
    QVERIFY(menu);
    QAction* action = MenuAction(menu, text);
    QVERIFY(action);
    // Triggering a disabled action does nothing and reports nothing, so a command that is wrongly
    // held off would otherwise show up much later, as a missing result.
    QVERIFY(action->isEnabled());
    action->trigger();
    // trigger skips the mouse click that would have closed the menu, so it is closed by hand. Left
    // open, it would be the visible menu that the next search for one finds.
    menu->close();
}

// Gives the line edit that the double click opened in the cell, or null if the cell did not go
// into editing, as happens while the editor is busy. The edit belongs to the view and goes once
// the editing ends, so callers do not keep it.
QLineEdit* TestWorkWord::StartEditing(CWorkWord* editor, int row, int column)
{
    QTableView* view = List(editor);
    view->setFocus();
    const QPoint at = view->visualRect(view->model()->index(row, column)).center();
    // As a real double click comes: the first click, then a second press that is the double click.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
    return qobject_cast<QLineEdit*>(view->indexWidget(view->model()->index(row, column)));
}

QByteArray TestWorkWord::ReadFile(const QString& path) const
{
    QFile file(path);
    // The marker tells a file that is not there from one that is there but empty.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
}

// Builds the same five words for the list tests and gives the id of Deutsch, or 0 if the first
// list could not be renamed or the second not made. Ids follow the order of adding: cat 1, hat 2,
// Hund 3, Hut 4, Katze 5. That order is also the one in which the list shows them.
qint64 TestWorkWord::MakeLists()
{
    // A new word base already has a list with id 1, so this one is renamed and not created.
    if (!RenameList(m_db, 1, QStringLiteral("English")))
        return 0;
    const qint64 de = CreateList(m_db, QStringLiteral("Deutsch"), QStringLiteral("de_DE")).value_or(0);
    for (const auto& [word, meaning] : { std::pair("cat", "кошка"), std::pair("hat", "шляпа") })
        AddWordToList(m_db, 1, QString::fromUtf8(word), QString::fromUtf8(meaning));
    for (const auto& [word, meaning] :
        { std::pair("Hund", "собака"), std::pair("Hut", "шляпа"), std::pair("Katze", "кошка") })
        AddWordToList(m_db, de, QString::fromUtf8(word), QString::fromUtf8(meaning));
    return de;
}

// Reads the list from the store, past the editor, so a check on it holds even where the rows on
// screen are left as they were.
QStringList TestWorkWord::ListWords(qint64 listId) const
{
    QStringList words;
    ReadListWords(m_db, listId, [&words](ResultRowView row) {
        words << row[0].toString();
        return true;
    });
    return words;
}

QStringList TestWorkWord::ChooserTexts(CWorkWord* editor)
{
    QStringList texts;
    for (int i = 0; i < Chooser(editor)->count(); ++i)
        texts << Chooser(editor)->itemText(i);
    return texts;
}

// Position 0 stands for all lists, so the first list is at 1 and Deutsch, where MakeLists made it,
// at 2. The search this starts uses the text and mode still in the controls.
void TestWorkWord::ChooseList(CWorkWord* editor, int position)
{
    QComboBox* chooser = Chooser(editor);
    QVERIFY(chooser->isEnabled());
    chooser->setCurrentIndex(position);
    // QComboBox sends activated only for a choice made by the user; setCurrentIndex alone does
    // not, so the signal is sent by hand.
    emit chooser->activated(position);
    QTRY_VERIFY(!editor->IsBusy());
}

// The menu is found by being visible, as in OpenListMenu. The button has to be enabled: a click on
// a disabled one opens nothing, and the result is then null.
QMenu* TestWorkWord::OpenListCommands(CWorkWord* editor)
{
    Click(editor, IDC_LIST_COMMANDS);
    for (QMenu* menu : editor->findChildren<QMenu*>())
        if (menu->isVisible())
            return menu;
    return nullptr;
}

// The four commands share one entry of the text table, one line each: 0 makes a new list, 1
// renames the chosen one, 2 deletes it and 3 moves the ticked words. Null means that the menu
// lacks that line.
QAction* TestWorkWord::ListCommand(QMenu* menu, int line) const
{
    for (QAction* action : menu->actions())
        if (action->text() == TextLine(m_texts, UiText::ListCommands, line))
            return action;
    return nullptr;
}

// Null covers three cases alike: no move command, a move command without a submenu, or a submenu
// that does not offer the list. The tests use the last to show that the list on display is not
// offered as a target.
QAction* TestWorkWord::MoveInto(QMenu* menu, const QString& list) const
{
    QAction* move = ListCommand(menu, 3);
    if (!move || !move->menu())
        return nullptr;
    for (QAction* action : move->menu()->actions())
        if (action->text() == list)
            return action;
    return nullptr;
}

// For a new list or a new name, SetNextListName has to be called first; for a deletion, m_bAnswer
// answers the question. The wait at the end covers commands that run a job.
void TestWorkWord::RunListCommand(CWorkWord* editor, int line)
{
    QMenu* menu = OpenListCommands(editor);
    QVERIFY(menu);
    QAction* action = ListCommand(menu, line);
    QVERIFY(action);
    QVERIFY(action->isEnabled());
    action->trigger();
    menu->close();
    QTRY_VERIFY(!editor->IsBusy());
}

void TestWorkWord::opensWithTextsColumnsAndAnEmptyList()
{
    auto editor = OpenEditor();
    QCOMPARE(editor->windowTitle(), QStringLiteral("Редактор слов"));
    const std::pair<int, int> texts[]
        = { { IDC_WORD_LABEL, UiText::WordLabel }, { IDC_MEANING_LABEL, UiText::MeaningLabel },
              { IDC_SEPARATOR_LABEL, UiText::Separator }, { IDC_ADD_GROUP, UiText::AddWordsGroup },
              { IDC_IMPORT_GROUP, UiText::ImportGroup }, { IDC_SEARCH_GROUP, UiText::SearchGroup },
              { IDC_ADD, UiText::Add }, { IDC_IMPORT, UiText::Import }, { IDC_SEARCH, UiText::Search },
              { IDC_BY_WORD, UiText::SearchByWord }, { IDC_BY_MEANING, UiText::SearchByMeaning },
              { IDC_SELECT_ALL, UiText::SelectAll }, { IDC_DELETE, UiText::Delete } };
    // Compares by control id, so a text that landed on the wrong control is caught as well as a
    // missing one.
    for (const auto& [id, text] : texts)
        QCOMPARE(editor->GetDlgItemText(id), m_texts[text]);
    QCOMPARE(editor->GetDlgItemText(IDC_SEPARATOR), QStringLiteral(","));
    QVERIFY(editor->Item<QRadioButton>(IDC_BY_WORD)->isChecked());
    QVERIFY(!Moving(editor.get()));

    QTableView* view = List(editor.get());
    QVERIFY(view);
    QCOMPARE(view->objectName(), QStringLiteral("ctl1011"));
    // MapDialogRect turns the dialog's own units into pixels, so the check holds whatever the size
    // of the font.
    QCOMPARE(view->geometry(), editor->MapDialogRect(14, 169, 195, 87));
    QCOMPARE(view->model()->columnCount(), 5);
    QCOMPARE(view->model()->rowCount(), 0);
    const QStringList headings { "", "Слово", "Значение", "Изучено раз", "ID" };
    const int widths[] = { 30, 100, 170, 100 };
    for (int column = 0; column < 5; ++column) {
        QCOMPARE(view->model()->headerData(column, Qt::Horizontal).toString(), headings[column]);
        // The last column is stretched over the rest of the width, which depends on the window, so
        // there is no fixed number to compare it with.
        if (column < 4)
            QCOMPARE(view->columnWidth(column), widths[column]);
    }
    QVERIFY(view->horizontalHeader()->stretchLastSection());
    QVERIFY(view->showGrid());
    QCOMPARE(view->selectionBehavior(), QAbstractItemView::SelectRows);
}

void TestWorkWord::addWord_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("meaning");
    QTest::addColumn<QStringList>("stored");
    QTest::newRow("plain") << "cat"
                           << "chat" << QStringList { "cat|chat|0" };
    QTest::newRow("empty meaning") << "cat"
                                   << "" << QStringList {};
    QTest::newRow("empty word") << ""
                                << "chat" << QStringList {};
    QTest::newRow("blanks kept") << " cat "
                                 << "  chat" << QStringList { " cat |  chat|0" };
    QTest::newRow("apostrophe") << "l'eau"
                                << "вода" << QStringList { "l'eau|вода|0" };
    // The stored word ends after 511 characters: of 600 letters, the last 89 are dropped and the
    // rest is stored all the same.
    QTest::newRow("600 characters") << QString(600, u'я') << "m" << QStringList { QString(511, u'я') + "|m|0" };
}

void TestWorkWord::addWord()
{
    QFETCH(QString, word);
    QFETCH(QString, meaning);
    QFETCH(QStringList, stored);
    auto editor = OpenEditor();
    editor->SetDlgItemText(IDC_WORD, word);
    editor->SetDlgItemText(IDC_MEANING, meaning);
    Click(editor.get(), IDC_ADD);
    QCOMPARE(StoredRows(), stored);
    // The field keeps the word as typed, also where nothing was stored and where the stored word
    // was cut.
    QCOMPARE(editor->GetDlgItemText(IDC_WORD), word);
}

void TestWorkWord::addLeavesTheListAsItWas()
{
    AddWords({ { "cat", "chat" } });
    auto editor = OpenEditor();
    Search(editor.get(), QString());
    editor->SetDlgItemText(IDC_WORD, QStringLiteral("dog"));
    editor->SetDlgItemText(IDC_MEANING, QStringLiteral("chien"));
    Click(editor.get(), IDC_ADD);
    // The second click stores the same pair again: adding does not look for duplicates. Neither
    // row appears in the list until a search asks for it.
    Click(editor.get(), IDC_ADD);
    QCOMPARE(StoredRows(), (QStringList { "cat|chat|0", "dog|chien|0", "dog|chien|0" }));
    QCOMPARE(ListColumn(editor.get(), 1), QStringList { "cat" });
    // "DO" finds "dog": the search disregards upper and lower case and matches part of a word.
    Search(editor.get(), QStringLiteral("DO"));
    QCOMPARE(ListColumn(editor.get(), 1), (QStringList { "dog", "dog" }));
}

void TestWorkWord::search_data()
{
    QTest::addColumn<int>("modeButton");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("words");
    // The words in the order in which the test adds them, which is also the order of their ids and
    // of the rows expected.
    const QStringList all { "Кот", "кот", "cat", "Cut", "ct", "l'eau", "café" };
    QTest::newRow("empty by word") << IDC_BY_WORD << "" << all;
    QTest::newRow("empty by meaning") << IDC_BY_MEANING << "" << all;
    QTest::newRow("cyrillic case") << IDC_BY_WORD << "кот" << QStringList { "Кот", "кот" };
    QTest::newRow("two letters anywhere") << IDC_BY_WORD << "AT" << QStringList { "cat" };
    // The underscore matches one character of any kind, so "c_t" finds "cat" and "Cut" but not
    // "ct", where there is nothing between the two letters.
    QTest::newRow("underscore") << IDC_BY_WORD << "c_t" << QStringList { "cat", "Cut" };
    QTest::newRow("apostrophe") << IDC_BY_WORD << "l'" << QStringList { "l'eau" };
    // Case is disregarded but accents are not: "cafe" does not find "café".
    QTest::newRow("accents count") << IDC_BY_WORD << "cafe" << QStringList {};
    QTest::newRow("by meaning") << IDC_BY_MEANING << "КОШ" << QStringList { "Кот" };
    // The word "cat" has the meaning "кот" and is found; the rows whose word is "кот" are not,
    // since their meanings are "кошка" and "tomcat".
    QTest::newRow("by meaning, not word") << IDC_BY_MEANING << "кот" << QStringList { "cat" };
}

void TestWorkWord::search()
{
    QFETCH(int, modeButton);
    QFETCH(QString, text);
    QFETCH(QStringList, words);
    AddWords({ { "Кот", "кошка" }, { "кот", "tomcat" }, { "cat", "кот" }, { "Cut", "couper" }, { "ct", "x" },
        { "l'eau", "вода" }, { "café", "coffee" } });
    // Id 3 is "cat", the third word added. A score below zero has to appear with its sign and not
    // be raised to 0.
    ExecSql(m_db, QStringLiteral("UPDATE table_words SET CountRight = -2 WHERE id = 3"));
    auto editor = OpenEditor();
    // Shows that a search without a match leaves the list empty. The rows checked next are then
    // the second search's own.
    Search(editor.get(), QStringLiteral("zzz"));
    QCOMPARE(editor->Model()->rowCount(), 0);
    Search(editor.get(), text, modeButton);
    QCOMPARE(ListColumn(editor.get(), 1), words);
    if (words.contains(QStringLiteral("cat"))) {
        const int row = static_cast<int>(words.indexOf(QStringLiteral("cat")));
        QCOMPARE(editor->Model()->data(editor->Model()->index(row, 2)).toString(), QStringLiteral("кот"));
        QCOMPARE(editor->Model()->data(editor->Model()->index(row, 3)).toString(), QStringLiteral("-2"));
        // The last column is the store's id, not the row number: found by "AT" alone, "cat" sits
        // in row 0 and still shows 3.
        QCOMPARE(editor->Model()->data(editor->Model()->index(row, 4)).toString(), QStringLiteral("3"));
    }
}

void TestWorkWord::searchShowsCutTextsAndRowsWithNullColumns()
{
    AddWords({ { QString(200, u'w'), "long" } });
    // Rows that another program wrote with NULLs.
    ExecSql(m_db, QStringLiteral("INSERT INTO table_words(Word,Meaning,CountRight) VALUES('nullmeaning',NULL,'0')"));
    ExecSql(m_db, QStringLiteral("INSERT INTO table_words(Word,Meaning,CountRight) VALUES('nullscore','m',NULL)"));
    auto editor = OpenEditor();
    Search(editor.get(), QString());
    // The list cuts the word of 200 letters to 127, while the store has it whole. The rows with a
    // NULL meaning or score are listed like the others, with their ids.
    QCOMPARE(ListColumn(editor.get(), 1), (QStringList { QString(127, u'w'), "nullmeaning", "nullscore" }));
    QCOMPARE(ListColumn(editor.get(), 4), (QStringList { "1", "2", "3" }));
    QCOMPARE(ListColumn(editor.get(), 2).at(0), QStringLiteral("long"));

    // Ticks the row with the NULL meaning through the model and deletes it, so a row read with a
    // gap still carries the id that a delete needs. Three rows less one leaves two.
    editor->Model()->setData(editor->Model()->index(1, 0), Qt::Checked, Qt::CheckStateRole);
    Click(editor.get(), IDC_DELETE);
    QTRY_VERIFY(!editor->IsBusy());
    QCOMPARE(StoredRows().size(), 2);
}

void TestWorkWord::ticksFollowClickAndSpaceBar()
{
    AddWords({ { "a", "1" }, { "b", "2" }, { "c", "3" }, { "d", "4" } });
    auto editor = OpenEditor();
    Search(editor.get(), QString());
    QTableView* view = List(editor.get());
    const auto ticked = [&](int row) {
        return view->model()->data(view->model()->index(row, 0), Qt::CheckStateRole).toInt() == Qt::Checked;
    };

    ClickCheckBox(editor.get(), 0);
    QVERIFY(ticked(0));
    ClickCheckBox(editor.get(), 1);
    // Clicked twice, the box is ticked and unticked again, so row 1 survives the delete below.
    ClickCheckBox(editor.get(), 1);
    QVERIFY(!ticked(1));

    // A click on the word selects the row and leaves its tick alone.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(3, 1)).center());
    QVERIFY(!ticked(3));
    QVERIFY(view->selectionModel()->isRowSelected(3, QModelIndex()));

    // The space bar ticks the current row, whichever cell has the focus.
    view->setFocus();
    view->setCurrentIndex(view->model()->index(2, 2));
    QTest::keyClick(view, Qt::Key_Space);
    QVERIFY(ticked(2));

    // Rows 0 and 2 are ticked by now, one by mouse and one by key, so "a" and "c" go. The selected
    // row 3 stays: the delete follows the ticks and not the selection.
    Click(editor.get(), IDC_DELETE);
    QTRY_VERIFY(!editor->IsBusy());
    QCOMPARE(ListColumn(editor.get(), 1), (QStringList { "b", "d" }));
    QCOMPARE(StoredRows(), (QStringList { "b|2|0", "d|4|0" }));
}

void TestWorkWord::selectAllTogglesEveryRow()
{
    auto editor = OpenEditor();
    // With an empty list only the toggle and the button's text change.
    Click(editor.get(), IDC_SELECT_ALL);
    QCOMPARE(editor->GetDlgItemText(IDC_SELECT_ALL), QStringLiteral("Снять все"));
    Click(editor.get(), IDC_SELECT_ALL);
    QCOMPARE(editor->GetDlgItemText(IDC_SELECT_ALL), QStringLiteral("Выделить все"));

    AddWords({ { "a", "1" }, { "b", "2" }, { "c", "3" } });
    Search(editor.get(), QString());
    const auto tickedRows = [&] {
        int n = 0;
        for (int row = 0; row < editor->Model()->rowCount(); ++row)
            n += editor->Model()->data(editor->Model()->index(row, 0), Qt::CheckStateRole).toInt() == Qt::Checked;
        return n;
    };
    Click(editor.get(), IDC_SELECT_ALL);
    QCOMPARE(tickedRows(), 3);
    QCOMPARE(editor->GetDlgItemText(IDC_SELECT_ALL), QStringLiteral("Снять все"));

    // A new search brings unticked rows; the button keeps its text and then unticks.
    Search(editor.get(), QString());
    QCOMPARE(tickedRows(), 0);
    QCOMPARE(editor->GetDlgItemText(IDC_SELECT_ALL), QStringLiteral("Снять все"));
    // The switch was still on after the search, so this click turns it off. No row gets ticked by
    // it, although none was ticked before.
    Click(editor.get(), IDC_SELECT_ALL);
    QCOMPARE(tickedRows(), 0);
    QCOMPARE(editor->GetDlgItemText(IDC_SELECT_ALL), QStringLiteral("Выделить все"));
}

void TestWorkWord::deleteRemovesRowsTwoAndFourWithOneStatement()
{
    AddWords({ { "w1", "m1" }, { "w2", "m2" }, { "w3", "m3" }, { "w4", "m4" }, { "w5", "m5" } });
    auto editor = OpenEditor();
    Search(editor.get(), QString());
    // Made after the search, so the log holds only what the ticks and the delete send.
    StatementLog log(m_db->Handle());
    ClickCheckBox(editor.get(), 1);
    ClickCheckBox(editor.get(), 3);
    Click(editor.get(), IDC_DELETE);
    QTRY_VERIFY(!editor->IsBusy());
    // The ids are bound, not written into the statement.
    QCOMPARE(log.StartingWith(QStringLiteral("DELETE")), QStringList { "DELETE FROM table_words WHERE id in (?,?)" });
    // Rows 1 and 3, counted from 0, hold the second and fourth words, whose ids are 2 and 4. Both
    // go in one statement, in the order of the rows.
    QCOMPARE(
        log.BoundStartingWith(QStringLiteral("DELETE")), QStringList { "DELETE FROM table_words WHERE id in (2,4)" });
    QCOMPARE(ListColumn(editor.get(), 1), (QStringList { "w1", "w3", "w5" }));
    QCOMPARE(StoredRows(), (QStringList { "w1|m1|0", "w3|m3|0", "w5|m5|0" }));

    // Nothing ticked: the list stays, nothing more is deleted.
    Click(editor.get(), IDC_DELETE);
    QTRY_VERIFY(!editor->IsBusy());
    QCOMPARE(ListColumn(editor.get(), 1), (QStringList { "w1", "w3", "w5" }));
    QCOMPARE(StoredRows().size(), 3);
}

void TestWorkWord::deleteAllAfterSelectAll()
{
    AddWords({ { "a", "1" }, { "b", "2" }, { "c", "3" } });
    auto editor = OpenEditor();
    Search(editor.get(), QString());
    Click(editor.get(), IDC_SELECT_ALL);
    Click(editor.get(), IDC_DELETE);
    QTRY_VERIFY(!editor->IsBusy());
    QCOMPARE(editor->Model()->rowCount(), 0);
    QCOMPARE(StoredRows(), QStringList {});
    // The delete removes the ticked rows but leaves the switch on, so the button still offers to
    // untick.
    QCOMPARE(editor->GetDlgItemText(IDC_SELECT_ALL), QStringLiteral("Снять все"));
}

// Ticks spread over the list, in more runs than the list follows one by one: the ticked rows leave in
// one piece, the others keep their order and ticks, and one statement deletes the words.
void TestWorkWord::deleteOfTicksSpreadOverTheList()
{
    QList<std::pair<QString, QString>> words;
    for (int i = 0; i < 300; ++i)
        words.append({ QStringLiteral("w%1").arg(i), QStringLiteral("m") });
    AddWords(words);
    auto editor = OpenEditor();
    Search(editor.get(), QString());
    // Ticks rows 0, 3, 6 and so on to 297, 100 single rows with two unticked ones after each. Set
    // through the model, because most of the rows are out of view and cannot be clicked.
    for (int row = 0; row < 300; row += 3)
        editor->Model()->setData(editor->Model()->index(row, 0), Qt::Checked, Qt::CheckStateRole);
    // Row 299 follows the unticked 298, so the last row of the list is ticked too: 101 rows in
    // all, with 199 to remain.
    editor->Model()->setData(editor->Model()->index(299, 0), Qt::Checked, Qt::CheckStateRole);
    StatementLog log(m_db->Handle());
    Click(editor.get(), IDC_DELETE);
    QTRY_VERIFY(!editor->IsBusy());
    QCOMPARE(log.StartingWith(QStringLiteral("DELETE")).size(), 1);
    QStringList left;
    // Stops before 299, which was ticked although it is no multiple of three.
    for (int i = 0; i < 299; ++i)
        if (i % 3 != 0)
            left << QStringLiteral("w%1").arg(i);
    QCOMPARE(ListColumn(editor.get(), 1), left);
    QCOMPARE(StoredRows().size(), left.size());
    QCOMPARE(StoredRows().first(), QStringLiteral("w1|m|0"));
    // The rows have moved up by now. A tick kept by row number and not by word would show on one
    // of them.
    for (int row = 0; row < editor->Model()->rowCount(); ++row)
        QCOMPARE(editor->Model()->data(editor->Model()->index(row, 0), Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
}

void TestWorkWord::import_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<QStringList>("stored");
    // The last line lacks its line break and is imported all the same.
    QTest::newRow("worked example") << QByteArray("cat,chat\r\ndog ,chien\r\n,vide\r\nhouse\r\na,b,c\r\ntail,queue")
                                    << "," << QStringList { "cat|chat|0", "dog |chien|0", "a|b,c|0", "tail|queue|0" };
    QTest::newRow("LF only") << QByteArray("cat,chat\nox,b\n") << "," << QStringList { "cat|chat|0", "ox|b|0" };
    QTest::newRow("UTF-8 mark") << QByteArray("\xEF\xBB\xBF") + QStringLiteral("кот,cat\r\n").toUtf8() << ","
                                << QStringList { "кот|cat|0" };
    const QString utf16 = QStringLiteral("пёс;dog\r\nдом;house");
    // The mark is given with its length, and the text is copied from memory as it lies there, two
    // bytes for each UTF-16 unit. The text has a semicolon as its separator and no line break at
    // the end.
    QTest::newRow("UTF-16LE mark") << QByteArray("\xFF\xFE", 2)
            + QByteArray(reinterpret_cast<const char*>(utf16.utf16()), utf16.size() * 2)
                                   << ";" << QStringList { "пёс|dog|0", "дом|house|0" };
    QTest::newRow("separator of three") << QByteArray("apple - pomme\r\n") << " - " << QStringList { "apple|pomme|0" };
    QTest::newRow("empty separator is a comma") << QByteArray("a,b\r\n") << "" << QStringList { "a|b|0" };
    // The separator field takes nine characters, so "123456789XYZ" works as "123456789", and the
    // line falls into "a" and "b". With all twelve in use the line would hold no separator and be
    // skipped.
    QTest::newRow("separator cut to nine")
        << QByteArray("a123456789b\r\n") << "123456789XYZ" << QStringList { "a|b|0" };
}

void TestWorkWord::import()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, separator);
    QFETCH(QStringList, stored);
    AddWords({ { "old", "vieux" } });
    auto editor = OpenEditor();
    Search(editor.get(), QString());
    // The word stored before the import has the lowest id, so it comes first, and it has to be
    // left untouched.
    stored.prepend(QStringLiteral("old|vieux|0"));

    Import(editor.get(), WriteFile(QStringLiteral("words.csv"), bytes), separator);
    // Until the worker's end comes back through the event loop, the editor shows it is busy.
    QVERIFY(Moving(editor.get()));
    QVERIFY(!editor->IsDlgItemEnabled(IDC_IMPORT));
    QTRY_VERIFY(!editor->IsBusy());
    QVERIFY(!Moving(editor.get()));
    QVERIFY(editor->IsDlgItemEnabled(IDC_IMPORT));
    QCOMPARE(StoredRows(), stored);
    // The import does not add its words to the list on display; they come with the next search.
    QCOMPARE(ListColumn(editor.get(), 1), QStringList { "old" });
}

void TestWorkWord::importCancelledDoesNothing()
{
    auto editor = OpenEditor();
    // An empty path is what a cancelled dialog gives. The editor must not become busy, so there is
    // nothing to wait for and the check follows at once.
    Import(editor.get(), QString(), QStringLiteral(","));
    QVERIFY(!editor->IsBusy());
    QVERIFY(editor->IsDlgItemEnabled(IDC_IMPORT));
    // A file that cannot be opened: no busy indicator either.
    Import(editor.get(), m_base->m_home.file(QStringLiteral("missing.csv")), QStringLiteral(","));
    QVERIFY(!editor->IsBusy());
    QVERIFY(!Moving(editor.get()));
    // Nor a named pipe, whose open would wait for a writer that never comes.
    const QString fifo = m_base->m_home.file(QStringLiteral("pipe.csv"));
    // Nobody opens the pipe for writing, so a plain open for reading would hang. The editor has to
    // see what kind of file it is before it reads.
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    Import(editor.get(), fifo, QStringLiteral(","));
    QVERIFY(!editor->IsBusy());
    QVERIFY(editor->IsDlgItemEnabled(IDC_IMPORT));
    QCOMPARE(StoredRows(), QStringList {});
}

void TestWorkWord::importTwiceStoresTwice()
{
    auto editor = OpenEditor();
    const QString first = WriteFile(QStringLiteral("a.csv"), "a,1\n");
    const QString second = WriteFile(QStringLiteral("b.csv"), "b,2\n");
    Import(editor.get(), first, QStringLiteral(","));
    QTRY_VERIFY(!editor->IsBusy());
    Import(editor.get(), first, QStringLiteral(","));
    QTRY_VERIFY(!editor->IsBusy());
    Import(editor.get(), second, QStringLiteral(","));
    QTRY_VERIFY(!editor->IsBusy());
    // Importing the same file again stores its words again; no import looks for words that are
    // already there.
    QCOMPARE(StoredRows(), (QStringList { "a|1|0", "a|1|0", "b|2|0" }));
}

void TestWorkWord::importOtherKinds_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<QStringList>("messages");
    // Three entries for three cases: the first has word and meaning, the second has no meaning and
    // is skipped, and the third has its meaning in a comment, which is taken. That gives the 2 and
    // 1 of the summary.
    const QByteArray kvtml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<kvtml version=\"2.0\"><entries>\n"
                             "<entry id=\"0\"><translation id=\"0\"><text>cat</text></translation>"
                             "<translation id=\"1\"><text>chat</text></translation></entry>\n"
                             "<entry id=\"1\"><translation id=\"0\"><text>lone</text></translation></entry>\n"
                             "<entry id=\"2\"><translation id=\"0\"><text>dog</text><comment>chien</comment>"
                             "</translation></entry>\n</entries></kvtml>\n";
    // Runs before init, which fills the text table.
    const QString summary = BuiltInText(UiText::ImportSummary);
    QTest::newRow("KVTML") << "words.kvtml" << kvtml << QStringList { "cat|chat|0", "dog|chien|0" }
                           << QStringList { summary.arg(QStringLiteral("2"), QStringLiteral("1")) };
    QTest::newRow("KVTML named .csv") << "words.csv" << kvtml << QStringList { "cat|chat|0", "dog|chien|0" }
                                      << QStringList { summary.arg(QStringLiteral("2"), QStringLiteral("1")) };
    // Columns 1 and 4 are declared as guid and tags, so word and meaning come from 2 and 3. The
    // tags of HTML go, the entity becomes a blank, and the tab within the quoted field becomes a
    // blank and not a new column. The third note has no meaning and is skipped.
    QTest::newRow("text export") << "cards.txt"
                                 << QStringLiteral(
                                        "#separator:tab\n#html:true\n#guid column:1\n#tags column:4\n"
                                        "g1\tкот\t<b>cat</b>\tanimals\ng2\t\"to\tgo\"\taller&nbsp;!\t\ng3\tlone\n")
                                        .toUtf8()
                                 << QStringList { "кот|cat|0", "to go|aller !|0" }
                                 << QStringList { summary.arg(QStringLiteral("2"), QStringLiteral("1")) };
    // Three notes, the middle one with a single field and so without a meaning; it is the one that
    // the summary counts as skipped.
    const QByteArrayList notes = { NoteFields({ "<b>cat</b>", "chat" }), "lone", NoteFields({ "dog", "chien" }) };
    QTest::newRow("package") << "deck.apkg" << MakePackage(PackageKind::Compressed, notes)
                             << QStringList { "cat|chat|0", "dog|chien|0" }
                             << QStringList { summary.arg(QStringLiteral("2"), QStringLiteral("1")) };
    QTest::newRow("package named .txt") << "deck.txt" << MakePackage(PackageKind::Legacy, notes)
                                        << QStringList { "cat|chat|0", "dog|chien|0" }
                                        << QStringList { summary.arg(QStringLiteral("2"), QStringLiteral("1")) };
    // One entry that points out of the folder is enough to refuse the package: the two good notes
    // beside it are not stored either, and the message names the entry.
    QTest::newRow("package with a path leading out")
        << "deck.apkg" << MakeZip({ { "collection.anki2", MakeCollection(notes) }, { "../../evil", "x" } })
        << QStringList {}
        << QStringList { BuiltInText(UiText::ImportPackageUnsafePath).arg(QStringLiteral("../../evil")) };
    // The words before the fault stay, and the message counts them.
    QTest::newRow("damaged KVTML") << "broken.kvtml" << QByteArray(kvtml).replace("</entries>", "")
                                   << QStringList { "cat|chat|0", "dog|chien|0" }
                                   << QStringList { BuiltInText(UiText::ImportKvtmlDamaged).arg("6", "2") };
    QTest::newRow("unknown separator")
        << "cards.txt" << QByteArray("#separator:dash\ncat-chat\n") << QStringList {}
        << QStringList { BuiltInText(UiText::ImportUnknownSeparator).arg(QStringLiteral("1"), QStringLiteral("dash")) };
    // The word of 600 letters is stored with 511, and a second line of the message tells how many
    // were shortened and to what length. The pair still counts as imported.
    QTest::newRow("KVTML with a long word")
        << "long.kvtml" << QByteArray(kvtml).replace("<text>cat</text>", "<text>" + QByteArray(600, 'c') + "</text>")
        << QStringList { QString(511, u'c') + QStringLiteral("|chat|0"), "dog|chien|0" }
        << QStringList { summary.arg(QStringLiteral("2"), QStringLiteral("1")) + u'\n'
               + BuiltInText(UiText::ImportShortened).arg(QStringLiteral("1"), QStringLiteral("511")) };
    QTest::newRow("package with a long word")
        << "long.apkg"
        << MakePackage(
               PackageKind::Compressed, { NoteFields({ "cat", "<i>" + QByteArray(600, 'h') + "</i>" }), "lone" })
        << QStringList { QStringLiteral("cat|") + QString(511, u'h') + QStringLiteral("|0") }
        << QStringList { summary.arg(QStringLiteral("1"), QStringLiteral("1")) + u'\n'
               + BuiltInText(UiText::ImportShortened).arg(QStringLiteral("1"), QStringLiteral("511")) };
    // A CSV import stays silent, also when the file has the extension of another kind.
    QTest::newRow("CSV") << "words.txt" << QByteArray("#cat,chat\ndog,chien\nlone\n")
                         << QStringList { "#cat|chat|0", "dog|chien|0" } << QStringList {};
}

void TestWorkWord::importOtherKinds()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, stored);
    QFETCH(QStringList, messages);
    auto editor = OpenEditor();
    Import(editor.get(), WriteFile(name, bytes), QStringLiteral(","));
    // The message comes with the worker's end, not before.
    QVERIFY(editor->IsBusy());
    QVERIFY(m_messages.isEmpty());
    QTRY_VERIFY(!editor->IsBusy());
    QVERIFY(editor->IsDlgItemEnabled(IDC_IMPORT));
    QCOMPARE(m_messages, messages);
    QCOMPARE(StoredRows(), stored);
}

// A CSV import into a word file that takes no change (read-only, or locked by another program) says
// how many lines did not go in; lines without both texts are skipped on purpose and not counted.
void TestWorkWord::csvImportSaysHowManyLinesWereNotStored()
{
    auto editor = OpenEditor();
    const QString path = WriteFile(QStringLiteral("words.csv"), "cat,chat\r\nhouse\r\ndog,chien\r\n");
    // query_only makes SQLite refuse changes on this connection while it still reads. It stands in
    // for a file that takes no change.
    QCOMPARE(sqlite3_exec(m_db->Handle(), "PRAGMA query_only = ON", nullptr, nullptr, nullptr), SQLITE_OK);
    Import(editor.get(), path, QStringLiteral(","));
    QTRY_VERIFY(!editor->IsBusy());
    // Three lines, two of them complete: "house" has no meaning and is left out of the count, so
    // the message says 2.
    QCOMPARE(m_messages, QStringList { m_texts[UiText::ImportNotStored].arg(2) });
    QCOMPARE(StoredRows(), QStringList {});

    QCOMPARE(sqlite3_exec(m_db->Handle(), "PRAGMA query_only = OFF", nullptr, nullptr, nullptr), SQLITE_OK);
    m_messages.clear();
    // The same file again, now with writing allowed: both words go in and no message comes, so the
    // message above was owed to the refusal and not to the file.
    Import(editor.get(), path, QStringLiteral(","));
    QTRY_VERIFY(!editor->IsBusy());
    QCOMPARE(m_messages, QStringList {});
    QCOMPARE(StoredRows(), (QStringList { "cat|chat|0", "dog|chien|0" }));
}

void TestWorkWord::fileDialogOffersTheKindsCsvFirst()
{
    auto editor = OpenEditor();
    // No path was handed over beforehand, so here the editor really opens its dialog.
    Click(editor.get(), IDC_IMPORT);
    QFileDialog* dialog = editor->findChild<QFileDialog*>();
    QVERIFY(dialog);
    QTRY_VERIFY(dialog->isVisible());
    // The import button waits while the dialog is open, so a second dialog cannot be started
    // beside it.
    QVERIFY(!editor->IsDlgItemEnabled(IDC_IMPORT));
    QCOMPARE(dialog->nameFilters(),
        (QStringList {
            "*.csv", "*.kvtml", "*.txt", "*.apkg", m_texts[UiText::ImportAllFiles] + QStringLiteral(" (*)") }));
    QCOMPARE(dialog->selectedNameFilter(), QStringLiteral("*.csv"));
    dialog->reject();
    QTRY_VERIFY(editor->IsDlgItemEnabled(IDC_IMPORT));
    QVERIFY(!editor->IsBusy());
    QVERIFY(m_messages.isEmpty());
}

void TestWorkWord::enterEscAndCloseHide_data()
{
    QTest::addColumn<int>("how");
    QTest::newRow("Enter in the search edit") << 0;
    QTest::newRow("Esc") << 1;
    QTest::newRow("close box") << 2;
}

void TestWorkWord::enterEscAndCloseHide()
{
    QFETCH(int, how);
    AddWords({ { "a", "1" } });
    auto editor = OpenEditor();
    auto* search = editor->Item<QLineEdit>(IDC_SEARCH_TEXT);
    search->setText(QStringLiteral("a"));
    search->setFocus();
    if (how == 0)
        QTest::keyClick(search, Qt::Key_Return);
    else if (how == 1)
        QTest::keyClick(search, Qt::Key_Escape);
    else
        editor->close();
    QVERIFY(!editor->isVisible());
    // Enter in the search field closes the window and does not search: the editor is not busy, and
    // the word "a", which would match, is not listed.
    QVERIFY(!editor->IsBusy());
    QCOMPARE(editor->Model()->rowCount(), 0);
}

void TestWorkWord::closingDuringAnImportLetsItFinish()
{
    auto editor = OpenEditor();
    StartNumberedImport(editor.get(), 500);
    // Closing hides the window and leaves the object, so the import has an owner to report to. All
    // 500 words have to arrive.
    editor->close();
    QVERIFY(!editor->isVisible());
    QTRY_VERIFY(!editor->IsBusy());
    QCOMPARE(StoredRows().size(), 500);
}

// The editor waits for the import's worker; the report the worker leaves for it as it ends (a queued
// call, as a first import shows) goes with the editor and never reaches where it was.
void TestWorkWord::destroyingDuringAnImportWaitsForIt()
{
    auto editor = OpenEditor();
    {
        // Shows that an import does end in a queued call which this counter sees. Without this
        // proof the count of 0 further down could come from a counter that looks at the wrong
        // objects.
        const QueuedCallsTo reports(editor.get());
        StartNumberedImport(editor.get(), 20);
        QVERIFY(editor->IsBusy());
        QTRY_VERIFY(!editor->IsBusy());
        QVERIFY(reports.Count() > 0);
    }
    StartNumberedImport(editor.get(), 500);
    QVERIFY(editor->IsBusy());
    const QueuedCallsTo late(editor.get());
    // The destructor returns once the worker has ended. What the worker had queued for the editor
    // has to go along with it.
    editor.reset();
    // Delivers whatever is still waiting. A report that outlived the editor would be sent to its
    // old address now, and the filter would count it.
    QCoreApplication::sendPostedEvents();
    QCOMPARE(late.Count(), 0);
    // 20 words from the first import and 500 from the second: the one cut short by the destructor
    // was still written to its end.
    QCOMPARE(StoredRows().size(), 520);
}

void TestWorkWord::twoEditorsShareTheConnection()
{
    auto first = OpenEditor();
    auto second = OpenEditor();
    QVERIFY(first->isVisible() && second->isVisible());
    Import(first.get(), WriteFile(QStringLiteral("w.csv"), "cat,chat\ndog,chien\n"), QStringLiteral(","));
    QTRY_VERIFY(!first->IsBusy());
    // The second editor finds what the first imported, since both work on one store. The first
    // editor's list stays empty, because it has not searched.
    Search(second.get(), QStringLiteral("DOG"));
    QCOMPARE(ListColumn(second.get(), 1), QStringList { "dog" });
    QCOMPARE(first->Model()->rowCount(), 0);
}

void TestWorkWord::eventLoopKeepsTurningDuringALargeLoad()
{
    constexpr int kRows = 200000;
    std::vector<std::pair<QByteArray, QByteArray>> words;
    for (int i = 0; i < kRows; ++i) {
        const QByteArray word = "word" + QByteArray::number(i);
        words.emplace_back(word, word);
    }
    // Stored in one go: 200,000 words added one by one would take up most of the test's time.
    AddTestWordsAtOnce(m_db, words);

    AddWords({ { "before", "x" } });
    auto editor = OpenEditor(false);
    // Puts one row into the list, so that the emptying at the start of the big load can be seen.
    Search(editor.get(), QStringLiteral("before"));
    QCOMPARE(editor->Model()->rowCount(), 1);

    int ticksWhileBusy = 0;
    QTimer ticker;
    // The timer fires only when the event loop turns, and counts only while the editor is busy. A
    // load that held the window's thread would leave the count at 0 or 1.
    connect(&ticker, &QTimer::timeout, this, [&] { ticksWhileBusy += editor->IsBusy() ? 1 : 0; });
    ticker.start(1);

    editor->SetDlgItemText(IDC_SEARCH_TEXT, QString());
    Click(editor.get(), IDC_SEARCH);
    // The list is emptied before the query, and the commands on the rows wait for the load.
    QCOMPARE(editor->Model()->rowCount(), 0);
    QVERIFY(editor->IsBusy());
    QVERIFY(Moving(editor.get()));
    QVERIFY(!editor->IsDlgItemEnabled(IDC_SEARCH));
    QVERIFY(!editor->IsDlgItemEnabled(IDC_SELECT_ALL));
    QVERIFY(!editor->IsDlgItemEnabled(IDC_DELETE));
    QVERIFY(editor->IsDlgItemEnabled(IDC_ADD));
    QTRY_VERIFY_WITH_TIMEOUT(!editor->IsBusy(), 120000);
    ticker.stop();
    QVERIFY2(ticksWhileBusy > 1, qPrintable(QString::number(ticksWhileBusy)));
    // The 200,000 words and the one named "before".
    QCOMPARE(editor->Model()->rowCount(), kRows + 1);
    QVERIFY(editor->IsDlgItemEnabled(IDC_SEARCH));
    QVERIFY(editor->IsDlgItemEnabled(IDC_DELETE));
}

// Every text fits its control, and no two controls overlap unless one is a group box around the
// other. LEXIBELL_EDITOR_SHOT names a file to keep a picture of the filled editor in.
void TestWorkWord::textsFitTheirControls()
{
    AddWords({ { "apple", "pomme" }, { "кот", "кошка, котёнок" }, { "l'eau", "вода" }, { "Schmetterling", "бабочка" },
        { "house", "дом" }, { "dog", "собака" }, { "cat", "кот" } });
    auto editor = OpenEditor();
    Search(editor.get(), QString());
    editor->Model()->setData(editor->Model()->index(1, 0), Qt::Checked, Qt::CheckStateRole);
    editor->SetDlgItemText(IDC_WORD, QStringLiteral("Schmetterling"));
    editor->SetDlgItemText(IDC_MEANING, QStringLiteral("бабочка"));

    for (QWidget* control : editor->Controls()) {
        QString text;
        // The width left for the text. Controls of other kinds leave the text empty, which needs
        // no room and passes.
        int room = control->width();
        if (auto* button = qobject_cast<QPushButton*>(control)) {
            text = button->text();
            // Keeps a few pixels free for the frame; a radio button loses the width of its round
            // mark besides.
            room -= 4;
        } else if (auto* radio = qobject_cast<QRadioButton*>(control)) {
            text = radio->text();
            room -= radio->style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth) + 4;
        } else if (auto* label = qobject_cast<QLabel*>(control)) {
            text = label->text();
        }
        QVERIFY2(control->fontMetrics().horizontalAdvance(text) <= room, qPrintable(control->objectName()));
    }
    const std::vector<QWidget*>& controls = editor->Controls();
    // Each pair is looked at once, since j starts after i. Two controls may share ground only if
    // one is a group box that holds the other entirely; a control that sticks out over the edge of
    // its group fails.
    for (size_t i = 0; i < controls.size(); ++i) {
        for (size_t j = i + 1; j < controls.size(); ++j) {
            const QRect a = controls[i]->geometry(), b = controls[j]->geometry();
            const bool grouped = (qobject_cast<QGroupBox*>(controls[i]) && a.contains(b))
                || (qobject_cast<QGroupBox*>(controls[j]) && b.contains(a));
            QVERIFY2(
                grouped || !a.intersects(b), qPrintable(controls[i]->objectName() + u' ' + controls[j]->objectName()));
        }
    }

    const QString shot = qEnvironmentVariable("LEXIBELL_EDITOR_SHOT");
    if (!shot.isEmpty())
        QVERIFY(editor->grab().save(shot));
}

void TestWorkWord::editInPlace_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("shown");
    QTest::newRow("word, Enter") << 1 << "l'eau d'été" << int(Qt::Key_Return) << "l'eau d'été|chat|5"
                                 << "l'eau d'été";
    QTest::newRow("meaning, Enter on the keypad") << 2 << " кошка " << int(Qt::Key_Enter) << "cat| кошка |5"
                                                  << " кошка ";
    QTest::newRow("Esc cancels") << 1 << "dog" << int(Qt::Key_Escape) << "cat|chat|5"
                                 << "cat";
    QTest::newRow("empty is refused") << 2 << "" << int(Qt::Key_Return) << "cat|chat|5"
                                      << "chat";
    // Three lengths meet here: 600 letters typed, 511 stored and 127 shown in the list.
    QTest::newRow("cut to 511") << 1 << QString(600, u'ю') << int(Qt::Key_Return) << QString(511, u'ю') + "|chat|5"
                                << QString(127, u'ю');
}

// Double-click, type, then Enter or Esc: the row in the store and in the list change together,
// with one UPDATE of that row, and the editor window stays open.
void TestWorkWord::editInPlace()
{
    QFETCH(int, column);
    QFETCH(QString, typed);
    QFETCH(int, key);
    QFETCH(QString, stored);
    QFETCH(QString, shown);
    AddWords({ { "first", "premier" }, { "cat", "chat" }, { "last", "dernier" } });
    // A score other than 0 for all three words, so that an edit which wrote the row anew and lost
    // its score would show.
    QVERIFY(ExecSql(m_db, QStringLiteral("UPDATE table_words SET CountRight = 5")));
    auto editor = OpenEditor();
    Search(editor.get(), QString());
    StatementLog log(m_db->Handle());

    QLineEdit* edit = StartEditing(editor.get(), 1, column);
    QVERIFY(edit);
    QCOMPARE(edit->text(), column == 1 ? QStringLiteral("cat") : QStringLiteral("chat"));
    edit->setText(typed);
    QTest::keyClick(edit, Qt::Key(key));
    // The view removes the cell's edit a little after the key, so the test waits for it to go
    // before it looks at the row.
    QTRY_VERIFY(!List(editor.get())->indexWidget(editor->Model()->index(1, column)));

    QVERIFY(editor->isVisible());
    // The edited row is the middle one: its neighbours show that the UPDATE reached no other row.
    QCOMPARE(StoredRows(), (QStringList { "first|premier|5", stored, "last|dernier|5" }));
    QCOMPARE(ListColumn(editor.get(), column).at(1), shown);
    QCOMPARE(ListColumn(editor.get(), 3), (QStringList { "5", "5", "5" }));
    // Esc and an empty text leave the stored row as it was, and then no UPDATE may be sent at all,
    // not even one that writes the old text again.
    const bool changed = stored != QStringLiteral("cat|chat|5");
    QCOMPARE(log.StartingWith(QStringLiteral("UPDATE")).size(), changed ? 1 : 0);
    // The row keeps its whole text for the next edit, not the list's cut one.
    QLineEdit* again = StartEditing(editor.get(), 1, column);
    QVERIFY(again);
    // The stored row reads "word|meaning|score", so column 1 is part 0 and column 2 is part 1. For
    // the long word this gives all 511 letters, although the cell shows 127.
    QCOMPARE(again->text(), stored.split(u'|').at(column - 1));
    QTest::keyClick(again, Qt::Key_Escape);
}

void TestWorkWord::editingIsHeldOffWhileBusy()
{
    AddWords({ { "cat", "chat" } });
    auto editor = OpenEditor();
    Search(editor.get(), QString());
    // Kept over the whole import. That works because an import does not touch the rows of the
    // list.
    const QModelIndex word = editor->Model()->index(0, 1);
    QVERIFY(editor->Model()->flags(word) & Qt::ItemIsEditable);
    // The tick, the score and the id are not typed by hand; only word and meaning can be edited.
    QVERIFY(!(editor->Model()->flags(editor->Model()->index(0, 0)) & Qt::ItemIsEditable));
    QVERIFY(!(editor->Model()->flags(editor->Model()->index(0, 3)) & Qt::ItemIsEditable));
    QVERIFY(!(editor->Model()->flags(editor->Model()->index(0, 4)) & Qt::ItemIsEditable));

    // Long enough that the import is still running while the clicks below are handled.
    StartNumberedImport(editor.get(), 3000);
    QVERIFY(editor->IsBusy());
    QVERIFY(!(editor->Model()->flags(word) & Qt::ItemIsEditable));
    QVERIFY(!StartEditing(editor.get(), 0, 1));
    // The model refuses by itself too, so holding editing off does not depend on the view not
    // opening an edit.
    QVERIFY(!editor->Model()->setData(word, QStringLiteral("dog")));
    QMenu* menu = OpenListMenu(editor.get(), 0);
    QVERIFY(menu);
    QVERIFY(!MenuAction(menu, UiText::EditWordCommand)->isEnabled());
    menu->close();

    QTRY_VERIFY_WITH_TIMEOUT(!editor->IsBusy(), 60000);
    // The same call that was refused above goes through now and writes to the store, where the
    // first row then reads "dog".
    QVERIFY(editor->Model()->setData(word, QStringLiteral("dog")));
    QCOMPARE(StoredRows().first(), QStringLiteral("dog|chat|0"));
}

// The context menu's texts come from the text table; what is enabled follows the list and its ticks.
// LEXIBELL_MENU_SHOT names a file to keep a picture of the editor with the menu open in.
void TestWorkWord::contextMenuOffersItsCommands()
{
    const int commands[] = { UiText::EditWordCommand, UiText::EditMeaningCommand, UiText::ResetScoresCommand,
        UiText::ExportTickedCommand, UiText::ExportListCommand };
    auto editor = OpenEditor();
    QMenu* empty = OpenListMenu(editor.get(), -1);
    QVERIFY(empty);
    for (int text : commands) {
        QVERIFY2(MenuAction(empty, text), qPrintable(m_texts[text]));
        // With no rows there is nothing to edit, reset or export, but the commands are listed all
        // the same, disabled.
        QVERIFY(!MenuAction(empty, text)->isEnabled());
    }
    empty->close();

    AddWords({ { "apple", "pomme" }, { "кот", "кошка" }, { "l'eau", "вода" }, { "house", "дом" } });
    Search(editor.get(), QString());
    QMenu* menu = OpenListMenu(editor.get(), 1);
    QVERIFY(menu);
    QVERIFY(MenuAction(menu, UiText::EditWordCommand)->isEnabled());
    QVERIFY(MenuAction(menu, UiText::ExportListCommand)->isEnabled());
    // Row 1 was clicked but nothing is ticked, so the two commands for ticked words stay disabled,
    // while those for the clicked cell and the whole list are free.
    QVERIFY(!MenuAction(menu, UiText::ResetScoresCommand)->isEnabled());
    QVERIFY(!MenuAction(menu, UiText::ExportTickedCommand)->isEnabled());
    // Editing from the menu works on the clicked row: the current cell moves to row 1, column 2,
    // and its edit opens with the meaning.
    MenuAction(menu, UiText::EditMeaningCommand)->trigger();
    menu->close();
    QCOMPARE(List(editor.get())->currentIndex(), editor->Model()->index(1, 2));
    auto* edit = qobject_cast<QLineEdit*>(List(editor.get())->indexWidget(editor->Model()->index(1, 2)));
    QVERIFY(edit);
    QCOMPARE(edit->text(), QStringLiteral("кошка"));
    QTest::keyClick(edit, Qt::Key_Escape);

    ClickCheckBox(editor.get(), 1);
    ClickCheckBox(editor.get(), 3);
    menu = OpenListMenu(editor.get(), 2);
    QVERIFY(menu);
    QVERIFY(MenuAction(menu, UiText::ResetScoresCommand)->isEnabled());
    QVERIFY(MenuAction(menu, UiText::ExportTickedCommand)->isEnabled());
    const QString shot = qEnvironmentVariable("LEXIBELL_MENU_SHOT");
    if (!shot.isEmpty()) {
        QTest::qWait(200);
        // The menu may reach beyond the window; the picture holds both.
        const QRect menuRect(editor->mapFromGlobal(menu->mapToGlobal(QPoint(0, 0))), menu->size());
        // The common rectangle may start left of or above the window, so both pictures are shifted
        // by its top left corner when they are drawn.
        const QRect all = editor->rect().united(menuRect);
        QPixmap picture(all.size());
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        painter.drawPixmap(-all.topLeft(), editor->grab());
        painter.drawPixmap(menuRect.topLeft() - all.topLeft(), menu->grab());
        painter.end();
        QVERIFY(picture.save(shot));
    }
    menu->close();
}

void TestWorkWord::resetScoresOfTickedRows()
{
    AddWords({ { "a", "1" }, { "b", "2" }, { "c", "3" }, { "d", "4" } });
    // Gives the ids 1 to 4 the scores -4, -1, 2 and 5, so the reset has to bring scores from below
    // zero up as well as from above down.
    QVERIFY(ExecSql(m_db, QStringLiteral("UPDATE table_words SET CountRight = id * 3 - 7")));
    auto editor = OpenEditor();
    Search(editor.get(), QString());
    ClickCheckBox(editor.get(), 0);
    ClickCheckBox(editor.get(), 2);
    ClickCheckBox(editor.get(), 3);
    StatementLog log(m_db->Handle());
    // The menu is opened on row 1, which is not ticked and keeps its -1: the reset follows the
    // ticks, not the row under the mouse.
    RunMenuCommand(editor.get(), 1, UiText::ResetScoresCommand);
    QTRY_VERIFY(!editor->IsBusy());
    QCOMPARE(StoredRows(), (QStringList { "a|1|0", "b|2|-1", "c|3|0", "d|4|0" }));
    QCOMPARE(ListColumn(editor.get(), 3), (QStringList { "0", "-1", "0", "0" }));
    QCOMPARE(log.StartingWith(QStringLiteral("UPDATE")).size(), 1);
    // The rows stay ticked for a delete or an export.
    QCOMPARE(editor->Model()->data(editor->Model()->index(2, 0), Qt::CheckStateRole).toInt(), int(Qt::Checked));
}

// Another program holds the word file: Add and an edit in the list return at once, the edit shows in
// the list meanwhile, and both reach the file once it is free.
void TestWorkWord::addAndEditWhileTheFileIsBusyAreWrittenOnceItIsFree()
{
    AddWords({ { "cat", "chat" } });
    auto editor = OpenEditor();
    Search(editor.get(), QString());
    WriteLock lock(m_base->DatabasePath());
    QVERIFY(lock.Held());

    editor->SetDlgItemText(IDC_WORD, QStringLiteral("dog"));
    editor->SetDlgItemText(IDC_MEANING, QStringLiteral("chien"));
    Click(editor.get(), IDC_ADD);
    QLineEdit* edit = StartEditing(editor.get(), 0, 1);
    QVERIFY(edit);
    edit->setText(QStringLiteral("kitten"));
    QTest::keyClick(edit, Qt::Key_Return);
    QTRY_VERIFY(!List(editor.get())->indexWidget(editor->Model()->index(0, 1)));
    QCOMPARE(ListColumn(editor.get(), 1), QStringList { "kitten" });
    // The list already shows the new word while the file still has the old one: the edit waits to
    // be written, and reading goes on in spite of the lock.
    QCOMPARE(StoredRows(), QStringList { "cat|chat|0" });

    lock.Release();
    // The edited word keeps its id and so its place before the new one. Neither change may be lost
    // or written twice, and no message is due, since the wait ended well.
    QTRY_COMPARE(StoredRows(), (QStringList { "kitten|chat|0", "dog|chien|0" }));
    QVERIFY(m_notices.isEmpty());
    QVERIFY(m_messages.isEmpty());
}

// Another program holds the word file past the busy limit: a delete and a score reset on their
// workers give up, and the handler of lost changes hears of both by count; the words stay in the
// file, and the reset rows keep their scores.
void TestWorkWord::aDeleteAndAResetABusyFileDoesNotTakeAreNamed()
{
    using namespace std::chrono_literals;
    AddWords({ { "a", "1" }, { "b", "2" }, { "c", "3" } });
    QVERIFY(ExecSql(m_db, QStringLiteral("UPDATE table_words SET CountRight = 4")));
    std::vector<LostChanges> lost;
    // The handler writes into a vector of this test, so it is taken off again before the vector
    // goes.
    SetLostChangeHandler(m_db, [&lost](const LostChanges& report) { lost.push_back(report); });
    auto editor = OpenEditor();
    Search(editor.get(), QString());
    // Shortened after the search and before the lock, so that the two refusals come quickly.
    m_db->SetBusyLimit(100ms);
    WriteLock lock(m_base->DatabasePath());
    QVERIFY(lock.Held());

    ClickCheckBox(editor.get(), 0);
    ClickCheckBox(editor.get(), 1);
    RunMenuCommand(editor.get(), 0, UiText::ResetScoresCommand);
    QTRY_VERIFY(!editor->IsBusy());
    // The reset did not reach the file, so the list goes on showing the old scores.
    QCOMPARE(ListColumn(editor.get(), 3), (QStringList { "4", "4", "4" }));
    Click(editor.get(), IDC_DELETE);
    QTRY_VERIFY(!editor->IsBusy());
    // Unlike the reset, the delete takes its rows out of the list although the file kept the
    // words; the report tells of the difference, and the next search would bring them back.
    QCOMPARE(ListColumn(editor.get(), 1), QStringList { "c" });
    SetLostChangeHandler(m_db, {});

    QCOMPARE(lost.size(), size_t(2));
    QCOMPARE(lost[0].why, LostChanges::Why::Busy);
    // One report for each command, with the number of words as text: both had the same two rows
    // ticked, hence "2" twice.
    QVERIFY(lost[0].changes == std::vector<ChangeName> { (ChangeName { ChangeName::Kind::ScoreReset, "2" }) });
    QCOMPARE(lost[1].why, LostChanges::Why::Busy);
    QVERIFY(lost[1].changes == std::vector<ChangeName> { (ChangeName { ChangeName::Kind::Deletion, "2" }) });
    lock.Release();
    QCOMPARE(StoredRows(), (QStringList { "a|1|4", "b|2|4", "c|3|4" }));
}

// The list shows only what the file holds: an edit or reset that the store does not commit leaves
// the row as it was.
void TestWorkWord::aChangeTheStoreRefusesLeavesTheListAsItWas()
{
    AddWords({ { "cat", "chat" }, { "dog", "chien" } });
    QVERIFY(ExecSql(m_db, QStringLiteral("UPDATE table_words SET CountRight = 3")));
    // The trigger turns down each UPDATE of the table, so the store refuses the change at once,
    // without a lock or a wait. Set up after the scores, which need an UPDATE themselves.
    QVERIFY(ExecSql(m_db,
        QStringLiteral("CREATE TRIGGER frozen BEFORE UPDATE ON table_words BEGIN SELECT RAISE(ABORT, 'frozen'); END")));
    auto editor = OpenEditor();
    Search(editor.get(), QString());

    QLineEdit* edit = StartEditing(editor.get(), 0, 1);
    QVERIFY(edit);
    edit->setText(QStringLiteral("kitten"));
    QTest::keyClick(edit, Qt::Key_Return);
    QTRY_VERIFY(!List(editor.get())->indexWidget(editor->Model()->index(0, 1)));
    QCOMPARE(ListColumn(editor.get(), 1), (QStringList { "cat", "dog" }));

    ClickCheckBox(editor.get(), 1);
    RunMenuCommand(editor.get(), 0, UiText::ResetScoresCommand);
    QTRY_VERIFY(!editor->IsBusy());
    QCOMPARE(ListColumn(editor.get(), 3), (QStringList { "3", "3" }));
    QCOMPARE(StoredRows(), (QStringList { "cat|chat|3", "dog|chien|3" }));
}

void TestWorkWord::exportWritesTheRows_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("notice");
    QTest::newRow("ticked") << int(UiText::ExportTickedCommand) << ";"
                            << QByteArray("\xEF\xBB\xBF") + QStringLiteral("кот;кошка\r\nox;b,c\r\n").toUtf8()
                            << "Записано слов: 2";
    // An empty separator means a comma here as well. The meaning "b,c" is written without quotes:
    // an import splits at the first comma, so it comes back whole.
    QTest::newRow("the whole list") << int(UiText::ExportListCommand) << ""
                                    << QByteArray("\xEF\xBB\xBF")
            + QStringLiteral("apple,pomme\r\nкот,кошка\r\n"
                             "l'eau,вода\r\nox,b,c\r\n")
                  .toUtf8() << "Записано слов: 4";
}

void TestWorkWord::exportWritesTheRows()
{
    QFETCH(int, command);
    QFETCH(QString, separator);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, notice);
    AddWords({ { "apple", "pomme" }, { "кот", "кошка" }, { "l'eau", "вода" }, { "ox", "b,c" } });
    auto editor = OpenEditor();
    Search(editor.get(), QString());
    ClickCheckBox(editor.get(), 1);
    ClickCheckBox(editor.get(), 3);
    editor->SetDlgItemText(IDC_SEPARATOR, separator);
    const QString path = m_base->m_home.file(QStringLiteral("out.csv"));
    CWorkWord::SetNextSaveFileName(path);
    // Opened on row 0, which is not ticked: the ticked export writes rows 1 and 3 in the order of
    // the list, and the other writes all four.
    RunMenuCommand(editor.get(), 0, command);
    QTRY_VERIFY(!editor->IsBusy());
    QCOMPARE(ReadFile(path), bytes);
    QCOMPARE(m_notices.size(), 1);
    QCOMPARE(m_notices.first().kind, platform::MessageKind::Information);
    QCOMPARE(m_notices.first().text, notice);
    QVERIFY(editor->IsDlgItemEnabled(IDC_SEARCH));
}

void TestWorkWord::exportAsksBeforeWordsThatCannotComeBack_data()
{
    QTest::addColumn<bool>("answer");
    QTest::newRow("yes writes them") << true;
    QTest::newRow("no writes nothing") << false;
}

void TestWorkWord::exportAsksBeforeWordsThatCannotComeBack()
{
    QFETCH(bool, answer);
    m_bAnswer = answer;
    // Only a separator within the word is a problem: "a,b" with "c" would come back as "a" and
    // "b,c". The comma in "x,y" stands after the first separator and comes back as it was.
    AddWords({ { "a,b", "c" }, { "plain", "x,y" } });
    for (int i = 0; i < 25; ++i)
        AddWords({ { QStringLiteral("w%1,").arg(i), "m" } });
    auto editor = OpenEditor();
    Search(editor.get(), QString());
    const QString path = m_base->m_home.file(QStringLiteral("out.csv"));
    CWorkWord::SetNextSaveFileName(path);
    RunMenuCommand(editor.get(), 0, UiText::ExportListCommand);
    QTRY_VERIFY(!editor->IsBusy());
    QVERIFY(!m_notices.isEmpty());
    const Notice question = m_notices.first();
    QCOMPARE(question.kind, platform::MessageKind::Question);
    QVERIFY(question.text.contains(QStringLiteral("«,»")));
    QVERIFY(question.text.contains(QStringLiteral("\na,b\nw0,\n")));
    // 26 words hold a comma: "a,b" and w0 to w24. The question lists 20 of them, "a,b" and w0 to
    // w18, and gives the other 6 as a number.
    QVERIFY(question.text.contains(QStringLiteral("w18,\n...и ещё 6")));
    QVERIFY(!question.text.contains(QStringLiteral("plain")));
    if (answer) {
        QCOMPARE(m_notices.size(), 2);
        // After a yes all words are written, the 26 doubtful ones and "plain" alike.
        QCOMPARE(m_notices.at(1).text, QStringLiteral("Записано слов: 27"));
        QVERIFY(ReadFile(path).startsWith("\xEF\xBB\xBF"
                                          "a,b,c\r\nplain,x,y\r\n"));
    } else {
        QCOMPARE(m_notices.size(), 1);
        QVERIFY(!QFile::exists(path));
        CWorkWord::SetNextSaveFileName(QString());
    }
    QVERIFY(editor->IsDlgItemEnabled(IDC_SEARCH));
    // Whatever the answer, the list has to be open for editing again once the export is over.
    QVERIFY(editor->Model()->IsEditable());
}

void TestWorkWord::exportThatFailsSaysSoAndLeavesNoFile()
{
    AddWords({ { "cat", "chat" } });
    auto editor = OpenEditor();
    Search(editor.get(), QString());
    // The folder "missing" does not exist, so the file cannot be made there. The export must not
    // create the folder.
    const QString path = m_base->m_home.file(QStringLiteral("missing/out.csv"));
    CWorkWord::SetNextSaveFileName(path);
    RunMenuCommand(editor.get(), 0, UiText::ExportListCommand);
    QTRY_VERIFY(!editor->IsBusy());
    QCOMPARE(m_notices.size(), 1);
    QCOMPARE(m_notices.first().kind, platform::MessageKind::Warning);
    QVERIFY2(m_notices.first().text.startsWith(QStringLiteral("Не удалось записать файл ") + path + u':'),
        qPrintable(m_notices.first().text));
    QVERIFY(!QFile::exists(path));

    // A cancelled save dialog writes nothing and says nothing.
    CWorkWord::SetNextSaveFileName(QString());
    RunMenuCommand(editor.get(), 0, UiText::ExportListCommand);
    QVERIFY(!editor->IsBusy());
    // Still the one warning from before: the cancelled export added none.
    QCOMPARE(m_notices.size(), 1);
    QVERIFY(editor->IsDlgItemEnabled(IDC_SEARCH));
}

// What an export writes, an import with the same separator stores again as it was; the scores
// are not part of the file and start at 0.
void TestWorkWord::exportAndImportGiveTheSameWords()
{
    // Texts chosen to be hard to carry over: a separator in the meaning, blanks at both ends,
    // quotes, an apostrophe, and a character that takes two UTF-16 units.
    const QList<std::pair<QString, QString>> words { { "apple", "pomme, fruit" }, { " blanks ", "  kept  " },
        { "l'eau", "\"вода\"" }, { "Schmetterling", "бабочка 🦋" }, { "ёж", "hedgehog;hérisson" } };
    AddWords(words);
    QVERIFY(ExecSql(m_db, QStringLiteral("UPDATE table_words SET CountRight = 4")));
    auto editor = OpenEditor();
    Search(editor.get(), QString());
    const QString path = m_base->m_home.file(QStringLiteral("trip.csv"));
    for (const QString& separator : { QStringLiteral(","), QStringLiteral(" | ") }) {
        editor->SetDlgItemText(IDC_SEPARATOR, separator);
        CWorkWord::SetNextSaveFileName(path);
        RunMenuCommand(editor.get(), 0, UiText::ExportListCommand);
        QTRY_VERIFY(!editor->IsBusy());
        // Empties the table, so that the rows compared afterwards can come from the file alone.
        QVERIFY(ExecSql(m_db, QStringLiteral("DELETE FROM table_words")));
        Import(editor.get(), path, separator);
        QTRY_VERIFY(!editor->IsBusy());
        QStringList expected;
        for (const auto& [word, meaning] : words)
            expected << word + u'|' + meaning + QStringLiteral("|0");
        QCOMPARE(StoredRows(), expected);
    }
    // One notice for each of the two exports. A question about words that cannot come back would
    // have added to the count, and none of these words holds either separator.
    QCOMPARE(m_notices.size(), 2);
}

// The chooser offers all lists and each by name, all at first; choosing one lists its words (the
// search runs in it, with the search text), adds go to it (to the first list where all are shown),
// and the export of the whole list writes what is listed: the chosen list's words.
void TestWorkWord::listChooserListsTheChosenList()
{
    const qint64 de = MakeLists();
    QVERIFY(de > 0);
    auto editor = OpenEditor();
    QCOMPARE(editor->GetDlgItemText(IDC_LIST_LABEL), m_texts[UiText::ListLabel]);
    QCOMPARE(ChooserTexts(editor.get()), (QStringList { m_texts[UiText::AllLists], "English", "Deutsch" }));
    QCOMPARE(Chooser(editor.get())->currentIndex(), 0);
    QCOMPARE(editor->Model()->rowCount(), 0);

    ChooseList(editor.get(), 2);
    QCOMPARE(ListColumn(editor.get(), 1), (QStringList { "Hund", "Hut", "Katze" }));
    QCOMPARE(editor->Lists().Chosen(), de);
    Search(editor.get(), QStringLiteral("h"));
    QCOMPARE(ListColumn(editor.get(), 1), (QStringList { "Hund", "Hut" }));
    Search(editor.get(), QStringLiteral("шляпа"), IDC_BY_MEANING);
    QCOMPARE(ListColumn(editor.get(), 1), QStringList { "Hut" });
    // The search by meaning for "шляпа" is still in the controls and now runs over all lists, so
    // "hat" comes besides "Hut".
    ChooseList(editor.get(), 0);
    QCOMPARE(ListColumn(editor.get(), 1), (QStringList { "hat", "Hut" }));

    // Adds: into Deutsch while it is chosen, into the first list while all are.
    editor->SetDlgItemText(IDC_WORD, QStringLiteral("Maus"));
    editor->SetDlgItemText(IDC_MEANING, QStringLiteral("мышь"));
    ChooseList(editor.get(), 2);
    Click(editor.get(), IDC_ADD);
    ChooseList(editor.get(), 0);
    // The meaning typed for "Maus" is still in its field, since adding clears nothing, so "mouse"
    // gets it as well.
    editor->SetDlgItemText(IDC_WORD, QStringLiteral("mouse"));
    Click(editor.get(), IDC_ADD);
    QCOMPARE(ListWords(de), (QStringList { "Hund", "Hut", "Katze", "Maus" }));
    QCOMPARE(ListWords(1), (QStringList { "cat", "hat", "mouse" }));

    ChooseList(editor.get(), 2);
    // The search text from before is still set and would leave only "Hut" in the export.
    Search(editor.get(), QString());
    const QString path = m_base->m_home.file(QStringLiteral("deutsch.csv"));
    CWorkWord::SetNextSaveFileName(path);
    RunMenuCommand(editor.get(), 0, UiText::ExportListCommand);
    QTRY_VERIFY(!editor->IsBusy());
    QCOMPARE(ReadFile(path),
        QByteArray("\xEF\xBB\xBF")
            + QStringLiteral("Hund,собака\r\nHut,шляпа\r\nKatze,кошка\r\nMaus,мышь\r\n").toUtf8());

    // A list made elsewhere is there the next time the chooser opens; the choice stays.
    QVERIFY(CreateList(m_db, QStringLiteral("Italiano")));
    // Opening the list of choices is what makes the editor read the lists anew.
    Chooser(editor.get())->showPopup();
    QCOMPARE(ChooserTexts(editor.get()), (QStringList { m_texts[UiText::AllLists], "English", "Deutsch", "Italiano" }));
    Chooser(editor.get())->hidePopup();
    QCOMPARE(Chooser(editor.get())->currentIndex(), 2);
}

// The menu beside the chooser: its texts are the lines of one entry; with all lists shown only a new
// list can be made, a chosen list can be renamed and deleted unless it is the last, and ticked words
// can be moved while there is another list. While a search runs, the menu's button waits.
void TestWorkWord::listCommandsFollowTheChoice()
{
    auto editor = OpenEditor();
    QMenu* menu = OpenListCommands(editor.get());
    QVERIFY(menu);
    for (int line = 0; line < 4; ++line)
        QVERIFY2(ListCommand(menu, line), qPrintable(TextLine(m_texts, UiText::ListCommands, line)));
    QCOMPARE(ListCommand(menu, 0)->text(), QStringLiteral("Новый список..."));
    QCOMPARE(ListCommand(menu, 3)->text(), QStringLiteral("Переместить отмеченные в список"));
    const auto enabled = [&](QMenu* m) {
        QList<bool> states;
        for (int line = 0; line < 4; ++line)
            states << ListCommand(m, line)->isEnabled();
        return states;
    };
    // In the order new, rename, delete, move: with all lists shown there is no list that rename or
    // delete could mean, and nothing is ticked to be moved.
    QCOMPARE(enabled(menu), (QList<bool> { true, false, false, false }));
    menu->close();

    // One list, chosen: it can be renamed, not deleted, and words have nowhere to go.
    AddWords({ { "a", "1" }, { "b", "2" } });
    ChooseList(editor.get(), 1);
    ClickCheckBox(editor.get(), 0);
    menu = OpenListCommands(editor.get());
    // A word is ticked by now, but with a single list there is nowhere to move it, and the last
    // list cannot be deleted.
    QCOMPARE(enabled(menu), (QList<bool> { true, true, false, false }));
    menu->close();

    // Made past the editor: opening the menu again is enough for the second list to be noticed.
    QVERIFY(CreateList(m_db, QStringLiteral("second")));
    menu = OpenListCommands(editor.get());
    QCOMPARE(enabled(menu), (QList<bool> { true, true, true, true }));
    QVERIFY(!MoveInto(menu, QString()));
    QVERIFY(MoveInto(menu, QStringLiteral("second")));
    menu->close();
    // The word list's own menu offers the move too.
    QMenu* listMenu = OpenListMenu(editor.get(), 0);
    QVERIFY(MoveInto(listMenu, QStringLiteral("second")));
    QVERIFY(ListCommand(listMenu, 3)->isEnabled());
    listMenu->close();

    // Long enough that the import is still running while the menu is looked at.
    StartNumberedImport(editor.get(), 3000);
    QVERIFY(editor->IsBusy());
    QVERIFY(editor->IsDlgItemEnabled(IDC_LIST_COMMANDS));
    // An import may be filling the list: it is not deleted meanwhile.
    menu = OpenListCommands(editor.get());
    QCOMPARE(enabled(menu), (QList<bool> { true, true, false, true }));
    menu->close();
    QTRY_VERIFY_WITH_TIMEOUT(!editor->IsBusy(), 60000);

    editor->SetDlgItemText(IDC_SEARCH_TEXT, QString());
    Click(editor.get(), IDC_SEARCH);
    QVERIFY(editor->IsBusy());
    // A search holds back the list commands and the chooser, while the import above left the
    // commands open: a search refills the rows that these act on.
    QVERIFY(!editor->IsDlgItemEnabled(IDC_LIST_COMMANDS));
    QVERIFY(!editor->IsDlgItemEnabled(IDC_LIST_CHOICE));
    QTRY_VERIFY(!editor->IsBusy());
    QVERIFY(editor->IsDlgItemEnabled(IDC_LIST_COMMANDS));
    QVERIFY(editor->IsDlgItemEnabled(IDC_LIST_CHOICE));
}

// A new list is made with the name typed and chosen at once, empty; a cancelled or blank name makes
// none. A new name replaces the chosen list's in the chooser.
void TestWorkWord::newAndRenamedListsAreChosen()
{
    const qint64 de = MakeLists();
    auto editor = OpenEditor();
    // The two ways of giving no name: an empty string for a cancelled question, and blanks that
    // leave nothing once trimmed. The number of lists stays at 2 after both.
    CWorkWord::SetNextListName(QString());
    RunListCommand(editor.get(), 0);
    CWorkWord::SetNextListName(QStringLiteral("   "));
    RunListCommand(editor.get(), 0);
    QCOMPARE(ListNames(m_db).size(), size_t(2));

    // The blanks around the name are dropped before it is stored.
    CWorkWord::SetNextListName(QStringLiteral("  Französisch "));
    RunListCommand(editor.get(), 0);
    QCOMPARE(
        ChooserTexts(editor.get()), (QStringList { m_texts[UiText::AllLists], "English", "Deutsch", "Französisch" }));
    QCOMPARE(Chooser(editor.get())->currentText(), QStringLiteral("Französisch"));
    QCOMPARE(editor->Model()->rowCount(), 0);
    const std::vector<WordList> lists = ListNames(m_db);
    QCOMPARE(lists.size(), size_t(3));
    QCOMPARE(lists.back().name, QStringLiteral("Französisch"));
    QVERIFY(lists.back().asked);
    QCOMPARE(editor->Lists().Chosen(), lists.back().id);

    ChooseList(editor.get(), 2);
    CWorkWord::SetNextListName(QStringLiteral("Deutsch 1"));
    RunListCommand(editor.get(), 1);
    QCOMPARE(Chooser(editor.get())->currentText(), QStringLiteral("Deutsch 1"));
    // The id is the same as before, so the rename changed the list and did not put a new one in
    // its place; its words are still listed.
    QCOMPARE(editor->Lists().Chosen(), de);
    QCOMPARE(ListNames(m_db).at(1).name, QStringLiteral("Deutsch 1"));
    QCOMPARE(ListColumn(editor.get(), 1), (QStringList { "Hund", "Hut", "Katze" }));
    QVERIFY(m_notices.isEmpty());
}

// A list that holds words is deleted only once the user says yes to a question that names its words'
// number; its words go with their progress, the answer log keeps its rows, and the list shows none.
// An empty list goes without a question. The last list stays.
void TestWorkWord::deletingAListAsksFirstAndTakesItsWords()
{
    const qint64 de = MakeLists();
    // Gives each of the five words a row of progress. After Deutsch goes with its three words, the
    // two of English remain.
    QVERIFY(ExecSql(m_db,
        QStringLiteral("INSERT INTO table_progress(WordId,Box,Due) SELECT WordId,3,1700000000 FROM "
                       "table_word_lists")));
    // The id that MakeLists gives to "Hund": the third word added.
    const qint64 hund = 3;
    QVERIFY(LogAnswer(m_db, LoggedAnswer { 1700000000, hund, true, false }));
    auto editor = OpenEditor();
    ChooseList(editor.get(), 2);
    QCOMPARE(editor->Model()->rowCount(), 3);

    // First a refusal: the question comes with the name and number, and then the words, the rows
    // and the commands have to be as before.
    m_bAnswer = false;
    RunListCommand(editor.get(), 2);
    QCOMPARE(m_notices.size(), 1);
    QCOMPARE(m_notices.first().kind, platform::MessageKind::Question);
    QCOMPARE(m_notices.first().text, m_texts[UiText::DeleteListQuestion].arg(QStringLiteral("Deutsch"), "3"));
    QVERIFY(m_notices.first().text.contains(QStringLiteral("слов: 3")));
    QCOMPARE(ListWords(de).size(), 3);
    QCOMPARE(editor->Model()->rowCount(), 3);
    QVERIFY(editor->IsDlgItemEnabled(IDC_LIST_COMMANDS));

    m_bAnswer = true;
    RunListCommand(editor.get(), 2);
    QCOMPARE(m_notices.size(), 2);
    QCOMPARE(ListNames(m_db).size(), size_t(1));
    QCOMPARE(StoredRows(), (QStringList { "cat|кошка|0", "hat|шляпа|0" }));
    QCOMPARE(RawScalar(m_db, "SELECT count(*) FROM table_progress"), QByteArray("2"));
    // The log still names word 3, which no longer exists.
    QCOMPARE(RawScalar(m_db, "SELECT WordId FROM table_answers"), QByteArray::number(hund));
    QCOMPARE(ChooserTexts(editor.get()), (QStringList { m_texts[UiText::AllLists], "English" }));
    // The choice falls back to all lists, but no search runs, so the list is empty until the user
    // asks.
    QCOMPARE(Chooser(editor.get())->currentIndex(), 0);
    QCOMPARE(editor->Model()->rowCount(), 0);
    QVERIFY(m_messages.isEmpty());

    QVERIFY(CreateList(m_db, QStringLiteral("empty")));
    Chooser(editor.get())->showPopup();
    Chooser(editor.get())->hidePopup();
    ChooseList(editor.get(), 2);
    RunListCommand(editor.get(), 2);
    // Still the two questions from before: the empty list went without one.
    QCOMPARE(m_notices.size(), 2);
    QCOMPARE(ListNames(m_db).size(), size_t(1));

    ChooseList(editor.get(), 1);
    QMenu* menu = OpenListCommands(editor.get());
    QVERIFY(!ListCommand(menu, 2)->isEnabled());
    menu->close();
}

// Ticked words move into the list picked: out of the list shown, whose rows they leave, and where all
// lists are shown their rows stay, ticked. The file keeps each word in one list.
void TestWorkWord::moveTickedWordsToAnotherList()
{
    const qint64 de = MakeLists();
    auto editor = OpenEditor();
    ChooseList(editor.get(), 2);
    // Rows 0 and 2 are "Hund" and "Katze"; "Hut" between them is left behind.
    ClickCheckBox(editor.get(), 0);
    ClickCheckBox(editor.get(), 2);
    QMenu* menu = OpenListCommands(editor.get());
    QVERIFY(menu);
    QVERIFY(!MoveInto(menu, QStringLiteral("Deutsch")));
    QAction* move = MoveInto(menu, QStringLiteral("English"));
    QVERIFY(move);
    StatementLog log(m_db->Handle());
    move->trigger();
    menu->close();
    QTRY_VERIFY(!editor->IsBusy());
    QCOMPARE(log.StartingWith(QStringLiteral("UPDATE table_word_lists")).size(), 1);
    QCOMPARE(ListColumn(editor.get(), 1), QStringList { "Hut" });
    QCOMPARE(ListWords(de), QStringList { "Hut" });
    QCOMPARE(ListWords(1), (QStringList { "cat", "hat", "Hund", "Katze" }));
    // Five words, five entries: the move changed the list in the existing entries. Had it added
    // new ones, there would be seven.
    QCOMPARE(RawScalar(m_db, "SELECT count(*) FROM table_word_lists"), QByteArray("5"));

    ChooseList(editor.get(), 0);
    ClickCheckBox(editor.get(), 0);
    ClickCheckBox(editor.get(), 1);
    QMenu* listMenu = OpenListMenu(editor.get(), 0);
    // With all lists shown, each of them is offered as a target, since ticked words may come from
    // any.
    QVERIFY(MoveInto(listMenu, QStringLiteral("English")));
    MoveInto(listMenu, QStringLiteral("Deutsch"))->trigger();
    listMenu->close();
    QTRY_VERIFY(!editor->IsBusy());
    QCOMPARE(ListColumn(editor.get(), 1), (QStringList { "cat", "hat", "Hund", "Hut", "Katze" }));
    QCOMPARE(editor->Model()->data(editor->Model()->index(1, 0), Qt::CheckStateRole).toInt(), int(Qt::Checked));
    // "cat" and "hat" come before "Hut", although they arrived last: the words of a list are read
    // in the order of their ids, not of their arrival.
    QCOMPARE(ListWords(de), (QStringList { "cat", "hat", "Hut" }));
    QCOMPARE(ListWords(1), (QStringList { "Hund", "Katze" }));
}

// A move of 100,000 ticked words runs on the list job: the window's event loop keeps turning, the
// commands on the rows wait for it, and the rows leave the list in one piece.
void TestWorkWord::movingManyWordsKeepsTheWindowTurning()
{
    constexpr int kWords = 100000;
    std::vector<std::pair<QByteArray, QByteArray>> words;
    for (int i = 0; i < kWords; ++i)
        words.emplace_back("w" + QByteArray::number(i), "m");
    AddTestWordsAtOnce(m_db, words);
    const qint64 other = CreateList(m_db, QStringLiteral("other")).value_or(0);
    auto editor = OpenEditor(false);
    ChooseList(editor.get(), 1);
    // ChooseList gives up waiting after Qt Test's usual few seconds, so a longer wait follows for
    // the slow case.
    QTRY_VERIFY_WITH_TIMEOUT(!editor->IsBusy(), 120000);
    QCOMPARE(editor->Model()->rowCount(), kWords);
    Click(editor.get(), IDC_SELECT_ALL);
    // Every other row unticked, so that the rows leave in many runs.
    for (int row = 0; row < kWords; row += 2)
        editor->Model()->setData(editor->Model()->index(row, 0), Qt::Unchecked, Qt::CheckStateRole);

    int ticksWhileBusy = 0;
    QTimer ticker;
    connect(&ticker, &QTimer::timeout, this, [&] { ticksWhileBusy += editor->IsBusy() ? 1 : 0; });
    ticker.start(1);
    QMenu* menu = OpenListCommands(editor.get());
    MoveInto(menu, QStringLiteral("other"))->trigger();
    menu->close();
    QVERIFY(editor->IsBusy());
    QVERIFY(Moving(editor.get()));
    QVERIFY(!editor->IsDlgItemEnabled(IDC_SEARCH));
    QVERIFY(!editor->IsDlgItemEnabled(IDC_DELETE));
    QVERIFY(!editor->IsDlgItemEnabled(IDC_LIST_CHOICE));
    QVERIFY(editor->IsDlgItemEnabled(IDC_ADD));
    QTRY_VERIFY_WITH_TIMEOUT(!editor->IsBusy(), 120000);
    ticker.stop();
    QVERIFY2(ticksWhileBusy > 1, qPrintable(QString::number(ticksWhileBusy)));
    QCOMPARE(editor->Model()->rowCount(), kWords / 2);
    // The even rows remain, in their old order.
    QCOMPARE(ListColumn(editor.get(), 1).mid(0, 3), (QStringList { "w0", "w2", "w4" }));
    ResultTable scratch;
    QCOMPARE(CountListWords(scratch, m_db, std::vector<qint64> { other }), kWords / 2);
}

// Another program holds the word file past the busy limit: the move gives up, the handler of lost
// changes hears of it by count, and the rows stay.
void TestWorkWord::aMoveABusyFileDoesNotTakeIsNamed()
{
    using namespace std::chrono_literals;
    const qint64 de = MakeLists();
    std::vector<LostChanges> lost;
    SetLostChangeHandler(m_db, [&lost](const LostChanges& report) { lost.push_back(report); });
    auto editor = OpenEditor();
    ChooseList(editor.get(), 2);
    // Set after the lists are made and the words are listed, so the short limit affects the move
    // alone.
    m_db->SetBusyLimit(100ms);
    WriteLock lock(m_base->DatabasePath());
    QVERIFY(lock.Held());
    ClickCheckBox(editor.get(), 0);
    ClickCheckBox(editor.get(), 1);
    QMenu* menu = OpenListCommands(editor.get());
    MoveInto(menu, QStringLiteral("English"))->trigger();
    menu->close();
    QTRY_VERIFY(!editor->IsBusy());
    SetLostChangeHandler(m_db, {});
    QCOMPARE(lost.size(), size_t(1));
    QCOMPARE(lost[0].why, LostChanges::Why::Busy);
    QVERIFY(lost[0].changes == std::vector<ChangeName> { (ChangeName { ChangeName::Kind::WordsMoved, "2" }) });
    // The rows leave the list only when the store has taken the move, so all three are still
    // shown, in step with the file.
    QCOMPARE(ListColumn(editor.get(), 1), (QStringList { "Hund", "Hut", "Katze" }));
    lock.Release();
    QCOMPARE(ListWords(de), (QStringList { "Hund", "Hut", "Katze" }));
}

void TestWorkWord::importIntoANewList_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("wordLocale");
    QTest::addColumn<QString>("meaningLocale");
    QTest::addColumn<QStringList>("words");
    QTest::addColumn<QString>("message");
    // Runs before init, which fills the text table.
    const QString summary = BuiltInText(UiText::ImportSummary);
    const QString listLine = u'\n' + BuiltInText(UiText::ListLabel) + u' ';
    // Carries a title and two languages besides its words. "Maus" is complete and "Igel" has no
    // meaning, so the summary counts 1 and 1; the short locales "de" and "ru" are stored as de_DE
    // and ru_RU.
    const QByteArray kvtml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<kvtml version=\"2.0\"><information>"
                             "<title>Tiere</title></information><identifiers><identifier id=\"0\"><locale>de"
                             "</locale></identifier><identifier id=\"1\"><locale>ru</locale></identifier>"
                             "</identifiers><entries><entry><translation id=\"0\"><text>Maus</text></translation>"
                             "<translation id=\"1\"><text>мышь</text></translation></entry><entry>"
                             "<translation id=\"0\"><text>Igel</text></translation></entry></entries></kvtml>\n";
    QTest::newRow("KVTML title and locales")
        << "animals.kvtml" << kvtml << "Tiere"
        << "de_DE"
        << "ru_RU" << QStringList { "Maus" }
        << summary.arg(QStringLiteral("1"), QStringLiteral("1")) + listLine + QStringLiteral("Tiere");
    // The title is that of a list there is already.
    QTest::newRow("KVTML title taken") << "animals.kvtml" << QByteArray(kvtml).replace("Tiere", "Deutsch")
                                       << "Deutsch (2)"
                                       << "de_DE"
                                       << "ru_RU" << QStringList { "Maus" }
                                       << summary.arg(QStringLiteral("1"), QStringLiteral("1")) + listLine
            + QStringLiteral("Deutsch (2)");
    // The plain test collection has no column for decks, so one is added here and filled with a
    // single deck, whose name the new list takes. Packages give no locales, so both stay empty.
    const QByteArray schema = QByteArray(kCollectionSchema) + "ALTER TABLE col ADD COLUMN decks text;";
    const QByteArray package = MakeZip({ { "collection.anki2",
        MakeDatabase(schema.constData(), { NoteFields({ "gatto", "кот" }), NoteFields({ "cane", "<b>пёс</b>" }) },
            R"(UPDATE col SET decks = '{"1":{"name":"Italiano"}}';)") } });
    QTest::newRow("package deck") << "deck.apkg" << package << "Italiano"
                                  << ""
                                  << "" << QStringList { "gatto", "cane" }
                                  << summary.arg(QStringLiteral("2"), QStringLiteral("0")) + listLine
            + QStringLiteral("Italiano");
    // A CSV file's import says so too: the list is new.
    QTest::newRow("CSV file name") << "Глава 3.csv" << QByteArray("un,one\ndeux,two\n") << "Глава 3"
                                   << ""
                                   << "" << QStringList { "un", "deux" }
                                   << summary.arg(QStringLiteral("2"), QStringLiteral("0")) + listLine
            + QStringLiteral("Глава 3");
}

// The import's second choice makes a new list, named after the file's title, its deck or its name,
// in a KVTML file's locales; the message names it, and the chooser offers it, the choice as it was.
void TestWorkWord::importIntoANewList()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, list);
    QFETCH(QString, wordLocale);
    QFETCH(QString, meaningLocale);
    QFETCH(QStringList, words);
    QFETCH(QString, message);
    const qint64 de = MakeLists();
    auto editor = OpenEditor();
    ChooseList(editor.get(), 2);
    auto* target = editor->Item<QComboBox>(IDC_IMPORT_TARGET);
    QVERIFY(target);
    QCOMPARE(target->count(), 2);
    QCOMPARE(target->itemText(0), TextLine(m_texts, UiText::ImportTargets, 0));
    QCOMPARE(target->itemText(1), QStringLiteral("В новый список"));
    QCOMPARE(target->currentIndex(), 0);
    // Chosen after the list: the import has to go by this choice and not by Deutsch, which is on
    // display.
    target->setCurrentIndex(1);
    Import(editor.get(), WriteFile(name, bytes), QStringLiteral(","));
    QTRY_VERIFY(!editor->IsBusy());
    QCOMPARE(m_messages, QStringList { message });
    const std::vector<WordList> lists = ListNames(m_db);
    QCOMPARE(lists.size(), size_t(3));
    QCOMPARE(lists.back().name, list);
    QCOMPARE(lists.back().wordLocale, wordLocale);
    QCOMPARE(lists.back().meaningLocale, meaningLocale);
    QCOMPARE(ListWords(lists.back().id), words);
    // The chosen list got none of the words.
    QCOMPARE(ListWords(de), (QStringList { "Hund", "Hut", "Katze" }));
    QCOMPARE(ChooserTexts(editor.get()).last(), list);
    // The new list is offered last, but the editor does not switch to it, and the rows on display
    // stay.
    QCOMPARE(editor->Lists().Chosen(), de);
    QCOMPARE(ListColumn(editor.get(), 1), (QStringList { "Hund", "Hut", "Katze" }));
}

// The import's first choice puts the words into the list chosen, or the first where all are shown;
// a CSV import stays silent.
void TestWorkWord::importGoesIntoTheChosenList()
{
    const qint64 de = MakeLists();
    auto editor = OpenEditor();
    ChooseList(editor.get(), 2);
    Import(editor.get(), WriteFile(QStringLiteral("a.csv"), "Maus,мышь\n"), QStringLiteral(","));
    QTRY_VERIFY(!editor->IsBusy());
    // With all lists shown there is no chosen one to import into, so "mouse" goes to the list with
    // id 1.
    ChooseList(editor.get(), 0);
    Import(editor.get(), WriteFile(QStringLiteral("b.csv"), "mouse,мышь\n"), QStringLiteral(","));
    QTRY_VERIFY(!editor->IsBusy());
    QVERIFY(m_messages.isEmpty());
    QCOMPARE(ListWords(de), (QStringList { "Hund", "Hut", "Katze", "Maus" }));
    QCOMPARE(ListWords(1), (QStringList { "cat", "hat", "mouse" }));

    // Another kind of file: the summary names the list the words went into.
    ChooseList(editor.get(), 2);
    Import(editor.get(), WriteFile(QStringLiteral("c.txt"), QStringLiteral("#separator:tab\nIgel\tёж\n").toUtf8()),
        QStringLiteral(","));
    QTRY_VERIFY(!editor->IsBusy());
    // Names the target, Deutsch, on a second line below the counts, and puts nothing else into
    // m_messages: the two CSV imports before it left that empty.
    QCOMPARE(m_messages,
        QStringList { m_texts[UiText::ImportSummary].arg("1", "0") + u'\n' + m_texts[UiText::ListLabel]
            + QStringLiteral(" Deutsch") });
    QCOMPARE(ListWords(de).last(), QStringLiteral("Igel"));
}

// The README's pictures, when LEXIBELL_LISTS_SHOT names a folder: the editor working in one of a
// learner's lists with the menu of the list commands open (editor-lists.png), and the message after
// an import into a new list (import-list.png). Both fit their texts.
void TestWorkWord::listsPicture()
{
    const qint64 de = MakeLists();
    QVERIFY(CreateList(m_db, QStringLiteral("Глава 3")));
    for (const auto& [word, meaning] : { std::pair("der Schmetterling", "бабочка"), std::pair("die Maus", "мышь"),
             std::pair("der Igel", "ёж"), std::pair("die Eule", "сова") })
        QVERIFY(AddWordToList(m_db, de, QString::fromUtf8(word), QString::fromUtf8(meaning)));
    auto editor = OpenEditor();
    ChooseList(editor.get(), 2);
    // Rows 3 and 5 are "der Schmetterling" and "der Igel", after the three words of MakeLists.
    ClickCheckBox(editor.get(), 3);
    ClickCheckBox(editor.get(), 5);
    // Checked whether or not pictures are kept: CutTexts has to report nothing for the editor with
    // these longer words in it.
    QCOMPARE(CutTexts(*editor).join(u','), QString());
    QMenu* menu = OpenListCommands(editor.get());
    QVERIFY(menu);
    QAction* move = ListCommand(menu, 3);
    menu->setActiveAction(move);
    // Opened by hand at the right edge of its item, where a pointer resting on the item would have
    // opened it.
    move->menu()->popup(menu->mapToGlobal(menu->actionGeometry(move).topRight()));
    const QString folder = qEnvironmentVariable("LEXIBELL_LISTS_SHOT");
    const auto picture = [&](const QList<QWidget*>& windows) {
        // Grows to hold the window and each popup beside it, in the window's own coordinates, so
        // the corner may be negative; the drawing below is shifted by it.
        QRect all = editor->rect();
        for (QWidget* window : windows)
            all |= QRect(editor->mapFromGlobal(window->mapToGlobal(QPoint(0, 0))), window->size());
        QPixmap pixmap(all.size());
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.drawPixmap(-all.topLeft(), editor->grab());
        for (QWidget* window : windows) {
            const QPoint at = editor->mapFromGlobal(window->mapToGlobal(QPoint(0, 0))) - all.topLeft();
            painter.drawPixmap(at, window->grab());
            // The window's frame, which a screen without a window manager does not draw.
            if (qobject_cast<QMessageBox*>(window)) {
                painter.setPen(window->palette().color(QPalette::Dark));
                // drawRect draws its right and bottom lines one pixel beyond the size given, so
                // the rectangle is made one smaller to keep the frame within the box.
                painter.drawRect(QRect(at, window->size()).adjusted(0, 0, -1, -1));
            }
        }
        return pixmap;
    };
    if (!folder.isEmpty()) {
        QTRY_VERIFY(move->menu()->isVisible());
        QTest::qWait(200);
        QVERIFY(picture({ menu, move->menu() }).save(folder + QStringLiteral("/editor-lists.png")));
    }
    move->menu()->close();
    menu->close();

    // The message as the program shows it, without the test's stand-in.
    platform::SetMessageBoxInterceptor({});
    editor->Item<QComboBox>(IDC_IMPORT_TARGET)->setCurrentIndex(1);
    const QByteArray kvtml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<kvtml version=\"2.0\"><information>"
                             "<title>Im Wald</title></information><identifiers><identifier id=\"0\"><locale>de"
                             "</locale></identifier><identifier id=\"1\"><locale>ru</locale></identifier>"
                             "</identifiers><entries><entry><translation id=\"0\"><text>der Fuchs</text>"
                             "</translation><translation id=\"1\"><text>лиса</text></translation></entry><entry>"
                             "<translation id=\"0\"><text>der Baum</text></translation><translation id=\"1\">"
                             "<text>дерево</text></translation></entry></entries></kvtml>\n";
    Import(editor.get(), WriteFile(QStringLiteral("wald.kvtml"), kvtml), QStringLiteral(","));
    QTRY_VERIFY(!editor->IsBusy());
    QMessageBox* box = nullptr;
    // With the interceptor gone the message is a real box, which may come up a little after the
    // import has ended, so the test waits for it.
    QTRY_VERIFY((box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) != nullptr);
    QVERIFY(box->text().endsWith(m_texts[UiText::ListLabel] + QStringLiteral(" Im Wald")));
    QCOMPARE(ChooserTexts(editor.get()).last(), QStringLiteral("Im Wald"));
    if (!folder.isEmpty()) {
        // Beside the editor, level with its import, whose choice shows.
        box->move(editor->mapToGlobal(editor->GetDlgItem(IDC_IMPORT_GROUP)->geometry().topRight() + QPoint(12, -24)));
        QTest::qWait(200);
        QVERIFY(picture({ box }).save(folder + QStringLiteral("/import-list.png")));
    }
    // Closes the box before the editor goes.
    box->accept();
}

QTEST_MAIN(TestWorkWord)
#include "TestWorkWord.moc"
