// Peak memory of an import through the word editor of a file whose first word is one long field
// (50 MB by default), with a thousand ordinary words after it: a KVTML file, a text export with a
// plain field, and one with a quoted HTML field. Each kind is imported in a process of its own (this
// program started again), so each peak is its own.
// Usage: bench_bigfield [MB]. Prints, per kind, the peak resident size before the import and during
// it, the difference, and the import's time.

#include "BenchSupport.h"
#include "DialogTemplate.h"
#include "platform/MessageBox.h"
#include "settings/Language.h"
#include "store/Database.h"
#include "support/WordBaseFixture.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <sys/resource.h>

namespace {

constexpr int kWords = 1000;

double PeakMb()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

// Writes the file a megabyte at a time, so that the program never holds the long field itself.
bool WriteBigFile(const QString& path, const char* kind, qint64 megabytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const bool kvtml = std::strcmp(kind, "kvtml") == 0;
    const bool html = std::strcmp(kind, "html") == 0;
    const QByteArray chunk(1 << 20, 'w');
    QByteArray head, tail;
    if (kvtml) {
        head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<kvtml version=\"2.0\"><entries>\n"
               "<entry><translation id=\"0\"><text>";
        tail = "</text></translation><translation id=\"1\"><text>long</text></translation></entry>\n";
        for (int i = 0; i < kWords; ++i)
            tail += "<entry><translation id=\"0\"><text>w" + QByteArray::number(i)
                + "</text></translation><translation id=\"1\"><text>m</text></translation></entry>\n";
        tail += "</entries></kvtml>\n";
    } else {
        head = html ? "#separator:tab\n#html:true\n\"<div class=\"\"long\"\">" : "#separator:tab\n";
        tail = html ? "</div>\"\tlong\n" : "\tlong\n";
        for (int i = 0; i < kWords; ++i)
            tail += "w" + QByteArray::number(i) + "\tm\n";
    }
    bool ok = file.write(head) == head.size();
    for (qint64 i = 0; ok && i < megabytes; ++i)
        ok = file.write(chunk) == chunk.size();
    return ok && file.write(tail) == tail.size();
}

int ImportOne(const char* kind, qint64 megabytes)
{
    CTextTable texts;
    for (int i = 0; i < CTextTable::kSize; ++i)
        texts.m_strTexts[static_cast<size_t>(i)] = BuiltInText(i);
    QString summary;
    platform::SetMessageBoxInterceptor([&summary](platform::MessageKind, const QString& text) {
        summary = text;
        return true;
    });
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.txt"));
    if (!WriteBigFile(path, kind, megabytes))
        return 1;
    CDatabase* db = OpenBase(dir.path());
    const double before = PeakMb();
    double seconds = 0;
    {
        CWorkWord editor(nullptr, db, texts);
        editor.Create();
        CWorkWord::SetNextOpenFileName(path);
        const auto start = Clock::now();
        editor.Item<QPushButton>(IDC_IMPORT)->click();
        WaitWhileBusy(editor);
        QCoreApplication::processEvents(); // the summary
        seconds = Seconds(start);
    }
    const double peak = PeakMb();
    ResultTable rows;
    QuerySql(db, QStringLiteral("SELECT max(length(Word)), count(*) FROM table_words"), 2, rows);
    std::printf("%-12s file %5.1f MB: peak %6.1f MB before the import, %6.1f MB during it (+%6.1f MB), %.2f s; "
                "longest word %s characters, %s words; \"%s\"\n",
        kind, double(QFileInfo(path).size()) / 1e6, before, peak, peak - before, seconds,
        qPrintable(rows.value(0).value(0)), qPrintable(rows.value(0).value(1)),
        qPrintable(summary.replace(u'\n', u' ')));
    CloseDatabase(db);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // bench_bigfield [MB] runs each kind; bench_bigfield MB kind imports one.
    const qint64 megabytes = argc > 1 ? std::max(1, std::atoi(argv[1])) : 50;
    if (argc > 2)
        return ImportOne(argv[2], megabytes);
    int status = 0;
    for (const char* kind : { "kvtml", "text", "html" }) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(QCoreApplication::applicationFilePath(), { QString::number(megabytes), QString::fromLatin1(kind) });
        if (!child.waitForFinished(-1) || child.exitCode() != 0)
            status = 1;
    }
    return status;
}
