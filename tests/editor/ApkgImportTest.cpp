#include "EditorTestSupport.h"
#include "ImportTestSupport.h"
#include "support/PackageBuilder.h"
#include "support/QtPrinters.h"

#include "support/FileBytes.h"
#include "support/RunWithoutRoot.h"

#include "editor/ApkgImport.h"
#include "editor/ApkgImportFolder.h"
#include "editor/WordFileImport.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <ctime>
#include <ostream>

namespace {

// The files left in a folder.
QStringList FilesIn(const QString& folder)
{
    // Without the Hidden and System flags, a leftover dot file or a dangling link would not be
    // listed, and the folder would pass as empty.
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
}

// Reads a package with its temporary folder in a folder of the test's own, and checks afterwards that
// nothing of it is left there.
class PackageReading {
public:
    // Only the place of the temporary folder changes; the other limits keep their defaults until a
    // test sets them.
    PackageReading() { m_limits.tempParent = m_parent.path(); }

    // May be called several times on one object: each call must leave the folder empty, so one
    // call's leftovers can't be taken for the next one's.
    ParsedWords Parse(const QByteArray& package)
    {
        ParsedWords parsed = ParseApkg(package, m_limits);
        // Checked after refusals too, since each way out of the reader has to remove its folder.
        // EXPECT rather than ASSERT, because ASSERT can't be used in a function that returns a
        // value.
        EXPECT_EQ(FilesIn(m_parent.path()), QStringList {}) << "the temporary folder is left behind";
        return parsed;
    }

    // Deleted with everything in it when the object goes, so a failed check leaves nothing for
    // later tests.
    QTemporaryDir m_parent;
    // Open to the tests, which change a limit before they call Parse.
    ApkgLimits m_limits;
};

// Is the folder locked by someone else (the reader), as a later import would find it?
bool IsLocked(const QString& folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return locked;
}

// Sets a file's (or a link's own) time of last change back by an hour.
bool MakeOld(const QString& path)
{
    const timespec times[2] = { { std::time(nullptr) - 3600, 0 }, { std::time(nullptr) - 3600, 0 } };
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW) == 0;
}

QByteArray Zeros(qsizetype size)
{
    return QByteArray(size, '\0');
}

// Takes its bytes by value, so the caller's archive stays whole for other rows of the table.
QByteArray WithoutLast(QByteArray bytes, qsizetype n)
{
    bytes.chop(n);
    return bytes;
}

// Builds an honest archive, then rewrites the sizes that the named entry states, leaving its data
// as it was. The cases pass -1 for the size they are not about. The check inside runs while the
// case table is being built, not within a test, so its message names the entry.
QByteArray ClaimingSizes(const QByteArray& name, std::vector<ZipEntry> entries, qint64 packed, qint64 unpacked)
{
    QByteArray zip = MakeZip(entries);
    EXPECT_TRUE(ClaimZipSizes(zip, name, packed, unpacked)) << name.constData();
    return zip;
}

// A stored entry whose bytes differ from those its checksum was taken of.
QByteArray WithFlippedByte(const QByteArray& collection)
{
    // Stored, not deflated, so the collection's own bytes stand in the archive and can be found
    // and changed there.
    QByteArray zip = MakeZip({ { "collection.anki2", collection, false } });
    // Each SQLite file begins with this text, so its place in the archive is where the
    // collection's data starts.
    const qsizetype at = zip.indexOf("SQLite format 3");
    EXPECT_GE(at, 0);
    // Byte 200 of the collection is past SQLite's 100-byte file header. XOR with a nonzero value
    // is sure to change the byte, while the sizes stay right, so the checksum is what gives the
    // damage away.
    zip[at + 200] = static_cast<char>(zip[at + 200] ^ 0x55);
    return zip;
}

// A collection whose notes table's pages hold garbage: the file is SQLite, the table is not readable.
QByteArray WithDamagedNotes(const QByteArrayList& notes)
{
    QByteArray db = MakeCollection(notes);
    const qsizetype pageSize = 4096;
    // Pages count from 1, and page 1 stays whole: it holds the file header and the table
    // definitions, without which the file would be refused as no collection instead of a damaged
    // one. Page 2 covers bytes 4096 to 8191; every third byte from 4104 on is overwritten, which
    // spares the page's first 8 bytes. The garbage changes with the position.
    for (qsizetype page = 2; page * pageSize <= db.size(); ++page)
        for (qsizetype i = (page - 1) * pageSize + 8; i < page * pageSize; i += 3)
            db[i] = static_cast<char>(0xA5 ^ i);
    return db;
}

// Gives "w0" with "m0", "w1" with "m1" and so on. The words differ, and a large n spreads the
// notes table over many pages.
QByteArrayList ManyNotes(int n, const QByteArray& prefix = "w")
{
    QByteArrayList notes;
    for (int i = 0; i < n; ++i)
        notes << NoteFields({ prefix + QByteArray::number(i), "m" + QByteArray::number(i) });
    return notes;
}

// One package that must be read without a problem, and what must come out of it.
struct PackageCase {
    // Also becomes part of the test's name, so it has to be unique in the table and made of
    // letters, digits and underscores.
    const char* name;
    QByteArray package;
    // Each as "word|meaning", in the order the reader must hand them over.
    QStringList pairs;
    // Notes that give no pair because they have one field only or because a side is empty as text.
    int skipped;
};

// Lets a failure show the case's name instead of a dump of the structure's bytes.
void PrintTo(const PackageCase& c, std::ostream* os)
{
    *os << c.name;
}

// Longer than the 511 characters a field may keep, so big_fields expects only its first 511
// letters.
const QString kLongWord = QString(600, u'a');

std::vector<PackageCase> ReadableCases()
{
    const QByteArrayList words = { NoteFields({ "cat", "chat" }), NoteFields({ "dog", "chien" }) };
    const QStringList pairs = { "cat|chat", "dog|chien" };
    // 510 letters, then a character outside the basic plane: a cut at 511 would split its pair.
    const QByteArray surrogateAtCut = QByteArray(510, 'b') + "\xF0\x9F\x98\x80" + "tail";
    return {
        { "anki2_only", MakePackage(PackageKind::Legacy, words), pairs, 0 },
        { "anki21_beside_the_stand_in", MakePackage(PackageKind::Newer, words), pairs, 0 },
        { "anki21b_beside_the_stand_in", MakePackage(PackageKind::Compressed, words), pairs, 0 },
        { "anki21b_frame_without_its_size",
            MakeZip({ { "collection.anki2", MakeCollection({ StandInNote() }) },
                { "collection.anki21b", ZstdCompress(MakeCollection(words), false), false } }),
            pairs, 0 },
        { "stored_not_deflated", MakeZip({ { "collection.anki2", MakeCollection(words), false } }), pairs, 0 },
        { "order_of_entries_does_not_matter",
            MakeZip({ { "media", "{}" }, { "collection.anki21", MakeCollection(words) },
                { "collection.anki2", MakeCollection({ StandInNote() }) } }),
            pairs, 0 },
        { "names_with_dots_inside_are_safe",
            MakeZip({ { "collection.anki2", MakeCollection(words) }, { "a..b", "" }, { "...", "" }, { "x/..y", "" } }),
            pairs, 0 },
        { "html_fields",
            MakePackage(PackageKind::Legacy,
                { NoteFields({ "<b>house</b>", "<div>maison</div><br>&amp;&nbsp;foyer" }),
                    NoteFields({ "a<!-- note -->b", "x&lt;y" }) }),
            { "house|maison & foyer", "ab|x<y" }, 0 },
        { "more_fields_than_two", MakePackage(PackageKind::Compressed, { NoteFields({ "one", "два", "three", "" }) }),
            { "one|два" }, 0 },
        { "one_field", MakePackage(PackageKind::Legacy, { "alone", NoteFields({ "ok", "да" }) }), { "ok|да" }, 1 },
        { "empty_fields",
            MakePackage(PackageKind::Legacy,
                { NoteFields({ "", "meaning" }), NoteFields({ "word", "" }), NoteFields({ "", "" }), "",
                    NoteFields({ " <br> ", "&nbsp;" }), NoteFields({ "<img src=\"cat.jpg\">", "кот" }) }),
            {}, 6 },
        { "line_breaks_and_blanks", MakePackage(PackageKind::Legacy, { NoteFields({ "  two\r\nlines ", "\tx\ny " }) }),
            { "two lines|x y" }, 0 },
        { "big_fields",
            MakePackage(PackageKind::Compressed,
                { NoteFields({ kLongWord.toUtf8(), QByteArray(200000, 'm') }),
                    NoteFields({ surrogateAtCut, QByteArray(510, 'c') + " d" }),
                    NoteFields({ QByteArray(2000000, '<'), QByteArray(2000000, '&') }) }),
            { QString(511, u'a') + u'|' + QString(511, u'm'), QString(510, u'b') + u'|' + QString(510, u'c'),
                QString(511, u'<') + u'|' + QString(511, u'&') },
            0 },
        { "notes_stored_out_of_id_order",
            MakeZip({ { "collection.anki2",
                MakeDatabase("CREATE TABLE notes (id integer, flds text);"
                             "INSERT INTO notes VALUES (30, 'c\x1F"
                             "3'), (10, 'a\x1F"
                             "1'), (20, 'b\x1F"
                             "2');") } }),
            { "a|1", "b|2", "c|3" }, 0 },
        { "fields_of_other_types",
            MakeZip({ { "collection.anki2",
                MakeDatabase("CREATE TABLE notes (id integer primary key, flds);"
                             "INSERT INTO notes VALUES (1, NULL), (2, 42), (3, x'6869311F6D'), (4, 'ok\x1Fjá');") } }),
            { "hi1|m", "ok|já" }, 2 },
        { "no_notes", MakePackage(PackageKind::Compressed, {}), {}, 0 },
        { "a_view_and_a_virtual_table_beside_the_notes",
            MakeZip({ { "collection.anki2",
                MakeDatabase("CREATE TABLE notes (id integer primary key, flds text);"
                             "INSERT INTO notes VALUES (1, 'a' || char(31) || 'b');"
                             "CREATE VIEW v AS SELECT printf('%.*c', 300000000, 'x') FROM notes;"
                             "CREATE VIRTUAL TABLE search USING fts5(flds);") } }),
            { "a|b" }, 0 },
        { "notes_with_a_short_default_text",
            MakeZip({ { "collection.anki2", MakeDefaultTextCollection(3, NoteFields({ "w", "m" })) } }),
            { "w|m", "w|m", "w|m" }, 0 },
        // UTF-16 text is read as UTF-8, half as long again: still the collection's own text.
        { "utf16_collection_of_long_texts",
            MakeZip({ { "collection.anki2",
                MakeDatabase("PRAGMA encoding = 'UTF-16le'; CREATE TABLE notes (id integer primary key, flds text);"
                             "INSERT INTO notes VALUES (1, 'word' || char(31)"
                             " || replace(hex(zeroblob(100000)), '00', '\xE7\x8C\xAB'));") } }),
            { "word|" + QString(511, QChar(0x732B)) }, 0 },
    };
}

class ReadablePackage : public testing::TestWithParam<PackageCase> { };

TEST_P(ReadablePackage, GivesItsNotesInOrder)
{
    const PackageCase& c = GetParam();
    // An empty package would mean that the builder failed, which should not be reported as a fault
    // of the reader.
    ASSERT_FALSE(c.package.isEmpty());
    PackageReading reading;
    const ParsedWords parsed = reading.Parse(c.package);
    // Skipped notes are not a problem: a collection without a single usable note still reads as
    // None, with no pairs.
    EXPECT_EQ(parsed.problem, ImportProblem::None);
    EXPECT_EQ(PairRows(parsed.pairs), c.pairs);
    EXPECT_EQ(parsed.skipped, c.skipped);
}

// Names each test after its case. GoogleTest does not accept the same name twice in a suite.
INSTANTIATE_TEST_SUITE_P(Packages, ReadablePackage, testing::ValuesIn(ReadableCases()),
    [](const testing::TestParamInfo<PackageCase>& param) { return std::string(param.param.name); });

std::vector<RefusedCase> RefusedCases()
{
    const QByteArrayList words = { NoteFields({ "cat", "chat" }), NoteFields({ "dog", "chien" }) };
    const QByteArray collection = MakeCollection(words);
    const QByteArray package = MakePackage(PackageKind::Legacy, words);
    const QByteArray standIn = MakeCollection({ StandInNote() });
    const auto withEntry = [&collection](const QByteArray& name) {
        return MakeZip({ { "collection.anki2", collection }, { name, "x" } });
    };
    const auto newest = [&standIn](const QByteArray& data) {
        return MakeZip({ { "collection.anki2", standIn }, { "collection.anki21b", data, false } });
    };
    const auto renamed = [&collection](const QByteArray& name, const QByteArray& bytes) {
        QByteArray zip = MakeZip({ { "collection.anki2", collection }, { name, "{}" } });
        EXPECT_TRUE(RenameZipEntry(zip, name, bytes)) << name.constData();
        return zip;
    };
    const QByteArray zstdCollection = ZstdCompress(collection);
    const qint64 bomb = qint64(40) << 20; // 40 MiB of zeros: a few kilobytes packed
    return {
        { "not_a_zip", "cat,chat\r\ndog,chien\r\n", ImportProblem::PackageNotZip, 0 },
        { "nothing", "", ImportProblem::PackageNotZip, 0 },
        { "zip_header_then_garbage", QByteArray("PK\x03\x04", 4) + QByteArray(300, 'z'), ImportProblem::PackageNotZip,
            0 },
        { "archive_cut_short", WithoutLast(package, 40), ImportProblem::PackageNotZip, 0 },
        { "archive_cut_in_half", package.first(package.size() / 2), ImportProblem::PackageNotZip, 0 },
        { "empty_archive", QByteArray("PK\x05\x06", 4) + Zeros(18), ImportProblem::PackageNoCollection, 0 },
        { "media_only", MakeZip({ { "media", "{}" }, { "0", "picture" } }), ImportProblem::PackageNoCollection, 0 },
        { "collection_in_a_folder", MakeZip({ { "deck/collection.anki2", collection } }),
            ImportProblem::PackageNoCollection, 0 },
        { "collection_of_another_case", MakeZip({ { "Collection.anki2", collection } }),
            ImportProblem::PackageNoCollection, 0 },
        { "path_up", withEntry("../collection.anki2"), ImportProblem::PackageUnsafePath, 0, "../collection.anki2" },
        { "path_up_inside", withEntry("media/../../etc/x"), ImportProblem::PackageUnsafePath, 0, "media/../../etc/x" },
        { "path_up_alone", withEntry(".."), ImportProblem::PackageUnsafePath, 0, ".." },
        { "path_up_backslash", withEntry("..\\x"), ImportProblem::PackageUnsafePath, 0, "..\\x" },
        { "path_absolute", withEntry("/tmp/collection.anki2"), ImportProblem::PackageUnsafePath, 0,
            "/tmp/collection.anki2" },
        { "path_drive", withEntry("C:\\x"), ImportProblem::PackageUnsafePath, 0, "C:\\x" },
        { "path_control_characters", withEntry("../\x7F\xC2\x9B[2J"), ImportProblem::PackageUnsafePath, 0, "../??[2J" },
        { "entry_claims_fewer_packed_bytes",
            ClaimingSizes("collection.anki2", { { "collection.anki2", collection } }, 100, -1),
            ImportProblem::PackageDamaged, 0 },
        { "stored_entry_claims_fewer_bytes",
            ClaimingSizes("collection.anki2", { { "collection.anki2", collection, false } }, 1000, 1000),
            ImportProblem::PackageDamaged, 0 },
        { "entry_checksum_wrong", WithFlippedByte(collection), ImportProblem::PackageDamaged, 0 },
        { "zstd_frame_cut_short", newest(zstdCollection.first(zstdCollection.size() / 2)),
            ImportProblem::PackageDamaged, 0 },
        { "zstd_frame_garbage", newest("this is no zstd frame"), ImportProblem::PackageDamaged, 0 },
        { "zstd_frame_empty", newest(""), ImportProblem::PackageDamaged, 0 },
        { "newest_damaged_stand_in_not_read", newest(collection), ImportProblem::PackageDamaged, 0 },
        { "not_sqlite", MakeZip({ { "collection.anki2", QByteArray(5000, 'x') } }), ImportProblem::PackageNotCollection,
            0 },
        { "empty_collection", MakeZip({ { "collection.anki2", "" } }), ImportProblem::PackageNotCollection, 0 },
        { "no_notes_table", MakeZip({ { "collection.anki2", MakeDatabase("CREATE TABLE cards (id, nid);") } }),
            ImportProblem::PackageNotCollection, 0 },
        { "notes_without_flds",
            MakeZip({ { "collection.anki2", MakeDatabase("CREATE TABLE notes (id integer primary key, fields);") } }),
            ImportProblem::PackageNotCollection, 0 },
        { "notes_a_view",
            MakeZip({ { "collection.anki2",
                MakeDatabase("CREATE TABLE n (id integer primary key, flds text);"
                             "INSERT INTO n VALUES (1, 'a\x1F"
                             "b');"
                             "CREATE VIEW notes AS SELECT id, flds FROM n;") } }),
            ImportProblem::PackageNotCollection, 0 },
        { "notes_pages_damaged", MakeZip({ { "collection.anki2", WithDamagedNotes(ManyNotes(400)) } }),
            ImportProblem::PackageDamaged, 0 },
        { "deflate_bomb", MakeZip({ { "collection.anki2", Zeros(bomb) } }), ImportProblem::PackageTooLarge, 0, "16" },
        // Refused at the first byte past the claim, as damage: the entry is not what the archive says.
        { "deflate_bomb_claiming_little",
            ClaimingSizes("collection.anki2", { { "collection.anki2", Zeros(bomb) } }, -1, 5000),
            ImportProblem::PackageDamaged, 0 },
        { "zstd_bomb", newest(ZstdCompress(Zeros(bomb))), ImportProblem::PackageTooLarge, 0, "16" },
        { "zstd_bomb_without_its_size", newest(ZstdCompress(Zeros(bomb), false)), ImportProblem::PackageTooLarge, 0,
            "16" },
        { "encrypted", MakeZip({ { "collection.anki2", collection, true, true } }), ImportProblem::PackageUnsupported,
            0 },
        // A frame that asks the decoder for more memory than it gives, 2 GiB: readable, but not here.
        { "zstd_window_too_large", newest(ZstdRawFrame(collection, 31)), ImportProblem::PackageUnsupported, 0 },
        { "name_marked_utf8_is_not",
            renamed("media",
                "\xFF\xFE"
                "dia"),
            ImportProblem::PackageNameNotUtf8, 0, "??dia" },
        { "name_marked_utf8_holds_a_control_character", renamed("media", "m\x1B[2J"), ImportProblem::PackageNameNotUtf8,
            0, "m?[2J" },
        // Collections whose notes SQLite would compute as they are read: a few hundred bytes that ran
        // for minutes and took gigabytes, a row at a time.
        { "notes_computed_texts_and_ids",
            MakeZip({ { "collection.anki2", MakeComputingCollection(16, 300000000, true) } }),
            ImportProblem::PackageNotCollection, 0 },
        { "notes_computed_texts", MakeZip({ { "collection.anki2", MakeComputingCollection(20000, 100000000, false) } }),
            ImportProblem::PackageNotCollection, 0 },
        { "notes_with_a_stored_generated_column",
            MakeZip({ { "collection.anki2",
                MakeDatabase("CREATE TABLE notes (id integer primary key, flds text, s AS (upper(flds)) STORED);"
                             "INSERT INTO notes (id, flds) VALUES (1, 'a' || char(31) || 'b');") } }),
            ImportProblem::PackageNotCollection, 0 },
        { "notes_a_virtual_table",
            MakeZip({ { "collection.anki2",
                MakeDatabase("CREATE VIRTUAL TABLE notes USING fts5(id, flds);"
                             "INSERT INTO notes VALUES (1, 'a' || char(31) || 'b');") } }),
            ImportProblem::PackageNotCollection, 0 },
        // Every note reads as one long default text the table declares once: far more text than the
        // file holds.
        { "every_note_the_one_default_text",
            MakeZip({ { "collection.anki2",
                MakeDefaultTextCollection(3000, NoteFields({ "word", QByteArray(64 * 1024, 'm') })) } }),
            ImportProblem::PackageDamaged, 0 },
    };
}

class RefusedPackage : public testing::TestWithParam<RefusedCase> { };

TEST_P(RefusedPackage, GivesNothingAndSaysWhy)
{
    const RefusedCase& c = GetParam();
    PackageReading reading;
    ExpectRefused(reading.Parse(c.file), c);
}

INSTANTIATE_TEST_SUITE_P(Packages, RefusedPackage, testing::ValuesIn(RefusedCases()),
    [](const testing::TestParamInfo<RefusedCase>& param) { return std::string(param.param.name); });

// What the temporary folder holds while the notes are read: one file of the reader's own naming.
TEST(ApkgReader, UnpacksOnlyTheChosenCollectionUnderItsOwnName)
{
    const QByteArray package = MakeZip({ { "collection.anki2", MakeCollection({ StandInNote() }) },
        { "collection.anki21", MakeCollection({ NoteFields({ "cat", "chat" }) }) }, { "media", "{\"0\":\"a.jpg\"}" },
        { "0", "picture" } });
    QTemporaryDir parent;
    ApkgLimits limits;
    limits.tempParent = parent.path();
    QBuffer buffer;
    buffer.setData(package);
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
    QStringList folders, files;
    bool locked = false;
    bool kept = false;
    const ReadOutcome outcome = ReadApkg(
        buffer,
        [&](WordPair&&) {
            folders = FilesIn(parent.path());
            if (folders.size() == 1) {
                files = FilesIn(parent.filePath(folders[0]));
                locked = IsLocked(parent.filePath(folders[0]));
                // Another import, even of no age limit, leaves a folder in use alone.
                CApkgImportFolder::RemoveStale(parent.path(), std::chrono::seconds(0));
                kept = FilesIn(parent.path()) == folders;
            }
            return true;
        },
        nullptr, limits);
    EXPECT_EQ(outcome.problem, ImportProblem::None);
    EXPECT_TRUE(locked);
    EXPECT_TRUE(kept);
    ASSERT_EQ(folders.size(), 1);
    EXPECT_TRUE(folders[0].startsWith(QStringLiteral("lexibell-package-")));
    EXPECT_EQ(QFileInfo(parent.filePath(folders[0])).permissions() & (QFile::ReadOther | QFile::ReadGroup), 0);
    EXPECT_EQ(files, QStringList { "collection.db" });
    EXPECT_EQ(FilesIn(parent.path()), QStringList {});
}

TEST(ApkgReader, LimitOfItsOwnHoldsWhateverThePackedSize)
{
    PackageReading reading;
    // 64 KiB, far below the 16 MiB that UnpackLimit gives by default even for the smallest
    // package.
    reading.m_limits.maxUnpacked = 64 * 1024;
    const QByteArray collection = MakeCollection(ManyNotes(3000));
    // A smaller collection would fit the limit, and the test would prove nothing.
    ASSERT_GT(collection.size(), 64 * 1024);
    // The first package is stored, so it doesn't grow at all when unpacked. The second has a frame
    // without its size, so the excess can only be noticed while unpacking.
    for (const QByteArray& package : { MakeZip({ { "collection.anki2", collection, false } }),
             MakeZip({ { "collection.anki21b", ZstdCompress(collection, false), false } }) }) {
        const ParsedWords parsed = reading.Parse(package);
        EXPECT_EQ(parsed.problem, ImportProblem::PackageTooLarge);
        // The detail is the limit in MiB, and one below a full MiB is given as 1, not 0.
        EXPECT_EQ(parsed.detail, QStringLiteral("1"));
        EXPECT_TRUE(parsed.pairs.empty());
    }
    // The limit is inclusive: a collection of exactly that many bytes is still read, with all 3000
    // notes.
    reading.m_limits.maxUnpacked = collection.size();
    EXPECT_EQ(reading.Parse(MakeZip({ { "collection.anki2", collection } })).pairs.size(), 3000u);
}

TEST(ApkgReader, UnpackLimit)
{
    const ApkgLimits limits;
    // However small the package, at least 16 MiB may be unpacked.
    EXPECT_EQ(limits.UnpackLimit(0), qint64(16) << 20);
    // 200 times 50 KiB is a little under 10 MiB, below the floor, so the floor applies.
    EXPECT_EQ(limits.UnpackLimit(50 * 1024), qint64(16) << 20);
    // Between floor and ceiling the limit is 200 times the packed size: 1 MiB gives 200 MiB.
    EXPECT_EQ(limits.UnpackLimit(1 << 20), qint64(200) << 20);
    // 200 times 100 MiB would be almost 20 GiB; the ceiling of 1 GiB holds instead.
    EXPECT_EQ(limits.UnpackLimit(qint64(100) << 20), qint64(1) << 30);
    // Here the product by 200 does not fit in a qint64, and the answer must still be the ceiling.
    EXPECT_EQ(limits.UnpackLimit(std::numeric_limits<qint64>::max()), qint64(1) << 30);
}

// A stop ends the reading wherever it is, and the temporary folder still goes.
TEST(ApkgReader, StopEndsReadingAndCleansUp)
{
    // Enough notes that a stop after 1 or 500 of them falls well before the end.
    const QByteArray package = MakePackage(PackageKind::Compressed, ManyNotes(20000));
    QTemporaryDir parent;
    ApkgLimits limits;
    limits.tempParent = parent.path();
    // With 0 the stop is set before reading begins, and the sink never sets it, as its counter
    // starts at 1. With 1 and 500 the sink sets it during the reading.
    for (const int stopAfter : { 0, 1, 500 }) {
        SCOPED_TRACE(stopAfter);
        std::atomic<bool> stop { stopAfter == 0 };
        int pairs = 0;
        QBuffer buffer;
        buffer.setData(package);
        ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
        const ReadOutcome outcome = ReadApkg(
            buffer,
            [&](WordPair&&) {
                if (++pairs == stopAfter)
                    stop = true;
                // The sink itself always wants more, so only the stop flag can end the reading
                // here.
                return true;
            },
            &stop, limits);
        EXPECT_EQ(outcome.problem, ImportProblem::ReadingStopped);
        // Some pairs may still arrive after the stop; the test asks only that the reading does not
        // run to the end.
        EXPECT_LT(pairs, 20000);
        EXPECT_EQ(FilesIn(parent.path()), QStringList {});
    }
    // A sink that wants no more ends the reading as well.
    QBuffer buffer;
    buffer.setData(package);
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
    int pairs = 0;
    // Returns true for pairs 1 and 2 and false for the third, which has been handed over by then,
    // so the count ends at 3.
    const ReadOutcome outcome = ReadApkg(
        buffer, [&](WordPair&&) { return ++pairs < 3; }, nullptr, limits);
    // Unlike the stop flag, a sink that declines more pairs is a normal end and reports no
    // problem.
    EXPECT_EQ(outcome.problem, ImportProblem::None);
    EXPECT_EQ(pairs, 3);
    EXPECT_EQ(FilesIn(parent.path()), QStringList {});
}

// A package import removes the folders an import that was killed left behind: ours, of this user, in
// nobody's use and old. Nothing else is touched, and no link is followed.
TEST(ApkgReader, RemovesFoldersThatEndedImportsLeftBehind)
{
    QTemporaryDir parent;
    const QDir dir(parent.path());
    const auto folder = [&](const QString& name, bool old) {
        EXPECT_TRUE(dir.mkdir(name));
        EXPECT_TRUE(WriteBytes(dir.filePath(name + QStringLiteral("/collection.db")), "SQLite format 3"));
        if (old) {
            EXPECT_TRUE(MakeOld(dir.filePath(name)));
        }
    };
    folder(QStringLiteral("lexibell-package-AbCd12"), true); // left behind
    folder(QStringLiteral("lexibell-package-Fresh0"), false); // just made, not locked yet
    folder(QStringLiteral("lexibell-package-InUse0"), true); // a running import's
    folder(QStringLiteral("lexibell-package-short"), true);
    folder(QStringLiteral("lexibell-package-toolong"), true);
    folder(QStringLiteral("lexibell-package-ab.def"), true);
    folder(QStringLiteral("lexibell-packagex-abcdef"), true);
    folder(QStringLiteral("other-package-abcdef"), true);
    // A left-behind folder holding a link to a file elsewhere: the link goes, the file stays.
    folder(QStringLiteral("lexibell-package-Linked"), false);
    ASSERT_TRUE(WriteBytes(dir.filePath(QStringLiteral("precious")), "keep"));
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("precious")),
        dir.filePath(QStringLiteral("lexibell-package-Linked/collection.db-journal"))));
    ASSERT_TRUE(MakeOld(dir.filePath(QStringLiteral("lexibell-package-Linked"))));
    // A link of our naming to a folder elsewhere, and a file of our naming.
    ASSERT_TRUE(dir.mkdir(QStringLiteral("target")));
    ASSERT_TRUE(WriteBytes(dir.filePath(QStringLiteral("target/collection.db")), "SQLite format 3"));
    ASSERT_TRUE(
        QFile::link(dir.filePath(QStringLiteral("target")), dir.filePath(QStringLiteral("lexibell-package-Symlnk"))));
    ASSERT_TRUE(MakeOld(dir.filePath(QStringLiteral("lexibell-package-Symlnk"))));
    ASSERT_TRUE(WriteBytes(dir.filePath(QStringLiteral("lexibell-package-AFile0")), "x"));
    ASSERT_TRUE(MakeOld(dir.filePath(QStringLiteral("lexibell-package-AFile0"))));
    // Another user's.
    const bool root = ::geteuid() == 0;
    if (root) {
        folder(QStringLiteral("lexibell-package-Others"), true);
        ASSERT_EQ(::chown(QFile::encodeName(dir.filePath(QStringLiteral("lexibell-package-Others"))).constData(),
                      kNobody, kNobody),
            0);
    }
    const int inUse = ::open(QFile::encodeName(dir.filePath(QStringLiteral("lexibell-package-InUse0"))).constData(),
        O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(inUse, 0);
    ASSERT_EQ(::flock(inUse, LOCK_EX), 0);

    ApkgLimits limits;
    limits.tempParent = parent.path();
    const ParsedWords parsed = ParseApkg(MakePackage(PackageKind::Legacy, { NoteFields({ "a", "b" }) }), limits);
    ::close(inUse);
    EXPECT_EQ(parsed.problem, ImportProblem::None);

    QStringList expected { "lexibell-package-AFile0", "lexibell-package-Fresh0", "lexibell-package-InUse0",
        "lexibell-package-Symlnk", "lexibell-package-ab.def", "lexibell-package-short", "lexibell-package-toolong",
        "lexibell-packagex-abcdef", "other-package-abcdef", "precious", "target" };
    if (root)
        expected << "lexibell-package-Others";
    expected.sort(Qt::CaseInsensitive);
    EXPECT_EQ(FilesIn(parent.path()), expected);
    EXPECT_EQ(ReadBytes(dir.filePath(QStringLiteral("precious"))), "keep");
    EXPECT_EQ(FilesIn(dir.filePath(QStringLiteral("target"))), QStringList { "collection.db" });
    EXPECT_EQ(FilesIn(dir.filePath(QStringLiteral("lexibell-package-InUse0"))), QStringList { "collection.db" });
}

// An entry that unpacks to more than its archive claims is refused at the first byte past the claim:
// with the size of files this process may write capped at a megabyte, the collection of a lying bomb
// (a claim of 5000 bytes) never reaches it.
TEST(ApkgReader, WritesNoMoreOfAnEntryThanItClaims)
{
    PackageReading reading;
    const QByteArray package
        = ClaimingSizes("collection.anki2", { { "collection.anki2", Zeros(qint64(40) << 20) } }, -1, 5000);
    rlimit old {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    const rlimit capped { 1 << 20, old.rlim_max };
    // A write past the cap fails, instead of ending the process.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &capped), 0);
    const ParsedWords parsed = reading.Parse(package);
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(parsed.problem, ImportProblem::PackageDamaged);
}

TEST(ApkgReader, NoTemporaryFolderNoWords)
{
    PackageReading reading;
    // Neither part of this path exists. Parse still lists m_parent, so it would also notice if the
    // reader created the missing folders.
    reading.m_limits.tempParent = reading.m_parent.filePath(QStringLiteral("missing/folder"));
    const ParsedWords parsed = reading.Parse(MakePackage(PackageKind::Legacy, { NoteFields({ "a", "b" }) }));
    EXPECT_EQ(parsed.problem, ImportProblem::PackageNoTempFile);
    EXPECT_TRUE(parsed.pairs.empty());
}

// One field's raw HTML and the text it must turn into.
struct FieldCase {
    const char* name;
    QByteArray html;
    QString text;
    // True only when text was lost; blanks dropped beyond the limit don't count.
    bool cut;
};

void PrintTo(const FieldCase& c, std::ostream* os)
{
    *os << c.name;
}

class PackageField : public testing::TestWithParam<FieldCase> { };

// A field's text is cut to the editor's limit after its HTML is turned into text, and says when it was.
TEST_P(PackageField, IsCutToTheLimitAsText)
{
    const FieldCase& c = GetParam();
    // Called without a package, so these cases depend on the HTML and the limit alone.
    const CImportText text = PackageFieldText(c.html);
    EXPECT_EQ(text.Text(), c.text);
    EXPECT_EQ(text.IsCut(), c.cut);
}

// The limit is 511 UTF-16 units of finished text, not bytes of HTML. In blanks_collapse, 300
// letters, one blank for the 5000, and 210 of the 300 b's make 511; 90 b's are lost, so it is cut.
// In tags_longer_than_the_limit, 2400 bytes of HTML leave 300 letters and nothing is cut. In
// pair_across_the_limit the character needs units 511 and 512, so it is dropped whole and 510
// letters remain.
INSTANTIATE_TEST_SUITE_P(Fields, PackageField,
    testing::Values(FieldCase { "html", "<i>x</i>\n y", "x y", false },
        FieldCase { "at_the_limit", QByteArray(511, 'a'), QString(511, u'a'), false },
        FieldCase { "blanks_beyond_the_limit", QByteArray(511, 'a') + " <br> &nbsp; ", QString(511, u'a'), false },
        // A cut that ends on a blank leaves no blank at the end.
        FieldCase { "cut_after_a_blank", QByteArray(510, 'a') + " b", QString(510, u'a'), true },
        FieldCase { "one_beyond", QByteArray(511, 'a') + "b", QString(511, u'a'), true },
        FieldCase { "pair_across_the_limit", QByteArray(510, 'a') + "\xF0\x9F\x98\x80", QString(510, u'a'), true },
        // Tags and entities take no room, and runs of blanks count as one.
        FieldCase {
            "tags_longer_than_the_limit", QByteArray(300, 'x').replace("x", "<b>a</b>"), QString(300, u'a'), false },
        FieldCase {
            "entities_count_once", QByteArray(511, 'x').replace("x", "&lt;") + "<br>", QString(511, u'<'), false },
        FieldCase { "blanks_collapse", QByteArray(300, 'a') + QByteArray(5000, ' ') + QByteArray(300, 'b'),
            QString(300, u'a') + u' ' + QString(210, u'b'), true }),
    [](const testing::TestParamInfo<FieldCase>& param) { return std::string(param.param.name); });

// Each pair says whether the reader cut its word or its meaning.
TEST(ApkgReader, MarksThePairsItCut)
{
    PackageReading reading;
    // In order: a word cut from 600 letters, a word of exactly 511 that fits, a meaning cut inside
    // its tags, and a word made only of tags.
    const ParsedWords parsed = reading.Parse(MakePackage(PackageKind::Compressed,
        { NoteFields({ QByteArray(600, 'a'), "m" }), NoteFields({ QByteArray(511, 'b'), "m" }),
            NoteFields({ "w", "<b>" + QByteArray(600, 'c') + "</b>" }),
            NoteFields({ QByteArray(600, 'x').replace("x", "<i></i>"), "m" }) }));
    ASSERT_EQ(parsed.problem, ImportProblem::None);
    std::vector<bool> shortened;
    for (const WordPair& pair : parsed.pairs)
        shortened.push_back(pair.shortened);
    // Three entries for four notes, as a skipped note gives no pair. The flag is the same whether
    // the word or the meaning was cut.
    EXPECT_EQ(shortened, (std::vector<bool> { true, false, true }));
    EXPECT_EQ(parsed.skipped, 1); // the word of tags alone is empty
}

// The package through the import: the words reach the store, and a refused one adds nothing.
TEST(ImportWordFile, StoresAPackagesNotes)
{
    WordBaseFixture base;
    const QByteArray package = MakePackage(
        PackageKind::Compressed, { NoteFields({ "cat", "<b>chat</b>" }), "alone", NoteFields({ "dog", "chien" }) });
    ASSERT_EQ(DetectImportFormat(package), ImportFormat::Apkg);
    const WordFileImport import = ImportBytes(base.db(), package, QStringLiteral(","), nullptr);
    EXPECT_EQ(import.format, ImportFormat::Apkg);
    EXPECT_EQ(import.problem, ImportProblem::None);
    EXPECT_EQ(import.added, 2);
    EXPECT_EQ(import.skipped, 1);

    // Damage in the last pages of a table that is read in order adds nothing: the notes are read
    // through before the first of them is handed on.
    QByteArray damaged = MakeDatabase("CREATE TABLE notes (id integer primary key, flds text);"
                                      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000)"
                                      " INSERT INTO notes SELECT i, 'late' || i || char(31) || 'm' FROM n;");
    ASSERT_GT(damaged.size(), 4096 * 10);
    for (qsizetype i = damaged.size() - 4096 * 3; i < damaged.size(); i += 5)
        damaged[i] = '\xEE';
    const WordFileImport refused
        = ImportBytes(base.db(), MakeZip({ { "collection.anki2", damaged } }), QStringLiteral(","), nullptr);
    EXPECT_EQ(refused.problem, ImportProblem::PackageDamaged);
    EXPECT_EQ(refused.added, 0);
    EXPECT_EQ(base.Rows(), (QStringList { "cat|chat|0", "dog|chien|0" }));
}

// Stopped halfway (the program ends), a package import keeps the batches it stored: its first notes,
// whole and in order, and no more. Here in batches of ten at most, the stop raised with the fiftieth
// word: its batch is committed, and nothing after it.
TEST(ImportWordFile, PackageStoppedHalfwayKeepsItsFirstWords)
{
    WordBaseFixture base;
    std::atomic<bool> stop = false;
    sqlite3_update_hook(
        base.db()->Handle(),
        [](void* flag, int operation, const char*, const char*, sqlite3_int64 id) {
            if (operation == SQLITE_INSERT && id == 50)
                static_cast<std::atomic<bool>*>(flag)->store(true);
        },
        &stop);
    QBuffer buffer;
    buffer.setData(MakePackage(PackageKind::Compressed, ManyNotes(300)));
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
    const WordFileImport import = ImportWhileReading(
        base.db(), [&](const WordPairSink& sink) { return ReadApkg(buffer, sink, &stop); }, &stop,
        ImportBatching { 10, std::chrono::seconds(1) });
    sqlite3_update_hook(base.db()->Handle(), nullptr, nullptr);
    EXPECT_GE(import.added, 50);
    EXPECT_LT(import.added, 60);
    QStringList first;
    for (int i = 0; i < import.added; ++i)
        first << QStringLiteral("w%1|m%1|0").arg(i);
    EXPECT_EQ(base.Rows(), first);
}

// The deck a package's cards are in names a new list: the deck most cards are in, from the decks
// table of a newer collection (levels divided by 0x1F) or the older collections' JSON list; nothing
// where the collection does not say, or says it in tables that compute their values.
struct DeckCase {
    const char* name;
    const char* schema; // beside kCollectionSchema's tables
    QByteArray script; // run once the notes and their cards (deck 1) are in
    QString deck;
};

void PrintTo(const DeckCase& c, std::ostream* os)
{
    *os << c.name;
}

class PackageDeck : public testing::TestWithParam<DeckCase> { };

TEST_P(PackageDeck, NamesTheDeckOfMostCards)
{
    const DeckCase& c = GetParam();
    const QByteArray schema = QByteArray(kCollectionSchema) + c.schema;
    const QByteArray collection = MakeDatabase(schema.constData(),
        { NoteFields({ "Katze", "кошка" }), NoteFields({ "Hund", "собака" }), NoteFields({ "Maus", "мышь" }) },
        c.script.constData());
    ASSERT_FALSE(collection.isEmpty());
    PackageReading reading;
    const ParsedWords parsed = reading.Parse(MakeZip({ { "collection.anki2", collection } }));
    EXPECT_EQ(parsed.problem, ImportProblem::None);
    EXPECT_EQ(parsed.pairs.size(), size_t(3));
    EXPECT_EQ(parsed.head.title, c.deck);
}

const char kOlderDecks[] = "ALTER TABLE col ADD COLUMN decks text;";
const char kNewerDecks[] = "CREATE TABLE decks (id integer primary key not null, name text not null collate unicase,"
                           " mtime_secs integer not null, usn integer not null, common blob not null, kind blob"
                           " not null); CREATE UNIQUE INDEX idx_decks_name ON decks (name);";

INSTANTIATE_TEST_SUITE_P(Collections, PackageDeck,
    testing::Values(DeckCase { "older_json", kOlderDecks,
                        R"(UPDATE col SET decks = '{"1":{"name":"Default","id":1},"1700000000001":)"
                        R"({"name":"Deutsch::Tiere","id":1700000000001}}';)"
                        "UPDATE cards SET did = 1700000000001;",
                        QStringLiteral("Deutsch::Tiere") },
        DeckCase { "newer_table", kNewerDecks,
            "INSERT INTO decks VALUES (1, 'Default', 0, 0, x'', x''), (7, 'Sprachen' || char(31) || "
            "'Deutsch  ' || char(10) || ' Tiere', 0, 0, x'', x''); UPDATE cards SET did = 7;",
            QStringLiteral("Sprachen::Deutsch Tiere") },
        // Two of the three cards are in deck 2, although the first card is in deck 3.
        DeckCase { "most_cards", kNewerDecks,
            "INSERT INTO decks VALUES (2, 'Zwei', 0, 0, x'', x''), (3, 'Drei', 0, 0, x'', x'');"
            "UPDATE cards SET did = 2; UPDATE cards SET did = 3 WHERE id = (SELECT min(id) FROM cards);",
            QStringLiteral("Zwei") },
        DeckCase { "deck_not_listed", kNewerDecks, "UPDATE cards SET did = 9;", QString() },
        DeckCase { "no_decks_at_all", "", "", QString() },
        DeckCase { "no_cards", kOlderDecks, R"(UPDATE col SET decks = '{"1":{"name":"Default"}}'; DROP TABLE cards;)",
            QString() },
        // A deck id that is no whole number is not grouped.
        DeckCase { "text_deck_ids", kOlderDecks,
            R"(UPDATE col SET decks = '{"1":{"name":"Default"}}'; UPDATE cards SET did = 'one';)", QString() },
        DeckCase { "decks_json_too_long", kOlderDecks,
            R"(UPDATE col SET decks = '{"1":{"name":"Default","pad":"' || printf('%.*c', 4194304, 'x') || '"}}';)",
            QString() },
        DeckCase { "decks_json_damaged", kOlderDecks, R"(UPDATE col SET decks = '{"1":{"name":"Def';)", QString() },
        // A decks table whose names SQLite computes is passed over for the older list.
        DeckCase { "computed_names",
            "ALTER TABLE col ADD COLUMN decks text; CREATE TABLE decks (id integer primary key, "
            "name text AS ('computed' || id));",
            R"(INSERT INTO decks (id) VALUES (1); UPDATE col SET decks = '{"1":{"name":"Plain"}}';)",
            QStringLiteral("Plain") }),
    [](const testing::TestParamInfo<DeckCase>& param) { return std::string(param.param.name); });

} // namespace
