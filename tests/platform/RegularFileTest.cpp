#include "support/FileBytes.h"
#include "support/QtPrinters.h"
#include "support/TempHome.h"

#include "platform/RegularFile.h"

#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using platform::FileRead;
using platform::ReadRegularFile;

namespace {

constexpr qint64 kLimit = 1000;

// What stands at the path read: a kind of file, made by the test.
enum class Kind {
    Regular,
    Empty,
    AtTheLimit,
    OverTheLimit,
    LinkToRegular,
    Missing,
    DanglingLink,
    Folder,
    Fifo,
    LinkToZero,
    LinkToNull
};

struct KindCase {
    const char* name;
    Kind kind;
    FileRead expected;
    QByteArray bytes; // what is read where expected is Read
};

void PrintTo(const KindCase& c, std::ostream* os)
{
    *os << c.name;
}

class RegularFile : public testing::TestWithParam<KindCase> {
protected:
    // Makes the kind of file at m_path.
    bool Make(Kind kind)
    {
        const QByteArray path = QFile::encodeName(m_path);
        const QString target = m_home.file(QStringLiteral("target"));
        switch (kind) {
        case Kind::Regular:
            return WriteBytes(m_path, "[A]\nk=v\n");
        case Kind::Empty:
            return WriteBytes(m_path, "");
        case Kind::AtTheLimit:
            return WriteBytes(m_path, QByteArray(kLimit, 'a'));
        case Kind::OverTheLimit:
            return WriteBytes(m_path, QByteArray(kLimit + 1, 'a'));
        case Kind::LinkToRegular:
            return WriteBytes(target, "linked\n") && QFile::link(target, m_path);
        case Kind::Missing:
            return true;
        case Kind::DanglingLink:
            return QFile::link(target, m_path);
        case Kind::Folder:
            return ::mkdir(path.constData(), 0700) == 0;
        case Kind::Fifo:
            return ::mkfifo(path.constData(), 0600) == 0;
        case Kind::LinkToZero:
            return QFile::link(QStringLiteral("/dev/zero"), m_path);
        case Kind::LinkToNull:
            return QFile::link(QStringLiteral("/dev/null"), m_path);
        }
        return false;
    }

    TempHome m_home;
    QString m_path = m_home.file(QStringLiteral("file"));
};

// A FIFO would hold open() until a writer came, /dev/zero would be read until memory runs out:
// neither is waited on or read, and a regular file reads as it is.
TEST_P(RegularFile, ReadsOnlyARegularFileWithinTheLimit)
{
    const KindCase& c = GetParam();
    ASSERT_TRUE(Make(c.kind));
    QByteArray bytes = "untouched";
    EXPECT_EQ(ReadRegularFile(m_path, kLimit, &bytes), c.expected);
    EXPECT_EQ(bytes, c.expected == FileRead::Read ? c.bytes : QByteArray("untouched"));
}

INSTANTIATE_TEST_SUITE_P(RegularFile, RegularFile,
    testing::Values(KindCase { "regular", Kind::Regular, FileRead::Read, "[A]\nk=v\n" },
        KindCase { "empty", Kind::Empty, FileRead::Read, "" },
        KindCase { "at the limit", Kind::AtTheLimit, FileRead::Read, QByteArray(kLimit, 'a') },
        KindCase { "over the limit", Kind::OverTheLimit, FileRead::TooLarge, {} },
        KindCase { "link to a regular file", Kind::LinkToRegular, FileRead::Read, "linked\n" },
        KindCase { "missing", Kind::Missing, FileRead::Missing, {} },
        KindCase { "dangling link", Kind::DanglingLink, FileRead::Missing, {} },
        KindCase { "folder", Kind::Folder, FileRead::NotRegular, {} },
        KindCase { "FIFO", Kind::Fifo, FileRead::NotRegular, {} },
        KindCase { "link to /dev/zero", Kind::LinkToZero, FileRead::NotRegular, {} },
        KindCase { "link to /dev/null", Kind::LinkToNull, FileRead::NotRegular, {} }));

// A file that reports no size (as /proc's do) is read all the same, up to the limit.
TEST(RegularFileGrowing, FileWithoutASizeIsReadToTheLimit)
{
    QByteArray bytes;
    EXPECT_EQ(ReadRegularFile(QStringLiteral("/proc/self/status"), 1 << 20, &bytes), FileRead::Read);
    EXPECT_TRUE(bytes.startsWith("Name:"));
    EXPECT_EQ(ReadRegularFile(QStringLiteral("/proc/self/status"), 8, &bytes), FileRead::TooLarge);
}

} // namespace
