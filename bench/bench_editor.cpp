// The word editor at the size of a whole dictionary: a database of 1,000,000 words.
//  - search with an empty pattern and with a two-letter pattern, from the click on Search until
//    the list's model holds every row found;
//  - heap memory per listed row, beside the bytes of its texts (glibc's counters, one arena);
//  - the delete of every listed word after select-all;
//  - CSV import of a 100,000-line file through the editor (one transaction per line), in lines
//    per second, beside the same rows inserted by SQLite in one transaction.
// Usage: bench_editor [words] [import lines] [runs]. Prints medians.

#include "DialogTemplate.h"
#include "editor/CWorkWord.h"
#include "editor/WordListModel.h"
#include "editor/WordRowTable.h"
#include "editor/WordSearch.h"
#include "settings/Language.h"
#include "store/Database.h"
#include "store/WordBase.h"
#include "support/WordBaseFixture.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <random>
#include <vector>

#include <malloc.h>
#include <sys/resource.h>
#include <sqlite3.h>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kDelete = 1012, kSearch = 1013, kSelectAll = 1014, kImport = 1015, kSearchText = 1016, kSeparator = 1019;

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

double Seconds(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// A word of 4 to 10 Latin letters and a meaning of 5 to 15 Cyrillic letters, as UTF-8.
struct WordMaker {
    std::mt19937 random { 12345 };

    QByteArray Letters(int min, int max, char16_t first, int count)
    {
        std::uniform_int_distribution<int> length(min, max), letter(0, count - 1);
        QString text;
        const int n = length(random);
        for (int i = 0; i < n; ++i)
            text += QChar(char16_t(first + letter(random)));
        return text.toUtf8();
    }
    QByteArray Word() { return Letters(4, 10, u'a', 26); }
    QByteArray Meaning() { return Letters(5, 15, u'а', 32); }
};

void WaitWhileBusy(const CWorkWord& editor)
{
    while (editor.IsBusy())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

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
    editor.SetDlgItemText(kSearchText, text);
    const double cpu = CpuSeconds();
    const auto start = Clock::now();
    editor.Item<QPushButton>(kSearch)->click();
    WaitWhileBusy(editor);
    return { Seconds(start), CpuSeconds() - cpu };
}

// Large blocks (the row table's array) are mapped on their own and counted apart.
size_t HeapInUse()
{
    malloc_trim(0);
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

CDatabase* OpenBase(const QString& folder)
{
    qputenv("LEXIBELL_HOME", folder.toUtf8());
    CDatabase* db = nullptr;
    if (!OpenWordBase(db, QString::fromLatin1(kWordBaseFileName), [] {})) {
        std::fprintf(stderr, "cannot open the database in %s\n", qPrintable(folder));
        std::exit(1);
    }
    return db;
}

} // namespace

int main(int argc, char** argv)
{
    // Every thread allocates from the main arena, so that glibc's counters see the loader's rows.
    mallopt(M_ARENA_MAX, 1);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int words = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000000;
    const int importLines = argc > 2 ? std::max(1, std::atoi(argv[2])) : 100000;
    const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;

    CTextTable texts;
    for (int i = 0; i < CTextTable::kSize; ++i)
        texts.m_strTexts[static_cast<size_t>(i)] = BuiltInText(i);

    QTemporaryDir searchDir;
    CDatabase* db = OpenBase(searchDir.path());
    WordMaker maker;
    {
        std::vector<std::pair<QByteArray, QByteArray>> rows;
        rows.reserve(static_cast<size_t>(words));
        for (int i = 0; i < words; ++i)
            rows.emplace_back(maker.Word(), maker.Meaning());
        const auto start = Clock::now();
        AddTestWordsAtOnce(db, rows);
        std::printf("database of %d words built in %.2f s\n", words, Seconds(start));
    }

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
        // measured once the loader has ended and released the query's result.
        CWordRowTable table;
        WordListModel model(table);
        const size_t before = HeapInUse();
        std::promise<void> loaded;
        table.Load([db](const CWordRowTable::RowSink& sink) { SearchWordRows(db, kSearchByWord, QString(), sink); },
            [&loaded] { loaded.set_value(); });
        loaded.get_future().wait();
        table.JoinLoader();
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
        // Every word listed, ticked and deleted: one statement naming a million ids.
        CWorkWord editor(nullptr, db, texts);
        editor.Create();
        Search(editor, QString());
        editor.Item<QPushButton>(kSelectAll)->click();
        const auto start = Clock::now();
        editor.Item<QPushButton>(kDelete)->click();
        WaitWhileBusy(editor);
        ResultTable count;
        QuerySql(db, QStringLiteral("SELECT count(*) FROM table_words"), 1, count);
        std::printf("delete of %d listed rows: %.2f s, %s words left\n", words, Seconds(start),
            qPrintable(count.value(0).value(0)));
    }
    CloseDatabase(db);

    // Import: each run into a database of its own.
    QTemporaryDir importDir;
    QByteArray csv;
    std::vector<std::pair<QByteArray, QByteArray>> pairs;
    for (int i = 0; i < importLines; ++i) {
        pairs.emplace_back(maker.Word(), maker.Meaning());
        csv += pairs.back().first + ',' + pairs.back().second + "\r\n";
    }
    const QString csvPath = importDir.filePath(QStringLiteral("words.csv"));
    {
        QFile file(csvPath);
        if (!file.open(QIODevice::WriteOnly) || file.write(csv) != csv.size())
            return 1;
    }
    std::vector<double> imported, direct;
    for (int run = 0; run < runs; ++run) {
        QTemporaryDir runDir;
        CDatabase* importDb = OpenBase(runDir.path());
        {
            CWorkWord editor(nullptr, importDb, texts);
            editor.Create();
            editor.SetDlgItemText(kSeparator, QStringLiteral(","));
            CWorkWord::SetNextOpenFileName(csvPath);
            const auto start = Clock::now();
            editor.Item<QPushButton>(kImport)->click();
            WaitWhileBusy(editor);
            imported.push_back(importLines / Seconds(start));
        }
        ResultTable count;
        QuerySql(importDb, QStringLiteral("SELECT count(*) FROM table_words"), 1, count);
        if (count.value(0).value(0) != QString::number(importLines)) {
            std::fprintf(stderr, "import stored %s rows\n", qPrintable(count.value(0).value(0)));
            return 1;
        }
        sqlite3_exec(importDb->Handle(), "DELETE FROM table_words", nullptr, nullptr, nullptr);
        const auto start = Clock::now();
        AddTestWordsAtOnce(importDb, pairs);
        direct.push_back(importLines / Seconds(start));
        CloseDatabase(importDb);
    }
    const double importRate = Median(imported), directRate = Median(direct);
    const auto [slowest, fastest] = std::minmax_element(imported.begin(), imported.end());
    std::printf("CSV import of %d lines: median %.0f lines/s (runs from %.0f to %.0f); one SQLite transaction: %.0f "
                "lines/s; ratio %.3f\n",
        importLines, importRate, *slowest, *fastest, directRate, importRate / directRate);
    return 0;
}
