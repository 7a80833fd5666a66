// The word editor at the size of a whole dictionary: a database of 1,000,000 words.
//  - search with an empty pattern and with a two-letter pattern, from the click on Search until
//    the list's model holds every row found;
//  - heap memory per listed row, beside the bytes of its texts (glibc's counters, one arena);
//  - the export of every listed word through the list's menu, from the click until the file is
//    written, and the writing alone;
//  - the delete of every listed word after select-all;
//  - import of 100,000 words through the editor (one transaction per word) from a CSV file, a KVTML
//    file and a flashcard text export, in words per second, with the time each file's reader takes
//    alone; beside them the same rows inserted by SQLite in one transaction.
// Usage: bench_editor [words] [import lines] [runs]. Prints medians.

#include "DialogTemplate.h"
#include "editor/CWorkWord.h"
#include "editor/CsvImport.h"
#include "editor/KvtmlImport.h"
#include "editor/TextExportImport.h"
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
#include <functional>
#include <future>
#include <random>
#include <vector>

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>
#include <sqlite3.h>

namespace {

using Clock = std::chrono::steady_clock;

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
    editor.SetDlgItemText(IDC_SEARCH_TEXT, text);
    const double cpu = CpuSeconds();
    const auto start = Clock::now();
    editor.Item<QPushButton>(IDC_SEARCH)->click();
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

bool WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray XmlEscaped(const QByteArray& text)
{
    return QByteArray(text).replace('&', "&amp;").replace('<', "&lt;");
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
            QAction* exportList = nullptr;
            for (QAction* action : menu->actions())
                if (action->text() == texts[UiText::ExportListCommand])
                    exportList = action;
            const auto start = Clock::now();
            exportList->trigger();
            WaitWhileBusy(editor);
            clicks.push_back(Seconds(start));
            delete menu;
        }
        CWordRowTable table;
        std::promise<void> loaded;
        table.Load([db](const CWordRowTable::RowSink& sink) { SearchWordRows(db, kSearchByWord, QString(), sink); },
            [&loaded] { loaded.set_value(); });
        loaded.get_future().wait();
        table.JoinLoader();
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
        // Every word listed, ticked and deleted: one statement naming a million ids.
        CWorkWord editor(nullptr, db, texts);
        editor.Create();
        Search(editor, QString());
        editor.Item<QPushButton>(IDC_SELECT_ALL)->click();
        const auto start = Clock::now();
        editor.Item<QPushButton>(IDC_DELETE)->click();
        WaitWhileBusy(editor);
        ResultTable count;
        QuerySql(db, QStringLiteral("SELECT count(*) FROM table_words"), 1, count);
        std::printf("delete of %d listed rows: %.2f s, %s words left\n", words, Seconds(start),
            qPrintable(count.value(0).value(0)));
    }
    CloseDatabase(db);

    // Import: the same words as CSV, KVTML and text export, each run into a database of its own. The kinds
    // take turns within a run, each run starting with the next, so that a slow minute of the machine
    // weighs on each of them alike; the disk is synced between two imports.
    platform::SetMessageBoxInterceptor(
        [](platform::MessageKind, const QString&) { return true; }); // the summary after KVTML and text export
    QTemporaryDir importDir;
    std::vector<std::pair<QByteArray, QByteArray>> pairs;
    QByteArray csv;
    QByteArray kvtml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<kvtml version=\"2.0\">\n<entries>\n";
    QByteArray textExport = "#separator:tab\n#html:true\n#guid column:1\n#tags column:4\n";
    for (int i = 0; i < importLines; ++i) {
        pairs.emplace_back(maker.Word(), maker.Meaning());
        const auto& [word, meaning] = pairs.back();
        csv += word + ',' + meaning + "\r\n";
        kvtml += "<entry id=\"" + QByteArray::number(i) + "\"><translation id=\"0\"><text>" + XmlEscaped(word)
            + "</text></translation><translation id=\"1\"><text>" + XmlEscaped(meaning)
            + "</text></translation></entry>\n";
        textExport += "g" + QByteArray::number(i) + '\t' + word + '\t' + meaning + "\tbench\n";
    }
    kvtml += "</entries>\n</kvtml>\n";
    struct Kind {
        const char* name;
        QString path;
        QByteArray bytes;
        std::function<size_t()> read; // the file's reader alone, no insert; gives the pairs read
        std::vector<double> rates;
        std::vector<double> readSeconds;
    };
    Kind kinds[] = {
        { "CSV", importDir.filePath(QStringLiteral("words.csv")), csv,
            [&csv] { return ParseCsv(DecodeImportText(csv), u",").size(); }, {}, {} },
        { "KVTML", importDir.filePath(QStringLiteral("words.kvtml")), kvtml,
            [&kvtml] { return ParseKvtml(kvtml).pairs.size(); }, {}, {} },
        { "text export", importDir.filePath(QStringLiteral("cards.txt")), textExport,
            [&textExport] { return ParseTextExport(textExport).pairs.size(); }, {}, {} },
    };
    for (const Kind& kind : kinds) {
        if (!WriteBytes(kind.path, kind.bytes))
            return 1;
    }
    std::vector<double> direct;
    for (int run = 0; run < runs; ++run) {
        for (size_t turn = 0; turn < std::size(kinds); ++turn) {
            Kind& kind = kinds[(turn + static_cast<size_t>(run)) % std::size(kinds)];
            QTemporaryDir runDir;
            CDatabase* importDb = OpenBase(runDir.path());
            {
                CWorkWord editor(nullptr, importDb, texts);
                editor.Create();
                editor.SetDlgItemText(IDC_SEPARATOR, QStringLiteral(","));
                CWorkWord::SetNextOpenFileName(kind.path);
                const auto start = Clock::now();
                editor.Item<QPushButton>(IDC_IMPORT)->click();
                WaitWhileBusy(editor);
                kind.rates.push_back(importLines / Seconds(start));
            }
            ResultTable count;
            QuerySql(importDb, QStringLiteral("SELECT count(*) FROM table_words"), 1, count);
            if (count.value(0).value(0) != QString::number(importLines)) {
                std::fprintf(stderr, "%s import stored %s rows\n", kind.name, qPrintable(count.value(0).value(0)));
                return 1;
            }
            if (&kind == &kinds[0]) {
                sqlite3_exec(importDb->Handle(), "DELETE FROM table_words", nullptr, nullptr, nullptr);
                const auto start = Clock::now();
                AddTestWordsAtOnce(importDb, pairs);
                direct.push_back(importLines / Seconds(start));
            }
            CloseDatabase(importDb);

            const auto start = Clock::now();
            if (kind.read() != pairs.size())
                return 1;
            kind.readSeconds.push_back(Seconds(start));
            // Every import starts with the disk done with the one before.
            runDir.remove();
            sync();
        }
    }
    const double csvRate = Median(kinds[0].rates), directRate = Median(direct);
    for (const Kind& kind : kinds) {
        const auto [slowest, fastest] = std::minmax_element(kind.rates.begin(), kind.rates.end());
        const double read = Median(kind.readSeconds);
        std::printf("%s import of %d words (%.1f MB): median %.0f words/s (runs from %.0f to %.0f), ratio to CSV %.3f; "
                    "reading alone %.3f s (%.2f us a word)\n",
            kind.name, importLines, double(kind.bytes.size()) / 1e6, Median(kind.rates), *slowest, *fastest,
            Median(kind.rates) / csvRate, read, read * 1e6 / importLines);
    }
    std::printf(
        "one SQLite transaction: %.0f lines/s; CSV import's ratio to it %.3f\n", directRate, csvRate / directRate);
    return 0;
}
