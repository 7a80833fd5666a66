/*
 * Builds a small folder tree with a word file, its logs, links, a copy and unrelated files, then
 * asks IsWordFileOrLog about one path per case. SetUp makes the tree anew for each case in a
 * temporary folder. Paths in the cases are relative and pass through Path, or through Native where
 * a system call needs encoded bytes.
 */
#include "store/WordFileIdentity.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>

#include <unistd.h>

// The word editor refuses to import from, or export over, the word file or a file SQLite keeps
// beside it; the test tells them by identity, not by the name alone.
namespace {

struct Chosen {
    const char* name;
    const char* path; // relative to the test folder; "word/..." is the word file's folder
    bool refused;
};

void PrintTo(const Chosen& c, std::ostream* os)
{
    *os << c.name;
}

class WordFileIdentity : public ::testing::TestWithParam<Chosen> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        const QDir root(m_dir.path());
        ASSERT_TRUE(root.mkpath(QStringLiteral("word")));
        ASSERT_TRUE(root.mkpath(QStringLiteral("other")));
        // No -journal file is made, so its case asks about a path that does not exist. Each file
        // holds its own relative path as content, so the two files named WordsBase.dtb differ.
        for (const char* name : { "word/WordsBase.dtb", "word/WordsBase.dtb-wal", "word/WordsBase.dtb-shm",
                 "word/words.csv", "other/WordsBase.dtb" })
            Write(name);
        // A hard link shares the inode of the word file, so it counts as the same file under
        // another name and folder. The copy made below has the same bytes but its own inode, and
        // must not be refused.
        ASSERT_EQ(::link(Native("word/WordsBase.dtb"), Native("other/hardlink.dtb")), 0);
        ASSERT_EQ(::symlink(Native("word/WordsBase.dtb-wal"), Native("other/symlink.csv")), 0);
        ASSERT_EQ(::symlink(Native("word"), Native("linkedfolder")), 0);
        ASSERT_TRUE(QFile::copy(Path("word/WordsBase.dtb"), Path("other/copy.dtb")));
    }
    QString Path(const char* relative) const { return m_dir.filePath(QString::fromLatin1(relative)); }
    QByteArray Native(const char* relative) const { return QFile::encodeName(Path(relative)); }
    void Write(const char* relative)
    {
        QFile file(Path(relative));
        // A failed assertion here leaves only Write, not SetUp, though it still fails the test.
        // The QFile destructor flushes and closes the file before it is linked or copied.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(relative);
    }

    QTemporaryDir m_dir;
};

TEST_P(WordFileIdentity, WordFileAndItsLogsAreTold)
{
    const Chosen& c = GetParam();
    EXPECT_EQ(IsWordFileOrLog(Path(c.path), Path("word/WordsBase.dtb")), c.refused);
}

// Files that do not exist have no inode to compare, so folder and name must decide:
// WordsBase.dtb-journal in the word folder is refused, while WordsBase.dtb-wal in the other folder
// and new.csv beside the word file are not.
INSTANTIATE_TEST_SUITE_P(Files, WordFileIdentity,
    testing::Values(Chosen { "the word file", "word/WordsBase.dtb", true },
        Chosen { "its -wal file", "word/WordsBase.dtb-wal", true },
        Chosen { "its -shm file", "word/WordsBase.dtb-shm", true },
        Chosen { "its -journal file, not there", "word/WordsBase.dtb-journal", true },
        Chosen { "through a folder link", "linkedfolder/WordsBase.dtb", true },
        Chosen { "through dot-dot", "other/../word/WordsBase.dtb", true },
        Chosen { "a hard link of it", "other/hardlink.dtb", true },
        Chosen { "a symbolic link to its log", "other/symlink.csv", true },
        Chosen { "a CSV file beside it", "word/words.csv", false },
        Chosen { "a new file beside it", "word/new.csv", false }, Chosen { "a copy of it", "other/copy.dtb", false },
        Chosen { "a file of its name elsewhere", "other/WordsBase.dtb", false },
        Chosen { "a new file of a log's name elsewhere", "other/WordsBase.dtb-wal", false }));

} // namespace
