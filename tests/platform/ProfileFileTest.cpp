/*
 * Checks how INI files are read and written through GetPrivateProfileString,
 * WritePrivateProfileString and ProfileSection. The reading tests put known bytes on disk and look
 * values up through Read, whose default tells a missing key from an empty value. Most writing
 * tests share the ProfileWrite fixture: they start from given bytes, write single values, compare
 * the whole file byte for byte and often read values back, so that reader and writer check each
 * other. Tables of cases feed the parameterised fixtures. Where a test names a code page, it is
 * set before the functions under test touch the file, because eight-bit files are converted
 * through it.
 */
#include "support/FileBytes.h"
#include "support/QtPrinters.h"
#include "support/TempHome.h"

#include "platform/ProfileFile.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

using platform::GetPrivateProfileString;
using platform::WritePrivateProfileString;

namespace {

// Stands in no test file as a value, so getting it back means that the key was not found. A key
// with an empty value gives an empty string instead.
const QString kDefault = QStringLiteral("dflt");

// bufferChars counts the terminating zero as the Windows function of this name does, so 260 leaves
// room for 259 characters.
QString Read(const QString& file, const QString& section, const QString& key, int bufferChars = 260)
{
    return GetPrivateProfileString(section, key, kDefault, bufferChars, file);
}

// ---- reading ----

struct ReadCase {
    const char* section;
    const char* key;
    // An empty string here means the key exists without a value; kDefault means the lookup must
    // fail.
    QString expected;
};

// googletest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ReadCase. Without it a failure would print the raw bytes of the struct.
void PrintTo(const ReadCase& c, std::ostream* os)
{
    *os << "[" << c.section << "] " << c.key;
}

class ProfileRead : public testing::TestWithParam<ReadCase> {
protected:
    void SetUp() override
    {
        // One file holds the odd forms together: mixed line ends, spaces around names and values,
        // matched and unmatched quotes, a key without "=", a section name that occurs twice and a
        // last line without an end. The table of ProfileRead depends on these exact lines, so a
        // change here needs a look at the cases there.
        const QByteArray text = "; a comment line\r\n"
                                "Orphan=before any section\r\n"
                                "[Properties]\r\n"
                                "Lang = English  \r\n"
                                "TimerMin=15\n" // a line with LF alone among CR LF lines
                                "Double=\"  spaced  \"\r\n"
                                "Single='x'\r\n"
                                "Mismatch=\"x'\r\n"
                                "Lonely=\"\r\n"
                                "Inner=a \"b\" c\r\n"
                                "Equals=a=b=c\r\n"
                                "Empty=\r\n"
                                "NoEquals\r\n"
                                "  Indented\t=\t v  \r\n"
                                "\r\n"
                                "  [ Other ]  \r\n"
                                "Lang=Other\r\n"
                                "[Long]\r\n"
                                "Value="
            + QByteArray(300, 'v')
            + "\r\n"
              "[Properties]\r\n"
              "Lang=second section of the same name\r\n"
              "Late=from the second section\r\n"
              "[Last]\r\n"
              "NoLineEnd=end";
        // A fatal failure in SetUp keeps the test body from running, so no lookup is judged
        // against a file that was not written.
        ASSERT_TRUE(WriteBytes(m_file, text));
    }

    TempHome m_home;
    // Initialised from m_home, so it must be declared after it: members are initialised in the
    // order of their declaration.
    QString m_file = m_home.file(QStringLiteral("test.ini"));
};

TEST_P(ProfileRead, FindsValue)
{
    const ReadCase& c = GetParam();
    EXPECT_EQ(Read(m_file, QString::fromUtf8(c.section), QString::fromUtf8(c.key)), c.expected);
}

// Quotes go only as a matching pair around the whole value: 'x' gives x, while "x' and a single
// quote mark stay as they are. The first "=" splits the line, so Equals gives a=b=c. Of two
// sections with one name the first wins for Lang, yet Late is still found in the second. The 300
// letters of Long are cut to 259, the default buffer of 260 less the terminating zero.
INSTANTIATE_TEST_SUITE_P(ProfileFile, ProfileRead,
    testing::Values(ReadCase { "Properties", "Lang", QStringLiteral("English") },
        ReadCase { "PROPERTIES", "lang", QStringLiteral("English") },
        ReadCase { "  properties ", " LANG\t", QStringLiteral("English") },
        ReadCase { "Properties", "TimerMin", QStringLiteral("15") },
        ReadCase { "Properties", "Double", QStringLiteral("  spaced  ") },
        ReadCase { "Properties", "Single", QStringLiteral("x") },
        ReadCase { "Properties", "Mismatch", QStringLiteral("\"x'") },
        ReadCase { "Properties", "Lonely", QStringLiteral("\"") },
        ReadCase { "Properties", "Inner", QStringLiteral("a \"b\" c") },
        ReadCase { "Properties", "Equals", QStringLiteral("a=b=c") }, ReadCase { "Properties", "Empty", QString() },
        ReadCase { "Properties", "Indented", QStringLiteral("v") },
        ReadCase { "Properties", "Late", QStringLiteral("from the second section") },
        ReadCase { "Other", "Lang", QStringLiteral("Other") }, ReadCase { "Long", "Value", QString(259, u'v') },
        ReadCase { "Last", "NoLineEnd", QStringLiteral("end") }, ReadCase { "Properties", "NoEquals", kDefault },
        ReadCase { "Properties", "Missing", kDefault }, ReadCase { "Properties", "Orphan", kDefault },
        ReadCase { "Missing", "Lang", kDefault }, ReadCase { "Other", "TimerMin", kDefault }));

TEST(ProfileFile, MissingFileGivesDefault)
{
    TempHome home;
    EXPECT_EQ(Read(home.file(QStringLiteral("none.ini")), QStringLiteral("A"), QStringLiteral("b")), kDefault);
    EXPECT_EQ(Read(home.path(), QStringLiteral("A"), QStringLiteral("b")), kDefault); // a folder is no file
}

struct OddFileCase {
    const char* name;
    // Makes the odd file at the path and returns whether that worked. It is a function because the
    // path is known only once the test has its own folder.
    std::function<bool(const QString& path)> make;
};

void PrintTo(const OddFileCase& c, std::ostream* os)
{
    *os << c.name;
}

class ProfileOddFile : public testing::TestWithParam<OddFileCase> { };

// What is not a regular file of at most kMaxProfileBytes reads as missing, at once (a FIFO would
// hold the reader in open(), /dev/zero would be read until memory runs out), and is never written.
TEST_P(ProfileOddFile, ReadsAsMissingAndIsNotWritten)
{
    TempHome home;
    const QString file = home.file(QStringLiteral("odd.ini"));
    ASSERT_TRUE(GetParam().make(file));
    // lstat looks at a link itself and not at its target, so a link replaced by a regular file
    // would show in the comparison below.
    struct stat before { };
    ASSERT_EQ(::lstat(QFile::encodeName(file).constData(), &before), 0);
    EXPECT_EQ(Read(file, QStringLiteral("A"), QStringLiteral("k")), kDefault);
    // ProfileSection is a second way to read the same file and must refuse it as well.
    EXPECT_EQ(platform::ProfileSection(QStringLiteral("A"), file).Value(QStringLiteral("k"), kDefault, 260), kDefault);
    EXPECT_FALSE(WritePrivateProfileString(QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("v"), file));
    struct stat after { };
    ASSERT_EQ(::lstat(QFile::encodeName(file).constData(), &after), 0);
    // A new file renamed over the old one would have another inode; a write in place would show in
    // the size instead.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_size, before.st_size);
}

INSTANTIATE_TEST_SUITE_P(ProfileFile, ProfileOddFile,
    testing::Values(OddFileCase { "FIFO",
                        [](const QString& path) { return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0; } },
        OddFileCase {
            "link to /dev/zero", [](const QString& path) { return QFile::link(QStringLiteral("/dev/zero"), path); } },
        // The key is there, at the start, but the file is one byte over the limit.
        OddFileCase { "over the limit", [](const QString& path) {
                         // The section and key lines take 8 bytes, so kMaxProfileBytes - 7 more
                         // make the limit plus one. The semicolons form a single comment line,
                         // which leaves the size as the only reason to refuse the file.
                         return WriteBytes(path, "[A]\nk=v\n" + QByteArray(platform::kMaxProfileBytes - 7, ';'));
                     } }));

// A file at the limit still reads, and a link to a regular file reads as that file.
TEST(ProfileFile, ReadsUpToTheLimitAndThroughLinks)
{
    TempHome home;
    const QString file = home.file(QStringLiteral("full.ini"));
    // 8 bytes of section and key plus kMaxProfileBytes - 8 of comment come to exactly the limit.
    ASSERT_TRUE(WriteBytes(file, "[A]\nk=v\n" + QByteArray(platform::kMaxProfileBytes - 8, ';')));
    EXPECT_EQ(Read(file, QStringLiteral("A"), QStringLiteral("k")), QStringLiteral("v"));
    const QString link = home.file(QStringLiteral("link.ini"));
    ASSERT_TRUE(QFile::link(file, link));
    EXPECT_EQ(Read(link, QStringLiteral("A"), QStringLiteral("k")), QStringLiteral("v"));
}

TEST(ProfileFile, BufferCutsValueAndDefault)
{
    TempHome home;
    const QString file = home.file(QStringLiteral("cut.ini"));
    ASSERT_TRUE(WriteBytes(file, "[A]\nk=abcdef\n"));
    // Room for 4 characters holds 3 and the terminating zero: abcdef becomes abc. The default is
    // cut in the same way, dflt to df for 3, and a buffer of 1 leaves nothing but the zero.
    EXPECT_EQ(Read(file, QStringLiteral("A"), QStringLiteral("k"), 4), QStringLiteral("abc"));
    EXPECT_EQ(Read(file, QStringLiteral("A"), QStringLiteral("missing"), 3), QStringLiteral("df"));
    EXPECT_EQ(Read(file, QStringLiteral("A"), QStringLiteral("k"), 1), QString());
}

TEST(ProfileFile, ReadsEightBitFileInCodePage)
{
    TempHome home;
    ScopedCodePage codePage("CP1251");
    const QString file = home.file(QStringLiteral("cp.ini"));
    ASSERT_TRUE(
        WriteBytes(file, "[\xD0\xE0\xE7\xE4\xE5\xEB]\r\n\xCA\xEB\xFE\xF7=\xC7\xED\xE0\xF7\xE5\xED\xE8\xE5\r\n"));
    // Names match without regard to case in Cyrillic as well.
    EXPECT_EQ(Read(file, QStringLiteral("РАЗДЕЛ"), QStringLiteral("ключ")), QStringLiteral("Значение"));
}

TEST(ProfileFile, ReadsUtf16File)
{
    TempHome home;
    // CP1251 has neither the Greek nor the Japanese letters below, so they come through only if
    // the UTF-16 text is read without a detour through the code page.
    ScopedCodePage codePage("CP1251");
    const QString file = home.file(QStringLiteral("wide.ini"));
    ASSERT_TRUE(WriteBytes(file, Utf16File(QStringLiteral("[Translations]\r\n6 = 'Ωμέγα 日本'\r\n7=x\n"))));
    EXPECT_EQ(Read(file, QStringLiteral("translations"), QStringLiteral("6")), QStringLiteral("Ωμέγα 日本"));
    EXPECT_EQ(Read(file, QStringLiteral("Translations"), QStringLiteral("7")), QStringLiteral("x"));
}

// ---- writing ----

class ProfileWrite : public testing::Test {
protected:
    // Takes section and key as UTF-8 and returns what the platform function returns: false when
    // the write is refused or fails.
    bool Write(const char* section, const char* key, const QString& value)
    {
        return WritePrivateProfileString(QString::fromUtf8(section), QString::fromUtf8(key), value, m_file);
    }

    TempHome m_home;
    QString m_file = m_home.file(QStringLiteral("test.ini"));
};

// One value written after another into a file as it was before (or into no file), with the file's
// bytes after each write where they are checked, and what then reads back.
struct WriteStep {
    const char* section;
    const char* key;
    QString value;
    // The whole file after this write; without a value the bytes are not compared at this step.
    std::optional<QByteArray> after;
};

struct ReadBack {
    const char* section;
    const char* key;
    QString value;
};

struct WriteCase {
    // Also becomes the name of the test, so it must be unique and made of letters, digits and
    // underscores only, as googletest demands.
    const char* name;
    const char* codePage; // nullptr: as the test runs
    std::optional<QByteArray> before; // none: no file
    std::vector<WriteStep> writes;
    std::vector<ReadBack> reads;
};

void PrintTo(const WriteCase& c, std::ostream* os)
{
    *os << c.name;
}

// ProfileWrite already derives from testing::Test. WithParamInterface adds only the parameter,
// where TestWithParam would bring in a second Test base.
class ProfileWrites : public ProfileWrite, public testing::WithParamInterface<WriteCase> { };

TEST_P(ProfileWrites, ChangeTheFileAsExpected)
{
    const WriteCase& c = GetParam();
    // Declared outside the condition so that a code page, once set, lasts through the writes and
    // the reads to the end of the test.
    std::optional<ScopedCodePage> codePage;
    if (c.codePage)
        codePage.emplace(c.codePage);
    // Without bytes no file is made, and the first write has to create it.
    if (c.before) {
        ASSERT_TRUE(WriteBytes(m_file, *c.before));
    }
    for (const WriteStep& step : c.writes) {
        // Stops the test on failure, since later steps build on the file this one leaves.
        ASSERT_TRUE(Write(step.section, step.key, step.value)) << step.section << " " << step.key;
        if (step.after) {
            EXPECT_EQ(ReadBytes(m_file), *step.after) << step.section << " " << step.key;
        }
    }
    for (const ReadBack& read : c.reads)
        EXPECT_EQ(Read(m_file, QString::fromUtf8(read.section), QString::fromUtf8(read.key)), read.value)
            << read.section << " " << read.key;
}

// A replaced line keeps its text up to and including "=", so " Y = 2 " becomes " Y =new" although
// the key was asked for as y, and an empty value leaves " Y =" instead of removing the key. A new
// key goes behind the last key of its section, before the blank line that parts it from the next,
// and takes the line end the file uses. In the UTF-16 case the first write is not compared, but
// its line shows in the bytes checked after the second.
INSTANTIATE_TEST_SUITE_P(ProfileFile, ProfileWrites,
    testing::Values(WriteCase { "CreatesMissingFileInEightBitWithCrLf", "CP1251", std::nullopt,
                        { { "Properties", "Lang", QStringLiteral("Русский"),
                            QByteArray("[Properties]\r\nLang=\xD0\xF3\xF1\xF1\xEA\xE8\xE9\r\n") } },
                        { { "Properties", "Lang", QStringLiteral("Русский") } } },
        WriteCase { "ReplacesValueInPlace", nullptr, QByteArray("[A]\r\nx=1\r\n Y = 2 \r\nz=3\r\n[B]\r\ny=4\r\n"),
            { { "a", "y", QStringLiteral("new"), QByteArray("[A]\r\nx=1\r\n Y =new\r\nz=3\r\n[B]\r\ny=4\r\n") },
                { "A", "y", QString(), QByteArray("[A]\r\nx=1\r\n Y =\r\nz=3\r\n[B]\r\ny=4\r\n") } },
            {} },
        WriteCase { "AppendsKeyAtEndOfItsSection", nullptr, QByteArray("[A]\nx=1\n\n[B]\ny=2\n"),
            { { "A", "k", QStringLiteral("v"), QByteArray("[A]\nx=1\nk=v\n\n[B]\ny=2\n") },
                { "b", "k", QStringLiteral("w"), QByteArray("[A]\nx=1\nk=v\n\n[B]\ny=2\nk=w\n") } },
            { { "A", "k", QStringLiteral("v") }, { "B", "k", QStringLiteral("w") } } },
        WriteCase { "AppendsKeyToEmptySection", nullptr, QByteArray("[A]\r\n[B]\r\n"),
            { { "A", "k", QStringLiteral("v"), QByteArray("[A]\r\nk=v\r\n[B]\r\n") } }, {} },
        // The last line has no line end.
        WriteCase { "AppendsMissingSectionAtEnd", nullptr, QByteArray("[A]\r\nx=1"),
            { { "B", "k", QStringLiteral("v"), QByteArray("[A]\r\nx=1\r\n[B]\r\nk=v\r\n") } }, {} },
        WriteCase { "Utf16FileStaysUtf16", "CP1251", Utf16File(QStringLiteral("[A]\r\nx=Привет\r\n")),
            { { "A", "y", QStringLiteral("Ωmega"), std::nullopt },
                { "A", "x", QStringLiteral("日本"), Utf16File(QStringLiteral("[A]\r\nx=日本\r\ny=Ωmega\r\n")) } },
            { { "A", "y", QStringLiteral("Ωmega") } } },
        // 0x98 means nothing in CP1251; rewriting the line would turn it into "?".
        WriteCase { "UntouchedLinesKeepTheirBytes", "CP1251", QByteArray("[A]\r\nodd=\x98\r\nx=1\r\n"),
            { { "A", "x", QStringLiteral("2"), QByteArray("[A]\r\nodd=\x98\r\nx=2\r\n") } }, {} }),
    [](const testing::TestParamInfo<WriteCase>& param) { return std::string(param.param.name); });

// A UTF-16LE file with an odd number of bytes: the stray last byte is no character. Writes must still
// read back, and writing the same values again must leave the file as it is (it grew on every write).
class ProfileOddUtf16 : public ProfileWrite, public testing::WithParamInterface<const char*> { };

TEST_P(ProfileOddUtf16, WritesReadBackAndTheStrayByteGoes)
{
    // A UTF-16 text has an even number of bytes, so one more makes the count odd.
    const QByteArray before = Utf16File(QString::fromUtf8(GetParam())) + 'Z';
    ASSERT_TRUE(WriteBytes(m_file, before));
    // None of the cases has y, so this write must add a line; where section A ends the file, that
    // line lands right where the stray byte stood. Left in place, the byte would shift each
    // following character by half a unit.
    ASSERT_TRUE(Write("A", "y", QStringLiteral("Ωmega")));
    ASSERT_TRUE(Write("A", "x", QStringLiteral("3")));
    const QByteArray after = ReadBytes(m_file);
    EXPECT_TRUE(after.startsWith("\xFF\xFE"));
    EXPECT_EQ(after.size() % 2, 0);
    EXPECT_EQ(Read(m_file, QStringLiteral("A"), QStringLiteral("y")), QStringLiteral("Ωmega"));
    EXPECT_EQ(Read(m_file, QStringLiteral("A"), QStringLiteral("x")), QStringLiteral("3"));
    EXPECT_EQ(Read(m_file, QStringLiteral("B"), QStringLiteral("k")), QStringLiteral("v")) << "the other section";

    // The same values once more, in the same order, must give the same bytes.
    ASSERT_TRUE(Write("A", "y", QStringLiteral("Ωmega")));
    ASSERT_TRUE(Write("A", "x", QStringLiteral("3")));
    EXPECT_EQ(ReadBytes(m_file), after);
}

// Section B comes first so that, in the cases that have section A, the lines being written are the
// ones next to the stray byte. In the last case the writes must first add the section.
INSTANTIATE_TEST_SUITE_P(ProfileFile, ProfileOddUtf16,
    testing::Values("[B]\r\nk=v\r\n[A]\r\nx=1\r\n", // the stray byte after the last line end
        "[B]\r\nk=v\r\n[A]\r\nx=1", // after a last line without line end
        "[B]\nk=v\n[A]\nx=", // an empty value at the end, LF lines
        "[B]\r\nk=v\r\n")); // no section A yet

// A CR at the very end of the file ends the last line; it is no part of that line's value, before a
// write or after one that adds a line behind it.
struct LastCrCase {
    const char* before;
    QString last; // the value of [B] last, before and after
    const char* after; // once [B] k=v is written
};

void PrintTo(const LastCrCase& c, std::ostream* os)
{
    *os << c.before;
}

class ProfileLastCr : public ProfileWrite, public testing::WithParamInterface<LastCrCase> { };

// The write completes the last line before it adds its own. With "last=v\r\r" a line feed is
// added, so the second CR becomes part of a CR LF and the first stays in the value, which reads
// "v\r" both times.
TEST_P(ProfileLastCr, StaysOutOfTheValue)
{
    const LastCrCase& c = GetParam();
    ASSERT_TRUE(WriteBytes(m_file, c.before));
    EXPECT_EQ(Read(m_file, QStringLiteral("B"), QStringLiteral("last")), c.last);
    ASSERT_TRUE(Write("B", "k", QStringLiteral("v")));
    EXPECT_EQ(ReadBytes(m_file), QByteArray(c.after));
    EXPECT_EQ(Read(m_file, QStringLiteral("B"), QStringLiteral("last")), c.last);
}

INSTANTIATE_TEST_SUITE_P(ProfileFile, ProfileLastCr,
    testing::Values(LastCrCase { "[A]\r\nx=1\r\n[B]\r\nlast= 'q' \r", QStringLiteral("q"),
                        "[A]\r\nx=1\r\n[B]\r\nlast= 'q' \r\nk=v\r\n" },
        // Of two CRs only the last ends the line.
        LastCrCase { "[B]\nlast=v\r\r", QStringLiteral("v\r"), "[B]\nlast=v\r\r\nk=v\n" }));

TEST_F(ProfileWrite, KeepsPermissions)
{
    ASSERT_TRUE(WriteBytes(m_file, "[A]\nx=1\n"));
    const auto perms = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup;
    ASSERT_TRUE(QFile::setPermissions(m_file, perms));
    ASSERT_TRUE(Write("A", "x", QStringLiteral("2")));
    // Qt also reports what the current user may do, as ReadUser and WriteUser. These depend on who
    // runs the test and were not set above, so they are masked out.
    EXPECT_EQ(QFileInfo(m_file).permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser), perms);
}

TEST_F(ProfileWrite, MissingFolderFailsAndCreatesNothing)
{
    const QString folder = m_home.file(QStringLiteral("missing"));
    EXPECT_FALSE(WritePrivateProfileString(
        QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("v"), folder + QStringLiteral("/test.ini")));
    EXPECT_FALSE(QFileInfo::exists(folder));
    // Hidden entries are listed too, so that a leftover temporary file with a leading dot would be
    // noticed.
    EXPECT_EQ(QDir(m_home.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
}

TEST_F(ProfileWrite, ReadOnlyFileIsLeftAlone)
{
    const QByteArray before = "[A]\nx=1\n";
    ASSERT_TRUE(WriteBytes(m_file, before));
    // Renaming a new file over this one would need write permission for the folder only, so the
    // mode of the file has to count for itself.
    ASSERT_TRUE(QFile::setPermissions(m_file, QFileDevice::ReadOwner));
    EXPECT_FALSE(Write("A", "x", QStringLiteral("2")));
    EXPECT_EQ(ReadBytes(m_file), before);
}

struct RefusedCase {
    const char* section;
    const char* key;
    const char* value;
};

class ProfileRefusedWrite : public ProfileWrite, public testing::WithParamInterface<RefusedCase> { };

// Such a write would add lines, sections or keys besides the one value.
TEST_P(ProfileRefusedWrite, LeavesFileUnchanged)
{
    const QByteArray before = "[A]\r\nx=1\r\n";
    ASSERT_TRUE(WriteBytes(m_file, before));
    const RefusedCase& c = GetParam();
    EXPECT_FALSE(Write(c.section, c.key, QString::fromUtf8(c.value)));
    EXPECT_EQ(ReadBytes(m_file), before);
}

// Line breaks in a value or section name would start new lines, "1\r\n[B]" even a new section.
// "A]x" would close the section header early, "y=z" with v would read back as key y with the value
// z=v, a blank key has no name left after trimming, and "[B]" as a key would make the line begin
// like a header.
INSTANTIATE_TEST_SUITE_P(ProfileFile, ProfileRefusedWrite,
    testing::Values(RefusedCase { "A", "x", "1\r\n[B]" }, RefusedCase { "A", "x", "two\nlines" },
        RefusedCase { "A", "y", "cr\ronly" }, RefusedCase { "A\n", "y", "v" }, RefusedCase { "A]x", "y", "v" },
        RefusedCase { "A", "y=z", "v" }, RefusedCase { "A", " ", "v" }, RefusedCase { "A", "[B]", "v" }));

TEST_F(ProfileWrite, ValuesReadBackAsWritten)
{
    ScopedCodePage codePage("CP1251");
    const QString values[] = { QStringLiteral("15"), QStringLiteral("Русский"), QStringLiteral("a=b"), QString(),
        QStringLiteral("'quoted'") };
    // Alternating the sections makes later keys go into a section that is no longer the last: key
    // 2 belongs to Even, after Odd has been added behind it.
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(Write(i % 2 ? "Odd" : "Even", QByteArray::number(i).constData(), values[i]));
    // Only the last value differs from what was written: it is stored as given, and reading takes
    // the surrounding pair of quotes away.
    const QString expected[] = { QStringLiteral("15"), QStringLiteral("Русский"), QStringLiteral("a=b"), QString(),
        QStringLiteral("quoted") };
    // The section names are asked for in another case than they were written in.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(Read(m_file, i % 2 ? QStringLiteral("ODD") : QStringLiteral("even"), QString::number(i)), expected[i])
            << i;
}

} // namespace
