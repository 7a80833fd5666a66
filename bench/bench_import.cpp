// Importing 100,000 words through the word editor from a CSV file (one transaction per line), a KVTML
// file, a flashcard text export and flashcard packages (the collection zstd-compressed, and deflated in
// the older variant; these three in the program's batches of words): words per second from the click
// on Import until the editor is idle again (goal: 100,000 KVTML entries in under a second on a disk),
// each kind's rate beside the CSV import's, and the time each file's reader takes alone; beside them
// the same rows inserted by SQLite in one transaction.
// Usage: bench_import [words] [runs]. Prints medians. The word files lie in the temporary folder
// (TMPDIR): on a disk by default, or on a RAM disk to leave the disk's own pace out.
//
// Memory is allocated as in the program, from as many arenas as glibc likes: an import of a KVTML
// file or text export reads on one thread and inserts on another.

#include "BenchSupport.h"
#include "DialogTemplate.h"
#include "editor/CWorkWord.h"
#include "editor/ApkgImport.h"
#include "editor/CsvImport.h"
#include "editor/KvtmlImport.h"
#include "editor/TextExportImport.h"
#include "platform/MessageBox.h"
#include "settings/Language.h"
#include "store/Database.h"
#include "support/PackageBuilder.h"
#include "support/WordBaseFixture.h"

#include <QApplication>
#include <QPushButton>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <utility>
#include <vector>

#include <unistd.h>

namespace {

QByteArray XmlEscaped(const QByteArray& text)
{
    return QByteArray(text).replace('&', "&amp;").replace('<', "&lt;");
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int importLines = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100000;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 7;

    CTextTable texts;
    for (int i = 0; i < CTextTable::kSize; ++i)
        texts.m_strTexts[static_cast<size_t>(i)] = BuiltInText(i);
    WordMaker maker;

    // The same words as CSV, KVTML and text export, each run into a database of its own. The kinds
    // take turns within a run, each run starting with the next, so that a slow minute of the machine
    // weighs on each of them alike; the disk is synced between two imports.
    platform::SetMessageBoxInterceptor(
        [](platform::MessageKind, const QString&) { return true; }); // the summary after every kind but CSV
    QTemporaryDir importDir;
    std::vector<std::pair<QByteArray, QByteArray>> pairs;
    QByteArray csv;
    QByteArray kvtml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<kvtml version=\"2.0\">\n<entries>\n";
    QByteArray textExport = "#separator:tab\n#html:true\n#guid column:1\n#tags column:4\n";
    QByteArrayList notes;
    for (int i = 0; i < importLines; ++i) {
        pairs.emplace_back(maker.Word(), maker.Meaning());
        const auto& [word, meaning] = pairs.back();
        notes << NoteFields({ word, meaning });
        csv += word + ',' + meaning + "\r\n";
        kvtml += "<entry id=\"" + QByteArray::number(i) + "\"><translation id=\"0\"><text>" + XmlEscaped(word)
            + "</text></translation><translation id=\"1\"><text>" + XmlEscaped(meaning)
            + "</text></translation></entry>\n";
        textExport += "g" + QByteArray::number(i) + '\t' + word + '\t' + meaning + "\tbench\n";
    }
    kvtml += "</entries>\n</kvtml>\n";
    const QByteArray package = MakePackage(PackageKind::Compressed, notes);
    const QByteArray olderPackage = MakePackage(PackageKind::Legacy, notes);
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
        { "package", importDir.filePath(QStringLiteral("deck.apkg")), package,
            [&package] { return ParseApkg(package).pairs.size(); }, {}, {} },
        { "package, older variant", importDir.filePath(QStringLiteral("old.apkg")), olderPackage,
            [&olderPackage] { return ParseApkg(olderPackage).pairs.size(); }, {}, {} },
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
            // Every import starts with the disk done with the one before.
            runDir.remove();
            sync();
        }
    }
    for (int run = 0; run < runs; ++run) {
        for (Kind& kind : kinds) {
            const auto start = Clock::now();
            if (kind.read() != pairs.size())
                return 1;
            kind.readSeconds.push_back(Seconds(start));
        }
    }
    const double csvRate = Median(kinds[0].rates), directRate = Median(direct);
    for (const Kind& kind : kinds) {
        const auto [slowest, fastest] = std::minmax_element(kind.rates.begin(), kind.rates.end());
        // The machine's pace drifts over minutes; a run's kinds ran within seconds of each other.
        std::vector<double> runRatios;
        for (size_t run = 0; run < kind.rates.size(); ++run)
            runRatios.push_back(kind.rates[run] / kinds[0].rates[run]);
        const auto [lowest, highest] = std::minmax_element(runRatios.begin(), runRatios.end());
        const double read = Median(kind.readSeconds);
        std::printf("%s import of %d words (%.1f MB): median %.0f words/s (runs from %.0f to %.0f), ratio to CSV %.3f, "
                    "within a run %.3f (from %.3f to %.3f); reading alone %.3f s (%.2f us a word)\n",
            kind.name, importLines, double(kind.bytes.size()) / 1e6, Median(kind.rates), *slowest, *fastest,
            Median(kind.rates) / csvRate, Median(runRatios), *lowest, *highest, read, read * 1e6 / importLines);
    }
    std::printf(
        "one SQLite transaction: %.0f lines/s; CSV import's ratio to it %.3f\n", directRate, csvRate / directRate);
    return 0;
}
