// Writes the seeds of fuzz_apkg into the folder given: small packages of each variant, whole and
// damaged, and collections for the target to pack (see fuzz_apkg.cpp for the first byte). Built on
// demand only: cmake --build <folder> --target fuzz_apkg_seeds && <folder>/fuzz/fuzz_apkg_seeds fuzz/apkg/seeds

#include "support/PackageBuilder.h"

#include <QDir>
#include <QFile>

#include <cstdio>

namespace {

// Small pages keep a collection of a few notes within a kilobyte or two.
QByteArray SmallCollection(const QByteArrayList& notes)
{
    QByteArray script = "PRAGMA page_size=512; CREATE TABLE notes (id integer primary key, flds text);";
    // Ids count down from 100, so four notes get 100, 99, 98 and 97, and a reader that goes by id
    // meets them in the reverse of the list's order. The fields go in as a hex blob literal, which
    // needs no quoting whatever bytes they hold; SQLite keeps a blob as a blob even in a text
    // column.
    for (qsizetype i = 0; i < notes.size(); ++i)
        script += "INSERT INTO notes VALUES (" + QByteArray::number(100 - i) + ", x'" + notes[i].toHex() + "');";
    return MakeDatabase(script.constData());
}

} // namespace

// Builds every package and collection in memory, then writes each behind its leading byte. Exits
// with 2 on a wrong argument count, 1 when a file could not be written, 0 otherwise.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_apkg_seeds <folder>\n");
        return 2;
    }
    // The folder must exist already: nothing here creates it, and opening a file in a missing one
    // fails.
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    // Four shapes of note: markup with entities and non-Latin text, a single field, one field too
    // many for a pair, and an empty first field.
    const QByteArrayList notes = { NoteFields({ "<b>cat</b>", "chat&nbsp;&amp; кот" }), NoteFields({ "alone" }),
        NoteFields({ "dog", "chien", "third" }), NoteFields({ "", "empty word" }) };
    const QByteArray collection = SmallCollection(notes);
    // Texts about the editor's limit: beyond it, a pair across it, tags and blanks that take no room.
    const QByteArray longTexts = SmallCollection({ NoteFields({ QByteArray(600, 'w'), "m" }),
        NoteFields({ QByteArray(510, 'p') + "\xF0\x9F\x98\x80", QByteArray(511, 'q') + "   " }),
        NoteFields({ QByteArray(100, 'x').replace("x", "<b>t</b>"), QByteArray(300, 'b') + "<br><br>" + "&amp;" }) });
    const QByteArray standIn = SmallCollection({ StandInNote() });
    // The decks that name a new list: the older collections' JSON list, and a newer one's table.
    const QByteArray olderDecksSchema
        = QByteArray("PRAGMA page_size=512;") + kCollectionSchema + "ALTER TABLE col ADD COLUMN decks text;";
    // The cards are moved to deck 5, so the nested name is the one in use and not Default.
    const QByteArray olderDecks = MakeDatabase(olderDecksSchema.constData(), notes,
        R"(UPDATE col SET decks = '{"1":{"name":"Default"},"5":{"name":"Deck::Sub"}}'; UPDATE cards SET did = 5;)");
    // unicase is not among SQLite's built-in collations, so a connection must register it before
    // it can create this table or compare its names.
    const QByteArray newerDecksSchema = QByteArray("PRAGMA page_size=512;") + kCollectionSchema
        + "CREATE TABLE decks (id integer primary key not null, name text not null collate unicase);";
    // The same nested deck as in the older collection, but its levels are parted by character 31
    // instead of two colons.
    const QByteArray newerDecks = MakeDatabase(newerDecksSchema.constData(), notes,
        "INSERT INTO decks VALUES (1, 'Default'), (5, 'Deck' || char(31) || 'Sub'); UPDATE cards SET did = 5;");
    const QByteArray zstd = ZstdCompress(collection);
    QByteArray cutEntry = MakeZip({ { "collection.anki2", collection } });
    // Edits the finished archive in place, so it must run before the seeds table below copies the
    // bytes.
    ClaimZipSizes(cutEntry, "collection.anki2", 60, -1);
    // 40 << 20 is 41,943,040 zero bytes, which deflate to very little; the next call then has the
    // entry claim 5000.
    QByteArray lyingBomb = MakeZip({ { "collection.anki2", QByteArray(40 << 20, '\0') } });
    ClaimZipSizes(lyingBomb, "collection.anki2", -1, 5000);
    QByteArray badName = MakeZip({ { "collection.anki2", collection }, { "media", "{}" } });
    // The literal is split because a hex escape takes in every hex digit after it: unsplit, the d
    // of "dia" would join \xFE. The new name has 5 bytes, as "media" has, so no length or offset
    // in the archive shifts.
    RenameZipEntry(badName, "media",
        "\xFF\xFE"
        "dia");
    // The archive-cut seed loses its last 30 bytes, which reaches the ZIP's closing directory
    // record, at least 22 bytes long.
    const std::pair<const char*, QByteArray> seeds[] = {
        { "anki2", MakeZip({ { "collection.anki2", collection }, { "media", "{}" } }) },
        { "anki21", MakeZip({ { "collection.anki2", standIn }, { "collection.anki21", collection, false } }) },
        { "anki21b", MakeZip({ { "collection.anki2", standIn }, { "collection.anki21b", zstd, false } }) },
        { "anki21b-cut",
            MakeZip(
                { { "collection.anki2", standIn }, { "collection.anki21b", zstd.first(zstd.size() / 2), false } }) },
        { "unsafe-path", MakeZip({ { "collection.anki2", collection }, { "../x", "x" } }) },
        { "no-collection", MakeZip({ { "media", "{}" } }) },
        { "entry-cut", cutEntry },
        { "archive-cut", MakeZip({ { "collection.anki2", collection } }).chopped(30) },
        { "encrypted", MakeZip({ { "collection.anki2", collection, true, true } }) },
        { "bomb", MakeZip({ { "collection.anki2", QByteArray(5 << 20, '\0') } }) },
        { "bomb-claiming-little", lyingBomb },
        { "zstd-window-2gib",
            MakeZip(
                { { "collection.anki2", standIn }, { "collection.anki21b", ZstdRawFrame(collection, 31), false } }) },
        { "name-not-utf8", badName },
        // Collections that would have SQLite compute every note it reads, or read one long default.
        { "computed-notes", MakeZip({ { "collection.anki2", MakeComputingCollection(16, 300000000, true) } }) },
        { "computed-notes-20000",
            MakeZip({ { "collection.anki2", MakeComputingCollection(20000, 100000000, false) } }) },
        { "default-text",
            MakeZip({ { "collection.anki2",
                MakeDefaultTextCollection(3000, NoteFields({ "word", QByteArray(64 * 1024, 'm') })) } }) },
    };
    // The text of not-sqlite has 15 bytes, one short of SQLite's 16-byte signature, which ends in
    // a zero byte.
    const std::pair<const char*, QByteArray> collections[] = {
        { "collection", collection },
        { "not-sqlite", "SQLite format 3" },
        { "no-notes", MakeDatabase("PRAGMA page_size=512; CREATE TABLE cards (id, nid);") },
        { "long-texts", longTexts },
        { "computed-notes", MakeComputingCollection(16, 300000000, true) },
        { "virtual-notes", MakeDatabase("PRAGMA page_size=512; CREATE VIRTUAL TABLE notes USING fts5(id, flds);") },
        { "older-decks", olderDecks },
        { "newer-decks", newerDecks },
    };
    bool ok = true;
    // Once one write fails, ok stays false and the later files are not even opened; those already
    // written remain. An existing seed of the same name is replaced.
    const auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile file(folder.filePath(name));
        ok = ok && !bytes.isEmpty() && file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    };
    for (const auto& [name, bytes] : seeds)
        write(QString::fromLatin1(name) + QStringLiteral(".apkg"), QByteArray(1, '\0') + bytes);
    // Each collection is written twice with the same bytes, and only the leading byte tells the
    // target how to pack it. The prefixes keep names apart: computed-notes is in both tables.
    for (const auto& [name, bytes] : collections) {
        write(QStringLiteral("packed-") + QString::fromLatin1(name), QByteArray(1, '\1') + bytes);
        write(QStringLiteral("zstd-") + QString::fromLatin1(name), QByteArray(1, '\2') + bytes);
    }
    return ok ? 0 : 1;
}
