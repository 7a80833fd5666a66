#pragma once

#include "ImportList.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <functional>
#include <optional>
#include <vector>

class CDatabase;

inline constexpr qsizetype kMaxSeparator = 9;

// The text of an import file: UTF-8 or UTF-16 (either byte order) when the file begins with that
// byte-order mark, else the 8-bit code page up to the first zero byte.
QString DecodeImportText(const QByteArray& bytes);

// The separator typed in the editor: its first 9 characters, "," when it is empty.
QString ImportSeparator(const QString& typed);

// A learner's grade that a word file carries with a pair: its level (1 and up) and when it was
// given (Unix seconds, UTC), where the file says.
struct LearnerGrade {
    int level = 0;
    std::optional<qint64> date;
    bool operator==(const LearnerGrade&) const = default;
};

struct WordPair {
    QString word;
    QString meaning;
    bool shortened = false; // the reader cut the word or the meaning to the editor's limit
    std::optional<LearnerGrade> grade {}; // only a KVTML file carries one
    bool operator==(const WordPair&) const = default;
};

// Calls pair(word, meaning) for each importable line of the text, in order. A line ends at LF, a
// CR right before the LF is dropped, and a last line without LF counts as well. The first separator
// divides; later ones belong to the meaning. Nothing is trimmed or unquoted. Lines without the
// separator, with an empty word or with an empty meaning are passed over. A raised stop (nullptr:
// never) ends the walk before the next line.
void ForEachCsvPair(QStringView text, QStringView separator,
    const std::function<void(QStringView word, QStringView meaning)>& pair, const std::atomic<bool>* stop = nullptr);
std::vector<WordPair> ParseCsv(QStringView text, QStringView separator);

struct ImportCount {
    int pairs = 0; // importable lines found
    int inserted = 0; // of them committed
    // Of them not stored because another program held the word file past the busy limit: the line
    // that waited so long and every line after it. The first of them, named for the user.
    int busyLeft = 0;
    QString firstBusyLeft;
    // The list the lines went into (0: a new list that no line came for), its name, and whether the
    // import made it.
    qint64 listId = 0;
    QString listName;
    bool listMade = false;
};

// Inserts every pair of the file's bytes into the target's list, one transaction per line; a line
// that cannot be inserted is passed over. Runs on the import job. A line that finds the file busy
// waits for it (RunChange); once one has waited past the busy limit, the lines after it are counted
// and not tried. A raised stop ends the import between two lines, so every line inserted so far stays
// and no line is half inserted. A new list is made in the transaction of the first line stored, named
// after the file.
ImportCount ImportCsv(CDatabase* db, const QByteArray& fileBytes, const QString& separator,
    const std::atomic<bool>* stop = nullptr, const ImportTarget& target = {});
