#pragma once

#include "editor/ParsedWords.h"
#include "editor/WordFileImport.h"

#include <QBuffer>
#include <QByteArray>
#include <QStringList>

#include <gtest/gtest.h>

#include <ostream>

// Imports the bytes as the editor imports a file of them (ImportWordFile).
inline WordFileImport ImportBytes(CDatabase* db, const QByteArray& bytes,
    const QString& separator = QStringLiteral(","), const std::atomic<bool>* stop = nullptr,
    const ImportTarget& target = {})
{
    QBuffer file;
    file.setData(bytes);
    file.open(QIODevice::ReadOnly);
    return ImportWordFile(db, file, separator, stop, target);
}

// The pairs as "word|meaning", for readable comparisons.
inline QStringList PairRows(const std::vector<WordPair>& pairs)
{
    QStringList rows;
    for (const WordPair& pair : pairs)
        rows << pair.word + u'|' + pair.meaning;
    return rows;
}

// A readable name for a test case.
inline const char* ProblemName(ImportProblem problem)
{
    switch (problem) {
    case ImportProblem::None:
        return "none";
    case ImportProblem::XmlNotWellFormed:
        return "XML not well-formed";
    case ImportProblem::NotKvtml2:
        return "not KVTML 2";
    case ImportProblem::NotUtf8Text:
        return "not UTF-8 text";
    case ImportProblem::UnknownSeparator:
        return "unknown separator";
    case ImportProblem::UnclosedQuote:
        return "unclosed quote";
    case ImportProblem::PackageNotZip:
        return "not a zip archive";
    case ImportProblem::PackageNoCollection:
        return "no collection";
    case ImportProblem::PackageDamaged:
        return "damaged collection";
    case ImportProblem::PackageTooLarge:
        return "unpacks too large";
    case ImportProblem::PackageNotCollection:
        return "not a collection";
    case ImportProblem::PackageUnsafePath:
        return "unsafe path";
    case ImportProblem::PackageNoTempFile:
        return "no temporary file";
    case ImportProblem::PackageUnsupported:
        return "unsupported packing";
    case ImportProblem::PackageReaderMissing:
        return "no package reader";
    case ImportProblem::PackageNameNotUtf8:
        return "name not UTF-8";
    case ImportProblem::ReadingStopped:
        return "stopped";
    }
    return "?";
}

// A file a reader takes: the pairs it gives, as PairRows writes them, and how many entries it skips.
struct ReadCase {
    const char* name;
    QByteArray file;
    QStringList pairs;
    int skipped;
};

inline void PrintTo(const ReadCase& c, std::ostream* os)
{
    *os << c.name;
}

inline void ExpectRead(const ParsedWords& parsed, const ReadCase& c)
{
    EXPECT_EQ(parsed.problem, ImportProblem::None);
    EXPECT_EQ(PairRows(parsed.pairs), c.pairs);
    EXPECT_EQ(parsed.skipped, c.skipped);
}

// A file a reader refuses as a whole: the problem, the line it names (0: not checked) and the
// detail it names (none: not checked).
struct RefusedCase {
    const char* name;
    QByteArray file;
    ImportProblem problem;
    qint64 line;
    const char* detail = nullptr;
};

inline void PrintTo(const RefusedCase& c, std::ostream* os)
{
    *os << c.name << " (" << ProblemName(c.problem) << ')';
}

// Good entries before the fault are not given either: a refused file parses to no pairs.
inline void ExpectRefused(const ParsedWords& parsed, const RefusedCase& c)
{
    EXPECT_EQ(parsed.problem, c.problem);
    if (c.line > 0) {
        EXPECT_EQ(parsed.line, c.line);
    }
    if (c.detail) {
        EXPECT_EQ(parsed.detail, QString::fromUtf8(c.detail));
    }
    EXPECT_TRUE(parsed.pairs.empty());
    EXPECT_EQ(parsed.skipped, 0);
}
