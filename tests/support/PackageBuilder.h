#pragma once

// Builds flashcard packages (.apkg) for the tests, the fuzz seeds and the benchmark: the collection with
// SQLite, the archive with libzip, the compressed collection with libzstd. Nothing here is read from
// elsewhere; the packages follow the format the package reader reads.

#include <QByteArray>
#include <QByteArrayList>

#include <sqlite3.h>
#include <zip.h>
#include <zstd.h>

#include <algorithm>
#include <cstring>
#include <tuple>
#include <utility>
#include <vector>

// One entry of an archive as MakeZip writes it.
struct ZipEntry {
    QByteArray name;
    QByteArray data;
    bool deflate = true; // else stored
    bool encrypt = false; // with the traditional zip encryption, password "secret"
};

// A zip archive of the entries, in memory, written by libzip. Empty when libzip refuses.
inline QByteArray MakeZip(const std::vector<ZipEntry>& entries)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_error_fini(&error);
    if (!buffer)
        return QByteArray();
    zip_source_keep(buffer);
    zip_error_init(&error);
    zip_t* zip = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    zip_error_fini(&error);
    bool ok = zip != nullptr;
    for (const ZipEntry& entry : entries) {
        if (!ok)
            break;
        zip_source_t* data
            = zip_source_buffer(zip, entry.data.constData(), static_cast<zip_uint64_t>(entry.data.size()), 0);
        const zip_int64_t index = data ? zip_file_add(zip, entry.name.constData(), data, ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0) {
            zip_source_free(data);
            ok = false;
            break;
        }
        const auto at = static_cast<zip_uint64_t>(index);
        ok = zip_set_file_compression(zip, at, entry.deflate ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 0) == 0
            && (!entry.encrypt || zip_file_set_encryption(zip, at, ZIP_EM_TRAD_PKWARE, "secret") == 0);
    }
    if (zip && (!ok || zip_close(zip) != 0)) {
        zip_discard(zip);
        ok = false;
    }
    QByteArray bytes;
    zip_stat_t stat;
    if (ok && zip_source_open(buffer) == 0) {
        if (zip_source_stat(buffer, &stat) == 0) {
            bytes.resize(static_cast<qsizetype>(stat.size));
            if (zip_source_read(buffer, bytes.data(), stat.size) != static_cast<zip_int64_t>(stat.size))
                bytes.clear();
        }
        zip_source_close(buffer);
    }
    zip_source_free(buffer);
    return bytes;
}

// The bytes as one zstd frame; withSize false leaves the content size out of the frame's header.
inline QByteArray ZstdCompress(const QByteArray& bytes, bool withSize = true)
{
    ZSTD_CCtx* context = ZSTD_createCCtx();
    ZSTD_CCtx_setParameter(context, ZSTD_c_contentSizeFlag, withSize ? 1 : 0);
    QByteArray packed(static_cast<qsizetype>(ZSTD_compressBound(static_cast<size_t>(bytes.size()))), '\0');
    const size_t size = ZSTD_compress2(context, packed.data(), static_cast<size_t>(packed.size()), bytes.constData(),
        static_cast<size_t>(bytes.size()));
    ZSTD_freeCCtx(context);
    if (ZSTD_isError(size))
        return QByteArray();
    packed.resize(static_cast<qsizetype>(size));
    return packed;
}

// The fields of a note, divided by 0x1F as in flds.
inline QByteArray NoteFields(const QByteArrayList& fields)
{
    return fields.join('\x1F');
}

// A collection's tables: notes with their fields in flds, and cards and a configuration beside them
// that the reader passes over.
inline constexpr char kCollectionSchema[]
    = "CREATE TABLE col (id integer primary key, crt integer, mod integer, ver integer, conf text, models text);"
      "INSERT INTO col VALUES (1, 1700000000, 1700000000000, 11, '{}', '{}');"
      "CREATE TABLE notes (id integer primary key, guid text not null, mid integer not null, mod integer not null,"
      " usn integer not null, tags text not null, flds text not null, sfld text not null, csum integer not null,"
      " flags integer not null, data text not null);"
      "CREATE INDEX ix_notes_csum ON notes (csum);"
      "CREATE TABLE cards (id integer primary key, nid integer not null, did integer not null, ord integer not null,"
      " due integer not null, ivl integer not null);";

// The database file that schema builds and script fills, made in memory by SQLite. With a notes table of
// kCollectionSchema's form, the notes given are inserted with ids 1000, 2000, ... in reverse order, each
// with a card.
inline QByteArray MakeDatabase(const char* schema, const QByteArrayList& notes = {}, const char* script = "")
{
    sqlite3* db = nullptr;
    if (sqlite3_open(":memory:", &db) != SQLITE_OK) {
        sqlite3_close(db);
        return QByteArray();
    }
    // Newer collections declare their decks' names with a collation of the flashcard program's own.
    sqlite3_create_collation(
        db, "unicase", SQLITE_UTF8, nullptr, [](void*, int a, const void* x, int b, const void* y) {
            const int common = std::min(a, b);
            const int order = std::memcmp(x, y, static_cast<size_t>(common));
            return order != 0 ? order : a - b;
        });
    bool ok = sqlite3_exec(db, schema, nullptr, nullptr, nullptr) == SQLITE_OK
        && sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_stmt* note = nullptr;
    sqlite3_stmt* card = nullptr;
    if (ok && !notes.isEmpty()) {
        ok = sqlite3_prepare_v2(db,
                 "INSERT INTO notes (id, guid, mid, mod, usn, tags, flds, sfld, csum, flags, data) "
                 "VALUES (?1, 'g' || ?1, 1, 1700000000, -1, '', ?2, '', 0, 0, '')",
                 -1, &note, nullptr)
                == SQLITE_OK
            && sqlite3_prepare_v2(db, "INSERT INTO cards (id, nid, did, ord, due, ivl) VALUES (?1 + 1, ?1, 1, 0, 0, 0)",
                   -1, &card, nullptr)
                == SQLITE_OK;
    }
    for (qsizetype i = notes.size() - 1; ok && i >= 0; --i) {
        const QByteArray& fields = notes[i];
        const sqlite3_int64 id = (i + 1) * 1000;
        sqlite3_bind_int64(note, 1, id);
        sqlite3_bind_text(note, 2, fields.constData(), static_cast<int>(fields.size()), SQLITE_STATIC);
        sqlite3_bind_int64(card, 1, id);
        ok = sqlite3_step(note) == SQLITE_DONE && sqlite3_step(card) == SQLITE_DONE;
        sqlite3_reset(note);
        sqlite3_reset(card);
    }
    sqlite3_finalize(note);
    sqlite3_finalize(card);
    ok = ok && sqlite3_exec(db, script, nullptr, nullptr, nullptr) == SQLITE_OK
        && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    QByteArray bytes;
    sqlite3_int64 size = 0;
    if (unsigned char* image = ok ? sqlite3_serialize(db, "main", &size, 0) : nullptr) {
        bytes = QByteArray(reinterpret_cast<const char*>(image), static_cast<qsizetype>(size));
        sqlite3_free(image);
    }
    sqlite3_close(db);
    return bytes;
}

// A collection holding the notes (each one flds value).
inline QByteArray MakeCollection(const QByteArrayList& notes)
{
    return MakeDatabase(kCollectionSchema, notes);
}

// A collection whose notes table computes its texts: the table is made plain with the notes given (ids
// 1, 2, ...) and its declaration then rewritten, as a hostile file's author would, so that flds (and,
// with idToo, id) is a generated column making a text of textBytes bytes for every row read. Without
// 0x1F in it, every note is one without a meaning.
inline QByteArray MakeComputingCollection(int notes, qint64 textBytes, bool idToo)
{
    const QByteArray text = "printf(''%.*c'', " + QByteArray::number(textBytes) + ", ''x'')";
    const QByteArray declaration = idToo
        ? "CREATE TABLE notes (n integer primary key, id AS (" + text + " || n), flds AS (" + text + "))"
        : "CREATE TABLE notes (id integer primary key, flds AS (" + text + "))";
    const QByteArray script = "PRAGMA page_size=512; CREATE TABLE notes (id integer primary key, flds);"
                              "WITH RECURSIVE r(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM r WHERE i < "
        + QByteArray::number(notes)
        + ") INSERT INTO notes(id) SELECT i FROM r;"
          "PRAGMA writable_schema=ON; UPDATE sqlite_schema SET sql = '"
        + declaration + "' WHERE name = 'notes';";
    return MakeDatabase(script.constData());
}

// A collection of notes without a flds of their own: every note reads as the text the table declares
// as its default.
inline QByteArray MakeDefaultTextCollection(int notes, const QByteArray& defaultText)
{
    const QByteArray script = "CREATE TABLE notes (id integer primary key);"
                              "WITH RECURSIVE r(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM r WHERE i < "
        + QByteArray::number(notes)
        + ") INSERT INTO notes SELECT i FROM r;"
          "PRAGMA writable_schema=ON; UPDATE sqlite_schema SET sql = "
          "'CREATE TABLE notes (id integer primary key, flds text default x''"
        + defaultText.toHex() + "'')' WHERE name = 'notes';";
    return MakeDatabase(script.constData());
}

// One zstd frame holding the bytes (up to 128 KiB) as a single raw block, with a header that asks for a
// window of 2^windowLog bytes and claims no content size.
inline QByteArray ZstdRawFrame(const QByteArray& bytes, int windowLog)
{
    QByteArray frame("\x28\xB5\x2F\xFD", 4);
    frame += '\0'; // no content size, no checksum, no dictionary
    frame += static_cast<char>((windowLog - 10) << 3);
    const quint32 block = (static_cast<quint32>(bytes.size()) << 3) | 1; // the last block, raw
    for (int i = 0; i < 3; ++i)
        frame += static_cast<char>((block >> (8 * i)) & 0xFF);
    return frame + bytes;
}

// The package variants, by the collection entry they hold.
enum class PackageKind {
    Legacy, // collection.anki2 alone
    Newer, // collection.anki21, and a collection.anki2 holding only the note asking to update
    Compressed, // collection.anki21b (zstd), and the same stand-in collection.anki2
};

// The single note of the stand-in collection that a package of a newer variant carries.
inline QByteArray StandInNote()
{
    return NoteFields({ "Please update to the latest version", "This deck needs a newer program version." });
}

// A package of the variant holding the notes, with a media list beside the collection.
inline QByteArray MakePackage(PackageKind kind, const QByteArrayList& notes)
{
    const QByteArray collection = MakeCollection(notes);
    std::vector<ZipEntry> entries;
    switch (kind) {
    case PackageKind::Legacy:
        entries.push_back({ "collection.anki2", collection });
        break;
    case PackageKind::Newer:
        entries.push_back({ "collection.anki2", MakeCollection({ StandInNote() }) });
        entries.push_back({ "collection.anki21", collection });
        break;
    case PackageKind::Compressed:
        entries.push_back({ "collection.anki2", MakeCollection({ StandInNote() }) });
        entries.push_back({ "collection.anki21b", ZstdCompress(collection), false });
        break;
    }
    entries.push_back({ "media", "{}" });
    return MakeZip(entries);
}

// Overwrites the sizes that an archive's local header and its central directory claim for the entry
// named (-1: leave as is). libzip writes sizes into the headers, without data descriptors.
inline bool ClaimZipSizes(QByteArray& zip, const QByteArray& name, qint64 packed, qint64 unpacked)
{
    const auto put32 = [&zip](qsizetype at, qint64 value) {
        if (value < 0)
            return;
        const auto v = static_cast<quint32>(value);
        for (int i = 0; i < 4; ++i)
            zip[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    const auto get16 = [&zip](qsizetype at) {
        return static_cast<qsizetype>(static_cast<uchar>(zip[at]) | (static_cast<uchar>(zip[at + 1]) << 8));
    };
    int patched = 0;
    // (signature, offset of the sizes, of the name's length, of the name)
    for (const auto& [signature, sizesAt, lengthAt, nameAt] : { std::tuple { QByteArray("PK\x03\x04", 4), 18, 26, 30 },
             std::tuple { QByteArray("PK\x01\x02", 4), 20, 28, 46 } }) {
        for (qsizetype at = zip.indexOf(signature); at >= 0; at = zip.indexOf(signature, at + 1)) {
            if (at + nameAt + name.size() > zip.size() || get16(at + lengthAt) != name.size()
                || zip.mid(at + nameAt, name.size()) != name)
                continue;
            put32(at + sizesAt, packed);
            put32(at + sizesAt + 4, unpacked);
            ++patched;
        }
    }
    return patched == 2;
}

// Overwrites the name of the entry named in an archive's local header and its central directory with
// bytes of the same length, and marks it as UTF-8 there (general purpose flag bit 11).
inline bool RenameZipEntry(QByteArray& zip, const QByteArray& name, const QByteArray& bytes)
{
    const auto get16 = [&zip](qsizetype at) {
        return static_cast<qsizetype>(static_cast<uchar>(zip[at]) | (static_cast<uchar>(zip[at + 1]) << 8));
    };
    if (bytes.size() != name.size())
        return false;
    int patched = 0;
    // (signature, offset of the flags, of the name's length, of the name)
    for (const auto& [signature, flagsAt, lengthAt, nameAt] : { std::tuple { QByteArray("PK\x03\x04", 4), 6, 26, 30 },
             std::tuple { QByteArray("PK\x01\x02", 4), 8, 28, 46 } }) {
        for (qsizetype at = zip.indexOf(signature); at >= 0; at = zip.indexOf(signature, at + 1)) {
            if (at + nameAt + name.size() > zip.size() || get16(at + lengthAt) != name.size()
                || zip.mid(at + nameAt, name.size()) != name)
                continue;
            zip[at + flagsAt + 1] = static_cast<char>(zip[at + flagsAt + 1] | 0x08);
            zip.replace(at + nameAt, name.size(), bytes);
            ++patched;
        }
    }
    return patched == 2;
}
