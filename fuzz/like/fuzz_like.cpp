// The word store's like() against SQLite's own LIKE. Input: a flag byte (bit 0: with an ESCAPE
// character), the pattern (one line), the ESCAPE character (one line, when flagged), then up to 16
// texts, one a line. Each text is matched on a connection with like() registered and on one without.
// The two are compared where SQLite's LIKE can judge: an ASCII pattern and ESCAPE, and valid UTF-8 text
// without characters whose case folding lands in ASCII (such as the Kelvin sign), which only like() folds.
// On every input like() must also give the same answer whether its pattern is kept for the whole
// statement (a bound value) or taken apart again for each row (a column).

#include "FuzzSupport.h"

#include "store/WordLike.h"

#include <QUtf8StringView>

#include <sqlite3.h>

#include <optional>
#include <vector>

namespace {

constexpr size_t kMaxInput = 1024; // SQLite's LIKE can take time exponential in the number of "%"
constexpr int kMaxTexts = 16;
constexpr int kError = -2; // SQLite refused the statement
constexpr int kNull = -1;

class Connection {
public:
    explicit Connection(bool ours)
    {
        FuzzCheck(sqlite3_open(":memory:", &m_db) == SQLITE_OK, "opening an in-memory database");
        FuzzCheck(!ours || RegisterWordSearch(m_db), "registering like()");
        FuzzCheck(sqlite3_exec(m_db, "CREATE TABLE t(p TEXT, x TEXT, e TEXT)", nullptr, nullptr, nullptr) == SQLITE_OK,
            "creating the table");
    }
    ~Connection() { sqlite3_close(m_db); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    void Fill(
        QByteArrayView pattern, const std::optional<QByteArrayView>& escape, const std::vector<QByteArrayView>& texts)
    {
        FuzzCheck(sqlite3_exec(m_db, "DELETE FROM t", nullptr, nullptr, nullptr) == SQLITE_OK, "emptying the table");
        sqlite3_stmt* insert = nullptr;
        FuzzCheck(sqlite3_prepare_v2(m_db, "INSERT INTO t VALUES(?1,?2,?3)", -1, &insert, nullptr) == SQLITE_OK,
            "preparing the insert");
        for (const QByteArrayView text : texts) {
            Bind(insert, 1, pattern);
            Bind(insert, 2, text);
            if (escape)
                Bind(insert, 3, *escape);
            FuzzCheck(sqlite3_step(insert) == SQLITE_DONE, "inserting a text");
            sqlite3_reset(insert);
            sqlite3_clear_bindings(insert);
        }
        sqlite3_finalize(insert);
    }

    // One answer per text, in order: 1, 0, kNull, or kError for all when SQLite refused.
    std::vector<int> Match(const char* sql, QByteArrayView pattern, const std::optional<QByteArrayView>& escape)
    {
        sqlite3_stmt* query = nullptr;
        FuzzCheck(sqlite3_prepare_v2(m_db, sql, -1, &query, nullptr) == SQLITE_OK, "preparing the query");
        Bind(query, 1, pattern);
        if (escape)
            Bind(query, 2, *escape);
        std::vector<int> answers;
        int step = SQLITE_ROW;
        while ((step = sqlite3_step(query)) == SQLITE_ROW)
            answers.push_back(sqlite3_column_type(query, 0) == SQLITE_NULL ? kNull : sqlite3_column_int(query, 0));
        sqlite3_finalize(query);
        if (step != SQLITE_DONE)
            answers.assign(answers.size() + 1, kError);
        return answers;
    }

private:
    static void Bind(sqlite3_stmt* statement, int index, QByteArrayView bytes)
    {
        sqlite3_bind_text(statement, index, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
    }

    sqlite3* m_db = nullptr;
};

bool IsAscii(QByteArrayView bytes)
{
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == 0 || byte >= 0x80)
            return false;
    }
    return true;
}

bool SqliteCanJudge(QByteArrayView text)
{
    if (text.contains('\0') || !QUtf8StringView(text.data(), text.size()).isValidUtf8())
        return false;
    const QString wide = QString::fromUtf8(text.data(), text.size());
    for (const char32_t c : wide.toUcs4()) {
        if (c >= 0x80 && QChar::toCaseFolded(c) < 0x80)
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > kMaxInput)
        return 0;
    UseCodePage("UTF-8");
    static Connection ours(true);
    static Connection sqlite(false);

    FuzzInput input(data, size);
    const bool withEscape = input.Byte() & 1;
    const QByteArrayView pattern = input.Line();
    std::optional<QByteArrayView> escape;
    if (withEscape)
        escape = input.Line();
    std::vector<QByteArrayView> texts;
    while (!input.AtEnd() && texts.size() < kMaxTexts)
        texts.push_back(input.Line());
    if (texts.empty())
        return 0;

    ours.Fill(pattern, escape, texts);
    sqlite.Fill(pattern, escape, texts);
    const char* kept
        = withEscape ? "SELECT x LIKE ?1 ESCAPE ?2 FROM t ORDER BY rowid" : "SELECT x LIKE ?1 FROM t ORDER BY rowid";
    const char* perRow
        = withEscape ? "SELECT x LIKE p ESCAPE e FROM t ORDER BY rowid" : "SELECT x LIKE p FROM t ORDER BY rowid";
    const std::vector<int> oursKept = ours.Match(kept, pattern, escape);
    const std::vector<int> oursPerRow = ours.Match(perRow, pattern, escape);
    FuzzCheck(oursKept == oursPerRow, "like() answers differently with its pattern kept");

    if (!IsAscii(pattern) || (escape && (escape->size() != 1 || !IsAscii(*escape))))
        return 0;
    const std::vector<int> theirs = sqlite.Match(kept, pattern, escape);
    FuzzCheck(theirs.size() == oursKept.size(), "a different number of answers");
    for (size_t i = 0; i < texts.size() && i < theirs.size(); ++i) {
        if (SqliteCanJudge(texts[i]))
            FuzzCheck(oursKept[i] == theirs[i], "like() and SQLite's LIKE disagree");
    }
    return 0;
}
