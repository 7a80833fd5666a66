#include "support/TempHome.h"

#include "EditorTestSupport.h"

#include "DialogTemplate.h"
#include "editor/CWorkWord.h"
#include "editor/WordListModel.h"
#include "settings/Language.h"
#include "store/Database.h"
#include "store/WordBase.h"

#include <QAbstractItemModelTester>
#include <QFile>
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

#include <memory>

namespace {

constexpr int kWord = 1000, kMeaning = 1006, kAdd = 1007, kList = 1011, kDelete = 1012, kSearch = 1013,
              kSelectAll = 1014, kImport = 1015, kSearchText = 1016, kByWord = 1017, kByMeaning = 1018,
              kSeparator = 1019, kBusy = 1020;

// Statements that reach SQLite, from any thread.
class StatementLog {
public:
    explicit StatementLog(sqlite3* db)
        : m_db(db)
    {
        sqlite3_trace_v2(db, SQLITE_TRACE_STMT, &StatementLog::Trace, this);
    }
    ~StatementLog() { sqlite3_trace_v2(m_db, 0, nullptr, nullptr); }
    StatementLog(const StatementLog&) = delete;
    StatementLog& operator=(const StatementLog&) = delete;

    QStringList StartingWith(const QString& prefix)
    {
        QMutexLocker lock(&m_mutex);
        return m_statements.filter(QRegularExpression(u'^' + QRegularExpression::escape(prefix)));
    }

private:
    static int Trace(unsigned, void* self, void*, void* sql)
    {
        auto* log = static_cast<StatementLog*>(self);
        QMutexLocker lock(&log->m_mutex);
        log->m_statements << QString::fromUtf8(static_cast<const char*>(sql));
        return 0;
    }

    sqlite3* m_db;
    QMutex m_mutex;
    QStringList m_statements;
};

} // namespace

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
    void import_data();
    void import();
    void importCancelledDoesNothing();
    void importTwiceStoresTwice();
    void enterEscAndCloseHide_data();
    void enterEscAndCloseHide();
    void closingDuringAnImportLetsItFinish();
    void destroyingDuringAnImportWaitsForIt();
    void twoEditorsShareTheConnection();
    void eventLoopKeepsTurningDuringALargeLoad();
    void textsFitTheirControls();

private:
    std::unique_ptr<CWorkWord> OpenEditor(bool testModel = true);
    void AddWords(const QList<std::pair<QString, QString>>& words);
    QStringList StoredRows() const;
    static QStringList ListColumn(CWorkWord* editor, int column);
    static void Search(CWorkWord* editor, const QString& text, int modeButton = kByWord);
    static void Click(CWorkWord* editor, int id) { QTest::mouseClick(editor->GetDlgItem(id), Qt::LeftButton); }
    static QTableView* List(CWorkWord* editor) { return editor->Item<QTableView>(kList); }
    static void ClickCheckBox(CWorkWord* editor, int row);
    static bool Moving(CWorkWord* editor) { return editor->Item<QProgressBar>(kBusy)->maximum() == 0; }
    QString WriteFile(const QString& name, const QByteArray& bytes) const;
    void Import(CWorkWord* editor, const QString& path, const QString& separator);

    std::unique_ptr<WordBaseFixture> m_base;
    CTextTable m_texts;
    CDatabase* m_db = nullptr; // m_base's
};

void TestWorkWord::init()
{
    for (int i = 0; i < CTextTable::kSize; ++i)
        m_texts.m_strTexts[static_cast<size_t>(i)] = BuiltInText(i);
    m_base = std::make_unique<WordBaseFixture>();
    m_db = m_base->db();
    QVERIFY(m_db);
}

void TestWorkWord::cleanup()
{
    m_db = nullptr;
    m_base.reset();
}

std::unique_ptr<CWorkWord> TestWorkWord::OpenEditor(bool testModel)
{
    auto editor = std::make_unique<CWorkWord>(nullptr, m_db, m_texts);
    editor->Create();
    editor->show();
    if (testModel)
        new QAbstractItemModelTester(
            editor->Model(), QAbstractItemModelTester::FailureReportingMode::QtTest, editor.get());
    return editor;
}

void TestWorkWord::AddWords(const QList<std::pair<QString, QString>>& words)
{
    for (const auto& [word, meaning] : words)
        QVERIFY(AddTestWord(m_db, word, meaning));
}

QStringList TestWorkWord::StoredRows() const
{
    return StoredWordRows(m_db);
}

QStringList TestWorkWord::ListColumn(CWorkWord* editor, int column)
{
    QStringList texts;
    const WordListModel* model = editor->Model();
    for (int row = 0; row < model->rowCount(); ++row)
        texts << model->data(model->index(row, column)).toString();
    return texts;
}

void TestWorkWord::Search(CWorkWord* editor, const QString& text, int modeButton)
{
    editor->SetDlgItemText(kSearchText, text);
    Click(editor, modeButton);
    Click(editor, kSearch);
    QTRY_VERIFY(!editor->IsBusy());
}

void TestWorkWord::ClickCheckBox(CWorkWord* editor, int row)
{
    QTableView* view = List(editor);
    const QModelIndex index = view->model()->index(row, 0);
    QStyleOptionViewItem option;
    option.initFrom(view);
    option.rect = view->visualRect(index);
    option.features |= QStyleOptionViewItem::HasCheckIndicator;
    const QRect box = view->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, view);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, box.center());
}

QString TestWorkWord::WriteFile(const QString& name, const QByteArray& bytes) const
{
    const QString path = m_base->m_home.file(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        return QString();
    return path;
}

void TestWorkWord::Import(CWorkWord* editor, const QString& path, const QString& separator)
{
    editor->SetDlgItemText(kSeparator, separator);
    CWorkWord::SetNextOpenFileName(path);
    Click(editor, kImport);
}

void TestWorkWord::opensWithTextsColumnsAndAnEmptyList()
{
    auto editor = OpenEditor();
    QCOMPARE(editor->windowTitle(), QStringLiteral("Редактор слов"));
    const std::pair<int, int> texts[]
        = { { 1030, 12 }, { 1031, 13 }, { 1032, 17 }, { 1033, 11 }, { 1034, 15 }, { 1035, 18 }, { 1007, 14 },
              { 1015, 16 }, { 1013, 19 }, { 1017, 20 }, { 1018, 21 }, { 1014, 22 }, { 1012, 24 } };
    for (const auto& [id, text] : texts)
        QCOMPARE(editor->GetDlgItemText(id), m_texts[text]);
    QCOMPARE(editor->GetDlgItemText(kSeparator), QStringLiteral(","));
    QVERIFY(editor->Item<QRadioButton>(kByWord)->isChecked());
    QVERIFY(!Moving(editor.get()));

    QTableView* view = List(editor.get());
    QVERIFY(view);
    QCOMPARE(view->objectName(), QStringLiteral("ctl1011"));
    QCOMPARE(view->geometry(), editor->MapDialogRect(14, 169, 195, 87));
    QCOMPARE(view->model()->columnCount(), 5);
    QCOMPARE(view->model()->rowCount(), 0);
    const QStringList headings { "", "Слово", "Значение", "Изучено раз", "ID" };
    const int widths[] = { 30, 100, 170, 100 };
    for (int column = 0; column < 5; ++column) {
        QCOMPARE(view->model()->headerData(column, Qt::Horizontal).toString(), headings[column]);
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
    QTest::newRow("600 characters") << QString(600, u'я') << "m" << QStringList { QString(511, u'я') + "|m|0" };
}

void TestWorkWord::addWord()
{
    QFETCH(QString, word);
    QFETCH(QString, meaning);
    QFETCH(QStringList, stored);
    auto editor = OpenEditor();
    editor->SetDlgItemText(kWord, word);
    editor->SetDlgItemText(kMeaning, meaning);
    Click(editor.get(), kAdd);
    QCOMPARE(StoredRows(), stored);
    QCOMPARE(editor->GetDlgItemText(kWord), word);
}

void TestWorkWord::addLeavesTheListAsItWas()
{
    AddWords({ { "cat", "chat" } });
    auto editor = OpenEditor();
    Search(editor.get(), QString());
    editor->SetDlgItemText(kWord, QStringLiteral("dog"));
    editor->SetDlgItemText(kMeaning, QStringLiteral("chien"));
    Click(editor.get(), kAdd);
    Click(editor.get(), kAdd);
    QCOMPARE(StoredRows(), (QStringList { "cat|chat|0", "dog|chien|0", "dog|chien|0" }));
    QCOMPARE(ListColumn(editor.get(), 1), QStringList { "cat" });
    Search(editor.get(), QStringLiteral("DO"));
    QCOMPARE(ListColumn(editor.get(), 1), (QStringList { "dog", "dog" }));
}

void TestWorkWord::search_data()
{
    QTest::addColumn<int>("modeButton");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("words");
    const QStringList all { "Кот", "кот", "cat", "Cut", "ct", "l'eau", "café" };
    QTest::newRow("empty by word") << kByWord << "" << all;
    QTest::newRow("empty by meaning") << kByMeaning << "" << all;
    QTest::newRow("cyrillic case") << kByWord << "кот" << QStringList { "Кот", "кот" };
    QTest::newRow("two letters anywhere") << kByWord << "AT" << QStringList { "cat" };
    QTest::newRow("underscore") << kByWord << "c_t" << QStringList { "cat", "Cut" };
    QTest::newRow("apostrophe") << kByWord << "l'" << QStringList { "l'eau" };
    QTest::newRow("accents count") << kByWord << "cafe" << QStringList {};
    QTest::newRow("by meaning") << kByMeaning << "КОШ" << QStringList { "Кот" };
    QTest::newRow("by meaning, not word") << kByMeaning << "кот" << QStringList { "cat" };
}

void TestWorkWord::search()
{
    QFETCH(int, modeButton);
    QFETCH(QString, text);
    QFETCH(QStringList, words);
    AddWords({ { "Кот", "кошка" }, { "кот", "tomcat" }, { "cat", "кот" }, { "Cut", "couper" }, { "ct", "x" },
        { "l'eau", "вода" }, { "café", "coffee" } });
    ExecSql(m_db, QStringLiteral("UPDATE table_words SET CountRight = -2 WHERE id = 3"));
    auto editor = OpenEditor();
    Search(editor.get(), QStringLiteral("zzz"));
    QCOMPARE(editor->Model()->rowCount(), 0);
    Search(editor.get(), text, modeButton);
    QCOMPARE(ListColumn(editor.get(), 1), words);
    if (words.contains(QStringLiteral("cat"))) {
        const int row = static_cast<int>(words.indexOf(QStringLiteral("cat")));
        QCOMPARE(editor->Model()->data(editor->Model()->index(row, 2)).toString(), QStringLiteral("кот"));
        QCOMPARE(editor->Model()->data(editor->Model()->index(row, 3)).toString(), QStringLiteral("-2"));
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
    QCOMPARE(ListColumn(editor.get(), 1), (QStringList { QString(127, u'w'), "nullmeaning", "nullscore" }));
    QCOMPARE(ListColumn(editor.get(), 4), (QStringList { "1", "2", "3" }));
    QCOMPARE(ListColumn(editor.get(), 2).at(0), QStringLiteral("long"));

    editor->Model()->setData(editor->Model()->index(1, 0), Qt::Checked, Qt::CheckStateRole);
    Click(editor.get(), kDelete);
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

    Click(editor.get(), kDelete);
    QTRY_VERIFY(!editor->IsBusy());
    QCOMPARE(ListColumn(editor.get(), 1), (QStringList { "b", "d" }));
    QCOMPARE(StoredRows(), (QStringList { "b|2|0", "d|4|0" }));
}

void TestWorkWord::selectAllTogglesEveryRow()
{
    auto editor = OpenEditor();
    // With an empty list only the toggle and the button's text change.
    Click(editor.get(), kSelectAll);
    QCOMPARE(editor->GetDlgItemText(kSelectAll), QStringLiteral("Снять все"));
    Click(editor.get(), kSelectAll);
    QCOMPARE(editor->GetDlgItemText(kSelectAll), QStringLiteral("Выделить все"));

    AddWords({ { "a", "1" }, { "b", "2" }, { "c", "3" } });
    Search(editor.get(), QString());
    const auto tickedRows = [&] {
        int n = 0;
        for (int row = 0; row < editor->Model()->rowCount(); ++row)
            n += editor->Model()->data(editor->Model()->index(row, 0), Qt::CheckStateRole).toInt() == Qt::Checked;
        return n;
    };
    Click(editor.get(), kSelectAll);
    QCOMPARE(tickedRows(), 3);
    QCOMPARE(editor->GetDlgItemText(kSelectAll), QStringLiteral("Снять все"));

    // A new search brings unticked rows; the button keeps its text and then unticks.
    Search(editor.get(), QString());
    QCOMPARE(tickedRows(), 0);
    QCOMPARE(editor->GetDlgItemText(kSelectAll), QStringLiteral("Снять все"));
    Click(editor.get(), kSelectAll);
    QCOMPARE(tickedRows(), 0);
    QCOMPARE(editor->GetDlgItemText(kSelectAll), QStringLiteral("Выделить все"));
}

void TestWorkWord::deleteRemovesRowsTwoAndFourWithOneStatement()
{
    AddWords({ { "w1", "m1" }, { "w2", "m2" }, { "w3", "m3" }, { "w4", "m4" }, { "w5", "m5" } });
    auto editor = OpenEditor();
    Search(editor.get(), QString());
    StatementLog log(m_db->Handle());
    ClickCheckBox(editor.get(), 1);
    ClickCheckBox(editor.get(), 3);
    Click(editor.get(), kDelete);
    QTRY_VERIFY(!editor->IsBusy());
    QCOMPARE(log.StartingWith(QStringLiteral("DELETE")), QStringList { "DELETE FROM table_words WHERE id in (2,4)" });
    QCOMPARE(ListColumn(editor.get(), 1), (QStringList { "w1", "w3", "w5" }));
    QCOMPARE(StoredRows(), (QStringList { "w1|m1|0", "w3|m3|0", "w5|m5|0" }));

    // Nothing ticked: the list stays, nothing more is deleted.
    Click(editor.get(), kDelete);
    QTRY_VERIFY(!editor->IsBusy());
    QCOMPARE(ListColumn(editor.get(), 1), (QStringList { "w1", "w3", "w5" }));
    QCOMPARE(StoredRows().size(), 3);
}

void TestWorkWord::deleteAllAfterSelectAll()
{
    AddWords({ { "a", "1" }, { "b", "2" }, { "c", "3" } });
    auto editor = OpenEditor();
    Search(editor.get(), QString());
    Click(editor.get(), kSelectAll);
    Click(editor.get(), kDelete);
    QTRY_VERIFY(!editor->IsBusy());
    QCOMPARE(editor->Model()->rowCount(), 0);
    QCOMPARE(StoredRows(), QStringList {});
    QCOMPARE(editor->GetDlgItemText(kSelectAll), QStringLiteral("Снять все"));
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
    QTest::newRow("UTF-16LE mark") << QByteArray("\xFF\xFE", 2)
            + QByteArray(reinterpret_cast<const char*>(utf16.utf16()), utf16.size() * 2)
                                   << ";" << QStringList { "пёс|dog|0", "дом|house|0" };
    QTest::newRow("separator of three") << QByteArray("apple - pomme\r\n") << " - " << QStringList { "apple|pomme|0" };
    QTest::newRow("empty separator is a comma") << QByteArray("a,b\r\n") << "" << QStringList { "a|b|0" };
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
    stored.prepend(QStringLiteral("old|vieux|0"));

    Import(editor.get(), WriteFile(QStringLiteral("words.csv"), bytes), separator);
    // Until the worker's end comes back through the event loop, the editor shows it is busy.
    QVERIFY(Moving(editor.get()));
    QVERIFY(!editor->IsDlgItemEnabled(kImport));
    QTRY_VERIFY(!editor->IsBusy());
    QVERIFY(!Moving(editor.get()));
    QVERIFY(editor->IsDlgItemEnabled(kImport));
    QCOMPARE(StoredRows(), stored);
    QCOMPARE(ListColumn(editor.get(), 1), QStringList { "old" });
}

void TestWorkWord::importCancelledDoesNothing()
{
    auto editor = OpenEditor();
    Import(editor.get(), QString(), QStringLiteral(","));
    QVERIFY(!editor->IsBusy());
    QVERIFY(editor->IsDlgItemEnabled(kImport));
    // A file that cannot be opened: no busy indicator either.
    Import(editor.get(), m_base->m_home.file(QStringLiteral("missing.csv")), QStringLiteral(","));
    QVERIFY(!editor->IsBusy());
    QVERIFY(!Moving(editor.get()));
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
    QCOMPARE(StoredRows(), (QStringList { "a|1|0", "a|1|0", "b|2|0" }));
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
    auto* search = editor->Item<QLineEdit>(kSearchText);
    search->setText(QStringLiteral("a"));
    search->setFocus();
    if (how == 0)
        QTest::keyClick(search, Qt::Key_Return);
    else if (how == 1)
        QTest::keyClick(search, Qt::Key_Escape);
    else
        editor->close();
    QVERIFY(!editor->isVisible());
    QVERIFY(!editor->IsBusy());
    QCOMPARE(editor->Model()->rowCount(), 0);
}

void TestWorkWord::closingDuringAnImportLetsItFinish()
{
    QByteArray bytes;
    for (int i = 0; i < 500; ++i)
        bytes += "w" + QByteArray::number(i) + ",m\r\n";
    auto editor = OpenEditor();
    Import(editor.get(), WriteFile(QStringLiteral("big.csv"), bytes), QStringLiteral(","));
    editor->close();
    QVERIFY(!editor->isVisible());
    QTRY_VERIFY(!editor->IsBusy());
    QCOMPARE(StoredRows().size(), 500);
}

void TestWorkWord::destroyingDuringAnImportWaitsForIt()
{
    QByteArray bytes;
    for (int i = 0; i < 500; ++i)
        bytes += "w" + QByteArray::number(i) + ",m\r\n";
    auto editor = OpenEditor();
    Import(editor.get(), WriteFile(QStringLiteral("big.csv"), bytes), QStringLiteral(","));
    QVERIFY(editor->IsBusy());
    editor.reset();
    QCOMPARE(StoredRows().size(), 500);
    QTest::qWait(0); // the worker's report to the editor is dropped with it
}

void TestWorkWord::twoEditorsShareTheConnection()
{
    auto first = OpenEditor();
    auto second = OpenEditor();
    QVERIFY(first->isVisible() && second->isVisible());
    Import(first.get(), WriteFile(QStringLiteral("w.csv"), "cat,chat\ndog,chien\n"), QStringLiteral(","));
    QTRY_VERIFY(!first->IsBusy());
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
    AddTestWordsAtOnce(m_db, words);

    AddWords({ { "before", "x" } });
    auto editor = OpenEditor(false);
    Search(editor.get(), QStringLiteral("before"));
    QCOMPARE(editor->Model()->rowCount(), 1);

    int ticksWhileBusy = 0;
    QTimer ticker;
    connect(&ticker, &QTimer::timeout, this, [&] { ticksWhileBusy += editor->IsBusy() ? 1 : 0; });
    ticker.start(1);

    editor->SetDlgItemText(kSearchText, QString());
    Click(editor.get(), kSearch);
    // The list is emptied before the query, and the commands on the rows wait for the load.
    QCOMPARE(editor->Model()->rowCount(), 0);
    QVERIFY(editor->IsBusy());
    QVERIFY(Moving(editor.get()));
    QVERIFY(!editor->IsDlgItemEnabled(kSearch));
    QVERIFY(!editor->IsDlgItemEnabled(kSelectAll));
    QVERIFY(!editor->IsDlgItemEnabled(kDelete));
    QVERIFY(editor->IsDlgItemEnabled(kAdd));
    QTRY_VERIFY_WITH_TIMEOUT(!editor->IsBusy(), 120000);
    ticker.stop();
    QVERIFY2(ticksWhileBusy > 1, qPrintable(QString::number(ticksWhileBusy)));
    QCOMPARE(editor->Model()->rowCount(), kRows + 1);
    QVERIFY(editor->IsDlgItemEnabled(kSearch));
    QVERIFY(editor->IsDlgItemEnabled(kDelete));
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
    editor->SetDlgItemText(kWord, QStringLiteral("Schmetterling"));
    editor->SetDlgItemText(kMeaning, QStringLiteral("бабочка"));

    for (QWidget* control : editor->Controls()) {
        QString text;
        int room = control->width();
        if (auto* button = qobject_cast<QPushButton*>(control)) {
            text = button->text();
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

QTEST_MAIN(TestWorkWord)
#include "TestWorkWord.moc"
