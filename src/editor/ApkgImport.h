#pragma once

#include "ImportText.h"
#include "ParsedWords.h"

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <atomic>
#include <functional>
#include <limits>

class QIODevice;

// How far a package's collection may unpack, and where it is unpacked.
struct ApkgLimits {
    qint64 maxUnpacked = qint64(1) << 30; // 1 GiB, whatever the packed size
    qint64 maxRatio = 200; // times the entry's packed size...
    qint64 ratioFrom = qint64(16) << 20; // ...once past 16 MiB
    QString tempParent; // the folder the private temporary folder goes in; empty: QDir::tempPath()

    // The most bytes an entry of packed bytes may unpack to, at each stage of its unpacking.
    qint64 UnpackLimit(qint64 packed) const
    {
        const qint64 byRatio = packed > std::numeric_limits<qint64>::max() / std::max<qint64>(maxRatio, 1)
            ? std::numeric_limits<qint64>::max()
            : packed * maxRatio;
        return std::min(maxUnpacked, std::max(ratioFrom, byRatio));
    }
};

// Reads the word pairs of a flashcard package (.apkg): a zip archive holding its collection, an SQLite
// database, as collection.anki21b (zstd-compressed), collection.anki21 or collection.anki2. The newest
// the archive holds is read, and only that one: an archive with the compressed collection also holds
// an old-style one whose single note asks to update the program. Of each note of the notes table, in
// the order of its id, the first field of flds (fields divided by 0x1F) is the word and the second the
// meaning, HTML turned into text as a text export with "#html:true" is, each cut to the editor's limit
// as it is read (PackageFieldText); a note without both is skipped and counted, and a pair with a text
// cut says so. Media and scheduling are ignored.
//
// The chosen entry alone is unpacked, under a name of its own, into a private temporary folder that is
// removed again whatever the outcome (and one that an import killed left behind goes at the next), and
// read there through a read-only connection of its own. The package is refused as a whole when an
// entry's name is absolute or holds "..", when the entry would unpack past limits.UnpackLimit (checked
// against the sizes the archive claims and while unpacking) or past the size it claims, when its notes
// table is no table of stored columns (a view, a virtual table, generated columns), when its notes give
// more text than the collection holds, or when the entry or its database is damaged. ReadApkg reads
// the device (open for reading, random access) and hands each pair to the sink as it is read. The notes
// are read through once before the first pair is handed on, so that damage anywhere in the collection
// refuses it before any of its words goes in: from there on only a stop, the sink or the file failing
// underneath ends the reading early, and the pairs handed on are the collection's first, in order. A
// raised stop (nullptr: never) ends the reading with ReadingStopped, looked at for every note read or
// skipped. Once the notes are read through, the head goes to head: its title is the name of the deck
// most of the cards are in (from the decks table, or the older collections' JSON list of decks), read
// only from plain tables, and empty where the collection does not say.
ReadOutcome ReadApkg(QIODevice& package, const WordPairSink& sink, const std::atomic<bool>* stop = nullptr,
    const ApkgLimits& limits = ApkgLimits(), const WordFileHeadSink& head = {});
ParsedWords ParseApkg(const QByteArray& bytes, const ApkgLimits& limits = ApkgLimits());

// A word or meaning of a note's field (UTF-8 HTML), as a text export's field with "#html:true" is read:
// the HTML's text handed to a CImportText that collapses blanks, so cut to kMaxWordText without
// splitting a surrogate pair, and the walk over the field ends once the text is cut.
CImportText PackageFieldText(QByteArrayView html);
