// The word editor at the size of a whole dictionary: a database of 1,000,000 words.
//  - search with an empty pattern and with a two-letter pattern, from the click on Search until
//    the list's model holds every row found;
//  - heap memory per listed row, beside the bytes of its texts (glibc's counters, one arena);
//  - the export of every listed word through the list's menu, from the click until the file is
//    written, and the writing alone;
//  - the delete of every other listed word: the click, and until the editor is idle again;
//  - the score reset and then the delete of every listed word after select-all, each from the
//    click until the editor is idle again.
// Usage: bench_editor [words] [runs] [delete]. Prints medians. With "delete" it times only the
// reset and the delete, on a word file filled anew for each run. The imports are timed by bench_import.

#include "BenchSupport.h"
#include "DialogTemplate.h"
#include "editor/CWorkWord.h"
#include "platform/MessageBox.h"
#include "editor/WordListModel.h"
#include "editor/WordRowTable.h"
#include "editor/WordExport.h"
#include "editor/WordSearch.h"
#include "settings/Language.h"
#include "store/Database.h"
#include "store/WordBase.h"
#include "support/WordBaseFixture.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

#include <malloc.h>
#include <sys/resource.h>
#include <sqlite3.h>

namespace {

// Processor time of the whole process (every thread), user and system.
double CpuSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

struct Timing {
    double wall;
    double cpu;
};

// From the click on Search until the model holds every row found.
Timing Search(CWorkWord& editor, const QString& text)
{
    editor.SetDlgItemText(IDC_SEARCH_TEXT, text);
    const double cpu = CpuSeconds();
    const auto start = Clock::now();
    editor.Item<QPushButton>(IDC_SEARCH)->click();
    WaitWhileBusy(editor);
    return { Seconds(start), CpuSeconds() - cpu };
}

// The action of the list's menu with this text, or nullptr.
QAction* MenuAction(QMenu* menu, const QString& text)
{
    for (QAction* action : menu->actions())
        if (action->text() == text)
            return action;
    return nullptr;
}

// Number of words that meet the condition.
QByteArray CountOf(CDatabase* db, const char* condition)
{
    ResultTable count;
    QuerySql(db, QStringLiteral("SELECT count(*) FROM table_words WHERE ") + QLatin1String(condition), 1, count);
    return count.value(0).value(0).toLatin1();
}

// Lists every word, ticks them all, resets their scores through the list's menu and deletes them;
// the seconds of the reset and of the delete, each from the click until the editor is idle.
std::pair<double, double> ResetAndDeleteAll(CDatabase* db, const CTextTable& texts)
{
    CWorkWord editor(nullptr, db, texts);
    editor.Create();
    Search(editor, QString());
    editor.Item<QPushButton>(IDC_SELECT_ALL)->click();

    QMenu* menu = editor.MakeListMenu(-1);
    QAction* reset = MenuAction(menu, texts[UiText::ResetScoresCommand]);
    auto start = Clock::now();
    reset->trigger();
    WaitWhileBusy(editor);
    const double resetSeconds = Seconds(start);
    delete menu;
    if (const QByteArray scored = CountOf(db, "CountRight <> 0"); scored != "0")
        std::printf("the reset left %s scores\n", scored.constData());

    start = Clock::now();
    editor.Item<QPushButton>(IDC_DELETE)->click();
    WaitWhileBusy(editor);
    return { resetSeconds, Seconds(start) };
}

// Every word into the table, loaded on a thread as the editor's search job loads them; the rows of
// the load before are released once it has ended.
void LoadEveryWord(CWordRowTable& table, CDatabase* db)
{
    CWordRowTable::PendingLoad load = table.BeginLoad();
    std::thread job([&] {
        table.Load(
            load, [db](const CWordRowTable::RowSink& sink) { SearchWordRows(db, kSearchByWord, QString(), sink); });
    });
    job.join();
}

// Large blocks (the row table's array) are mapped on their own and counted apart.
size_t HeapInUse()
{
    malloc_trim(0);
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

} // namespace

int main(int argc, char** argv)
{
    // Every thread allocates from the main arena, so that glibc's counters see the loader's rows.
    mallopt(M_ARENA_MAX, 1);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int words = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000000;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;

    CTextTable texts;
    for (int i = 0; i < CTextTable::kSize; ++i)
        texts.m_strTexts[static_cast<size_t>(i)] = BuiltInText(i);

    QTemporaryDir searchDir;
    CDatabase* db = OpenBase(searchDir.path());
    WordMaker maker;
    const auto fill = [&] {
        std::vector<std::pair<QByteArray, QByteArray>> rows;
        rows.reserve(static_cast<size_t>(words));
        for (int i = 0; i < words; ++i)
            rows.emplace_back(maker.Word(), maker.Meaning());
        const auto start = Clock::now();
        AddTestWordsAtOnce(db, rows);
        // Every word with a score, so that the reset changes every row.
        ExecSql(db, QStringLiteral("UPDATE table_words SET CountRight = 5"));
        CheckpointDatabase(db);
        std::printf("database of %d words built in %.2f s\n", words, Seconds(start));
    };

    if (argc > 3 && std::strcmp(argv[3], "delete") == 0) {
        std::vector<double> resets, deletes;
        for (int run = 0; run < runs; ++run) {
            fill();
            const auto [reset, erase] = ResetAndDeleteAll(db, texts);
            resets.push_back(reset);
            deletes.push_back(erase);
            std::printf("run %d: reset of %d listed rows %.2f s, delete %.2f s, %s words left\n", run + 1, words, reset,
                erase, CountOf(db, "1").constData());
        }
        std::printf("reset of %d listed rows: median %.2f s; delete: median %.2f s, of %d runs\n", words,
            Median(resets), Median(deletes), runs);
        CloseDatabase(db);
        return 0;
    }
    fill();

    {
        CWorkWord editor(nullptr, db, texts);
        editor.Create();
        editor.show();
        Search(editor, QStringLiteral("zzzzzz")); // warms the file cache; lists nothing

        std::vector<double> allWall, allCpu, twoWall, twoCpu;
        int allRows = 0, twoRows = 0;
        for (int run = 0; run < runs; ++run) {
            const Timing all = Search(editor, QString());
            allWall.push_back(all.wall);
            allCpu.push_back(all.cpu);
            allRows = editor.Model()->rowCount();
            const Timing two = Search(editor, QStringLiteral("ab"));
            twoWall.push_back(two.wall);
            twoCpu.push_back(two.cpu);
            twoRows = editor.Model()->rowCount();
        }
        std::printf("search, empty pattern: %d rows listed, median %.3f s (processor %.3f s) of %d runs\n", allRows,
            Median(allWall), Median(allCpu), runs);
        std::printf("search, pattern \"ab\": %d rows listed, median %.3f s (processor %.3f s) of %d runs\n", twoRows,
            Median(twoWall), Median(twoCpu), runs);
    }
    {
        // The rows of a full search, built by the editor's row table and shown by its model;
        // measured once the load has ended and released the query's result.
        CWordRowTable table;
        WordListModel model(table);
        const size_t before = HeapInUse();
        LoadEveryWord(table, db);
        model.Reload();
        const size_t after = HeapInUse();
        // glibc's counters; a build with a sanitizer has an allocator of its own and reads nothing here.
        size_t textBytes = 0;
        for (int row = 0; row < model.rowCount(); ++row)
            for (int column = 1; column < WordListModel::kColumns; ++column)
                textBytes += sizeof(char16_t) * static_cast<size_t>(table.Text(row, column).size());
        const double rows = model.rowCount();
        std::printf("memory per listed row (%d rows): %.0f bytes in all, %.0f of them text, %.0f beyond its texts\n",
            model.rowCount(), (double(after) - double(before)) / rows, double(textBytes) / rows,
            (double(after) - double(before) - double(textBytes)) / rows);
    }
    {
        // Every listed word exported through the list's menu: the check for words that would not
        // come back, then the file, written on the export's worker.
        platform::SetMessageBoxInterceptor([](platform::MessageKind, const QString&) { return true; });
        CWorkWord editor(nullptr, db, texts);
        editor.Create();
        Search(editor, QString());
        const QString path = searchDir.filePath(QStringLiteral("export.csv"));
        std::vector<double> clicks, writes;
        for (int run = 0; run < runs; ++run) {
            CWorkWord::SetNextSaveFileName(path);
            QMenu* menu = editor.MakeListMenu(-1);
            QAction* exportList = MenuAction(menu, texts[UiText::ExportListCommand]);
            const auto start = Clock::now();
            exportList->trigger();
            WaitWhileBusy(editor);
            clicks.push_back(Seconds(start));
            delete menu;
        }
        CWordRowTable table;
        LoadEveryWord(table, db);
        const std::vector<int> rows = AllRows(table.Count());
        for (int run = 0; run < runs; ++run) {
            const auto start = Clock::now();
            ExportWords(table, rows, u",", path);
            writes.push_back(Seconds(start));
        }
        platform::SetMessageBoxInterceptor({});
        std::printf("export of %d listed words (%lld bytes): click to file median %.3f s, writing alone %.3f s, "
                    "of %d runs\n",
            editor.Model()->rowCount(), static_cast<long long>(QFileInfo(path).size()), Median(clicks), Median(writes),
            runs);
    }
    {
        // Every other listed word ticked and deleted: the click holds the window while the rows leave
        // the list, in as many runs as there are ticked rows; the file's delete then runs on its job.
        CWorkWord editor(nullptr, db, texts);
        editor.Create();
        Search(editor, QString());
        WordListModel* model = editor.Model();
        const int listed = model->rowCount();
        for (int row = 0; row < listed; row += 2)
            model->setData(model->index(row, 0), Qt::Checked, Qt::CheckStateRole);
        const auto start = Clock::now();
        editor.Item<QPushButton>(IDC_DELETE)->click();
        const double click = Seconds(start);
        WaitWhileBusy(editor);
        std::printf("delete of every other of %d listed rows: the click %.3f s, until idle %.2f s, %d rows left\n",
            listed, click, Seconds(start), model->rowCount());
    }
    {
        // Every word listed, ticked, its score reset and then deleted.
        const auto [reset, erase] = ResetAndDeleteAll(db, texts);
        std::printf("reset of %d listed rows: %.2f s; delete: %.2f s, %s words left\n", words, reset, erase,
            CountOf(db, "1").constData());
    }
    CloseDatabase(db);
    return 0;
}
