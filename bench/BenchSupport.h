#pragma once

// What the editor's benchmarks share: word files of their own and words to fill them.

#include "BenchClock.h"
#include "editor/CWorkWord.h"
#include "store/WordBase.h"

#include <QCoreApplication>
#include <QFile>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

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

inline void WaitWhileBusy(const CWorkWord& editor)
{
    while (editor.IsBusy())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

inline bool WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The program's word file in a folder of the benchmark's own.
inline CDatabase* OpenBase(const QString& folder)
{
    qputenv("LEXIBELL_HOME", folder.toUtf8());
    CDatabase* db = nullptr;
    if (!OpenWordBase(db, QString::fromLatin1(kWordBaseFileName), [] {})) {
        std::fprintf(stderr, "cannot open the database in %s\n", qPrintable(folder));
        std::exit(1);
    }
    return db;
}
