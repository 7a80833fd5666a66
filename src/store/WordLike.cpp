#include "WordLike.h"

#include "platform/CodePage.h"

#include <QChar>
#include <QString>

#include <sqlite3.h>

#include <memory>
#include <string>

namespace {

// Puts the code points of a code-page text, case-folded unless told otherwise, into out.
void FoldInto(const unsigned char* bytes, int len, std::u32string& out, bool fold = true)
{
    out.clear();
    bool ascii = true;
    for (int i = 0; i < len && ascii; ++i)
        ascii = bytes[i] < 0x80;
    if (ascii) {
        out.resize(static_cast<size_t>(len));
        for (int i = 0; i < len; ++i) {
            const unsigned char c = bytes[i];
            out[static_cast<size_t>(i)] = (fold && c >= 'A' && c <= 'Z') ? char32_t(c + ('a' - 'A')) : char32_t(c);
        }
        return;
    }
    // The conversion the query results take: it keeps a leading U+FEFF, which SQLite's own LIKE
    // counts as a character like any other.
    thread_local QString text;
    text.resize(0);
    platform::AppendAnsiToWide(reinterpret_cast<const char*>(bytes), len, text);
    out.reserve(static_cast<size_t>(text.size()));
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text.at(i).unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text.at(i).unicode(), text.at(i + 1).unicode());
            ++i;
        }
        out.push_back(fold ? QChar::toCaseFolded(c) : c);
    }
}

// A LIKE pattern taken apart once per statement: each element is a code point to match, or
// one of the two wildcards.
struct LikePattern {
    static constexpr char32_t kAnyOne = 0xFFFFFFFE;
    static constexpr char32_t kAnyRun = 0xFFFFFFFF;

    std::u32string items;
    char32_t escape = 0; // 0: no ESCAPE clause
    bool anyText = false; // only "%": every text matches
    bool matchesNothing = false; // ends in a lone escape character

    bool Matches(const std::u32string& text) const
    {
        if (matchesNothing)
            return false;
        if (anyText)
            return true;
        size_t t = 0, p = 0;
        size_t runP = std::u32string::npos, runT = 0;
        const size_t n = text.size(), m = items.size();
        while (t < n) {
            if (p < m && items[p] == kAnyRun) {
                runP = ++p;
                runT = t;
                continue;
            }
            if (p < m && (items[p] == kAnyOne || items[p] == text[t])) {
                ++p;
                ++t;
                continue;
            }
            if (runP == std::u32string::npos)
                return false;
            p = runP;
            t = ++runT;
        }
        while (p < m && items[p] == kAnyRun)
            ++p;
        return p == m;
    }
};

void DeletePattern(void* pattern)
{
    delete static_cast<LikePattern*>(pattern);
}

// The escape character is matched as written, as SQLite's LIKE does: with ESCAPE 'A', "a" is a letter.
LikePattern* MakePattern(const unsigned char* bytes, int len, char32_t escape)
{
    std::u32string written;
    FoldInto(bytes, len, written, false);
    auto* pattern = new LikePattern;
    pattern->escape = escape;
    pattern->items.reserve(written.size());
    bool onlyRuns = true;
    for (size_t i = 0; i < written.size(); ++i) {
        char32_t c = written[i];
        // An ESCAPE character that is itself "%" or "_" stops being a wildcard.
        if (escape != 0 && c == escape) {
            if (i + 1 == written.size()) {
                pattern->matchesNothing = true;
                break;
            }
            pattern->items.push_back(QChar::toCaseFolded(written[++i]));
            onlyRuns = false;
            continue;
        }
        c = QChar::toCaseFolded(c);
        if (c == U'%')
            c = LikePattern::kAnyRun;
        else if (c == U'_')
            c = LikePattern::kAnyOne;
        onlyRuns = onlyRuns && c == LikePattern::kAnyRun;
        pattern->items.push_back(c);
    }
    // A pattern cut short by a lone ESCAPE matches nothing, even after a run of "%".
    pattern->anyText = onlyRuns && !pattern->items.empty() && !pattern->matchesNothing;
    return pattern;
}

void LikeFunction(sqlite3_context* context, int argc, sqlite3_value** argv)
{
    const unsigned char* patternBytes = sqlite3_value_text(argv[0]);
    const int patternLen = sqlite3_value_bytes(argv[0]);
    const unsigned char* textBytes = sqlite3_value_text(argv[1]);
    const int textLen = sqlite3_value_bytes(argv[1]);

    sqlite3* db = sqlite3_context_db_handle(context);
    if (patternLen > sqlite3_limit(db, SQLITE_LIMIT_LIKE_PATTERN_LENGTH, -1)) {
        sqlite3_result_error(context, "LIKE or GLOB pattern too complex", -1);
        return;
    }

    char32_t escape = 0;
    if (argc == 3) {
        const unsigned char* escapeBytes = sqlite3_value_text(argv[2]);
        if (!escapeBytes)
            return;
        std::u32string written;
        FoldInto(escapeBytes, sqlite3_value_bytes(argv[2]), written, false);
        if (written.size() != 1) {
            sqlite3_result_error(context, "ESCAPE expression must be a single character", -1);
            return;
        }
        escape = written[0];
    }
    if (!patternBytes || !textBytes)
        return; // NULL, as the built-in LIKE gives

    // The pattern is the same for every row of a statement; keep it taken apart.
    auto* pattern = static_cast<LikePattern*>(sqlite3_get_auxdata(context, 0));
    if (!pattern || pattern->escape != escape) {
        pattern = MakePattern(patternBytes, patternLen, escape);
        sqlite3_set_auxdata(context, 0, pattern, DeletePattern);
        pattern = static_cast<LikePattern*>(sqlite3_get_auxdata(context, 0));
        if (!pattern) {
            // Not kept (the pattern is not constant); take it apart for this row only.
            std::unique_ptr<LikePattern> once(MakePattern(patternBytes, patternLen, escape));
            thread_local std::u32string text;
            FoldInto(textBytes, textLen, text);
            sqlite3_result_int(context, once->Matches(text) ? 1 : 0);
            return;
        }
    }
    if (pattern->anyText || pattern->matchesNothing) {
        sqlite3_result_int(context, pattern->anyText ? 1 : 0);
        return;
    }
    thread_local std::u32string text;
    FoldInto(textBytes, textLen, text);
    sqlite3_result_int(context, pattern->Matches(text) ? 1 : 0);
}

} // namespace

bool RegisterWordSearch(sqlite3* db)
{
    if (!db)
        return false;
    sqlite3_mutex_enter(sqlite3_db_mutex(db));
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    const bool ok = sqlite3_create_function_v2(db, "like", 2, flags, nullptr, LikeFunction, nullptr, nullptr, nullptr)
            == SQLITE_OK
        && sqlite3_create_function_v2(db, "like", 3, flags, nullptr, LikeFunction, nullptr, nullptr, nullptr)
            == SQLITE_OK;
    sqlite3_mutex_leave(sqlite3_db_mutex(db));
    return ok;
}
