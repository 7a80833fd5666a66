#include "CodePage.h"

#include <QHash>
#include <QMutex>
#include <QStringDecoder>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <utility>

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

namespace platform {

namespace {

constexpr char kUtf16[] = "UTF-16LE";

struct Choice {
    QByteArray name;
    bool utf8 = true;
    // Does the converter keep something back until its state is flushed (see HoldsBack)?
    bool writeHolds = false;
    bool readHolds = false;
};

QMutex g_choiceMutex;
Choice g_choice;
bool g_chosen = false;
// Whether the chosen code page is UTF-8 (-1: not chosen yet); read without the mutex, since
// conversions run for every text the store reads.
std::atomic<int> g_utf8 { -1 };
std::atomic<int> g_generation { 0 };

bool IsUtf8Name(const QByteArray& name)
{
    const QByteArray n = name.toUpper();
    return n == "UTF-8" || n == "UTF8";
}

bool IconvKnows(const QByteArray& name)
{
    iconv_t cd = iconv_open(name.constData(), kUtf16);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return false;
    iconv_close(cd);
    return true;
}

QByteArray LocaleCodeset()
{
    locale_t loc = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
    if (!loc)
        return "UTF-8";
    QByteArray codeset = nl_langinfo_l(CODESET, loc);
    freelocale(loc);
    // The plain C/POSIX locale reports ASCII; treat it as UTF-8 so that no character is lost.
    if (codeset.isEmpty() || codeset == "ANSI_X3.4-1968" || codeset == "ASCII")
        return "UTF-8";
    return codeset;
}

// Converts in alone from the initial state: -1 when iconv refuses it (errno tells why), else
// whether flushing the state afterwards writes anything.
int FlushWrites(iconv_t cd, const char* in, size_t len)
{
    char out[64];
    char* src = const_cast<char*>(in);
    char* dst = out;
    size_t outLeft = sizeof out;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd, &src, &len, &dst, &outLeft) == static_cast<size_t>(-1))
        return -1;
    char* const converted = dst;
    iconv(cd, nullptr, nullptr, &dst, &outLeft);
    return dst != converted ? 1 : 0;
}

// Whether a converter ever keeps something back until its state is flushed: a letter waiting for
// a combining mark that may follow (CP1255, CP1258 and TCVN5712-1 reading, BIG5-HKSCS and the JIS X
// 0213 code pages writing) or a shift state to end (ISO-2022, UTF-7). Such a converter is flushed
// after each text and before each replacement, or those characters would be lost; the others need not
// pay for the call. Tried once per code page: every character of the basic plane written, every byte
// and every lead byte with each byte after it read.
bool HoldsBack(const QByteArray& name, bool writing)
{
    iconv_t cd = writing ? iconv_open(name.constData(), kUtf16) : iconv_open(kUtf16, name.constData());
    if (cd == reinterpret_cast<iconv_t>(-1))
        return false;
    bool holds = false;
    if (writing) {
        for (char16_t unit = 1; unit != 0 && !holds; ++unit) {
            if (!QChar::isSurrogate(unit))
                holds = FlushWrites(cd, reinterpret_cast<const char*>(&unit), 2) == 1;
        }
    } else {
        for (int first = 1; first < 256 && !holds; ++first) {
            const char one[] = { static_cast<char>(first) };
            const int flushed = FlushWrites(cd, one, 1);
            holds = flushed == 1;
            for (int second = 1; flushed < 0 && errno == EINVAL && second < 256 && !holds; ++second) {
                const char two[] = { static_cast<char>(first), static_cast<char>(second) };
                holds = FlushWrites(cd, two, 2) == 1;
            }
        }
    }
    iconv_close(cd);
    return holds;
}

// UTF-8 is converted by Qt, never by iconv, so it needs no converter (whose module iconv would load).
bool Usable(const QByteArray& name)
{
    return IsUtf8Name(name) || IconvKnows(name);
}

Choice Choose()
{
    QByteArray name = qgetenv("LEXIBELL_CODEPAGE").trimmed();
    if (name.isEmpty() || !Usable(name))
        name = LocaleCodeset();
    if (!Usable(name))
        name = "UTF-8";
    Choice choice { name, IsUtf8Name(name) };
    if (choice.utf8)
        return choice;
    // Tried once per code page and run, since tests and fuzzing switch back and forth.
    static QHash<QByteArray, std::pair<bool, bool>> tried;
    auto found = tried.constFind(name);
    if (found == tried.cend())
        found = tried.insert(name, { HoldsBack(name, true), HoldsBack(name, false) });
    choice.writeHolds = found->first;
    choice.readHolds = found->second;
    return choice;
}

Choice Current()
{
    QMutexLocker lock(&g_choiceMutex);
    if (!g_chosen) {
        g_choice = Choose();
        g_chosen = true;
        g_utf8 = g_choice.utf8 ? 1 : 0;
    }
    return g_choice;
}

bool IsUtf8Fast()
{
    const int utf8 = g_utf8.load(std::memory_order_relaxed);
    return utf8 >= 0 ? utf8 == 1 : Current().utf8;
}

// One iconv descriptor per thread and direction, opened again when the choice changes.
class Converter {
public:
    Converter(bool toAnsi)
        : m_toAnsi(toAnsi)
    {
    }
    ~Converter() { Close(); }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    iconv_t Get(const QByteArray& codePage)
    {
        const int generation = g_generation.load();
        if (m_cd == reinterpret_cast<iconv_t>(-1) || generation != m_generation) {
            Close();
            m_cd = m_toAnsi ? iconv_open(codePage.constData(), kUtf16) : iconv_open(kUtf16, codePage.constData());
            m_generation = generation;
        }
        if (m_cd != reinterpret_cast<iconv_t>(-1))
            iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        return m_cd;
    }

private:
    void Close()
    {
        if (m_cd != reinterpret_cast<iconv_t>(-1))
            iconv_close(m_cd);
        m_cd = reinterpret_cast<iconv_t>(-1);
    }

    bool m_toAnsi;
    iconv_t m_cd = reinterpret_cast<iconv_t>(-1);
    int m_generation = -1;
};

// Well-formed UTF-8 (no overlong form, no surrogate, nothing beyond U+10FFFF) to UTF-16 at out,
// which has room for one unit per byte; the end of what was written, or nullptr at the first byte
// that does not begin a well-formed sequence. Every such text decodes to the same units whoever
// decodes it, so Qt's decoder is left only what it decodes its own way: malformed bytes.
char16_t* DecodeWellFormedUtf8(const unsigned char* in, const unsigned char* end, char16_t* out)
{
    const auto follows = [](unsigned char c) { return (c & 0xC0) == 0x80; };
    while (in < end) {
        // Eight ASCII bytes at a time, the usual case for words, scores and ids.
        if (end - in >= 8) {
            std::uint64_t eight;
            std::memcpy(&eight, in, sizeof eight);
            if ((eight & 0x8080808080808080u) == 0) {
                for (int i = 0; i < 8; ++i)
                    out[i] = in[i];
                in += 8;
                out += 8;
                continue;
            }
        }
        const unsigned c = *in;
        if (c < 0x80) {
            *out++ = static_cast<char16_t>(c);
            ++in;
        } else if (c < 0xC2) {
            return nullptr; // a continuation byte, or the lead of an overlong form
        } else if (c < 0xE0) {
            if (end - in < 2 || !follows(in[1]))
                return nullptr;
            *out++ = static_cast<char16_t>(((c & 0x1F) << 6) | (in[1] & 0x3F));
            in += 2;
        } else if (c < 0xF0) {
            if (end - in < 3 || !follows(in[1]) || !follows(in[2]))
                return nullptr;
            const unsigned cp = ((c & 0x0F) << 12) | ((in[1] & 0x3Fu) << 6) | (in[2] & 0x3F);
            if (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))
                return nullptr;
            *out++ = static_cast<char16_t>(cp);
            in += 3;
        } else if (c < 0xF5) {
            if (end - in < 4 || !follows(in[1]) || !follows(in[2]) || !follows(in[3]))
                return nullptr;
            const char32_t cp = ((c & 0x07) << 18) | ((in[1] & 0x3Fu) << 12) | ((in[2] & 0x3Fu) << 6) | (in[3] & 0x3F);
            if (cp < 0x10000 || cp > 0x10FFFF)
                return nullptr;
            *out++ = QChar::highSurrogate(cp);
            *out++ = QChar::lowSurrogate(cp);
            in += 4;
        } else {
            return nullptr;
        }
    }
    return out;
}

} // namespace

QByteArray CodePageName()
{
    return Current().name;
}

bool CodePageIsUtf8()
{
    return IsUtf8Fast();
}

void ResetCodePage()
{
    QMutexLocker lock(&g_choiceMutex);
    g_chosen = false;
    g_utf8 = -1;
    ++g_generation;
}

namespace {

// Writes UTF-16 text into a growing buffer in the code page, through one iconv descriptor.
class AnsiWriter {
public:
    AnsiWriter(iconv_t cd, bool holds, qsizetype units)
        : m_cd(cd)
        , m_bHolds(holds)
    {
        m_out.resize(units * 2 + 16);
        m_dst = m_out.data();
        m_left = static_cast<size_t>(m_out.size());
    }

    // Converts units; a character the code page lacks (or a broken surrogate) becomes one "?".
    void Convert(const char16_t* units, qsizetype count)
    {
        char* in = const_cast<char*>(reinterpret_cast<const char*>(units));
        size_t inLeft = static_cast<size_t>(count) * 2;
        while (inLeft > 0) {
            if (iconv(m_cd, &in, &inLeft, &m_dst, &m_left) != static_cast<size_t>(-1))
                break;
            if (errno == E2BIG) {
                Grow(m_out.size());
                continue;
            }
            Flush();
            Put('?');
            auto unitAt = [&](size_t at) {
                return static_cast<char16_t>(
                    static_cast<unsigned char>(in[at]) | (static_cast<unsigned char>(in[at + 1]) << 8));
            };
            // A whole pair stands for one character; a lone half must not swallow the character after it.
            const size_t skip
                = (QChar::isHighSurrogate(unitAt(0)) && inLeft >= 4 && QChar::isLowSurrogate(unitAt(2))) ? 4 : 2;
            in += skip;
            inLeft -= skip;
            iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        }
    }

    // Converts the one character of units (a surrogate pair, or a lone half). A character that
    // iconv accepts without writing anything for it becomes "?" as well.
    void ConvertAlone(const char16_t* units, qsizetype count)
    {
        // What the converter held back belongs before it.
        Flush();
        const qsizetype before = Used();
        Convert(units, count);
        Flush();
        if (Used() == before)
            Put('?');
    }

    QByteArray Take()
    {
        Flush();
        m_out.resize(Used());
        return std::move(m_out);
    }

private:
    qsizetype Used() const { return m_dst - m_out.constData(); }
    void Grow(qsizetype extra)
    {
        const qsizetype used = Used();
        m_out.resize(m_out.size() + extra);
        m_dst = m_out.data() + used;
        m_left = static_cast<size_t>(m_out.size() - used);
    }
    // Writes out a character the converter holds back and ends any shift state.
    void Flush()
    {
        if (!m_bHolds)
            return;
        while (iconv(m_cd, nullptr, nullptr, &m_dst, &m_left) == static_cast<size_t>(-1) && errno == E2BIG)
            Grow(m_out.size());
    }
    void Put(char c)
    {
        if (m_left == 0)
            Grow(16);
        *m_dst++ = c;
        --m_left;
    }

    iconv_t m_cd;
    bool m_bHolds;
    QByteArray m_out;
    char* m_dst = nullptr;
    size_t m_left = 0;
};

qsizetype NextSurrogate(const char16_t* units, qsizetype from, qsizetype size)
{
    while (from < size && !QChar::isSurrogate(units[from]))
        ++from;
    return from;
}

} // namespace

QByteArray WideToAnsi(QStringView text)
{
    if (IsUtf8Fast())
        return text.toUtf8();
    const Choice choice = Current();

    thread_local Converter converter(true);
    iconv_t cd = converter.Get(choice.name);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return QByteArray();

    // glibc's converters pass over the tag characters U+E0000..U+E007F without an error, as Unicode
    // lets a process that does not use them ignore them, so they would vanish instead of becoming
    // "?". Every character they pass over lies outside the basic plane (tried for each code page
    // iconv offers), so the characters beyond it are converted one by one, each checked for a byte
    // written; runs of the basic plane between them, and every text without them, go in one call.
    const char16_t* units = text.utf16();
    const qsizetype size = text.size();
    AnsiWriter writer(cd, choice.writeHolds, size);
    qsizetype pos = 0;
    while (pos < size) {
        const qsizetype surrogate = NextSurrogate(units, pos, size);
        writer.Convert(units + pos, surrogate - pos);
        if (surrogate == size)
            break;
        const bool pair = QChar::isHighSurrogate(units[surrogate]) && surrogate + 1 < size
            && QChar::isLowSurrogate(units[surrogate + 1]);
        const qsizetype length = pair ? 2 : 1;
        writer.ConvertAlone(units + surrogate, length);
        pos = surrogate + length;
    }
    return writer.Take();
}

QString AnsiToWide(const char* bytes, qsizetype len)
{
    if (!bytes)
        return QString();
    if (len < 0)
        len = static_cast<qsizetype>(std::strlen(bytes));
    else if (const void* zero = std::memchr(bytes, 0, static_cast<size_t>(len)))
        len = static_cast<const char*>(zero) - bytes;

    if (IsUtf8Fast()) {
        // A leading U+FEFF is text like any other, as AppendAnsiToWide and the word store's LIKE see it.
        QStringDecoder decoder(
            QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
        return decoder.decode(QByteArrayView(bytes, len));
    }
    const Choice choice = Current();

    thread_local Converter converter(false);
    iconv_t cd = converter.Get(choice.name);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return QString();

    QString out(len + 8, Qt::Uninitialized);
    char* in = const_cast<char*>(bytes);
    size_t inLeft = static_cast<size_t>(len);
    char* dst = reinterpret_cast<char*>(out.data());
    size_t outLeft = static_cast<size_t>(out.size()) * 2;
    auto grow = [&](qsizetype extra) {
        const qsizetype used = (dst - reinterpret_cast<char*>(out.data())) / 2;
        out.resize(out.size() + extra);
        dst = reinterpret_cast<char*>(out.data()) + used * 2;
        outLeft = static_cast<size_t>(out.size() - used) * 2;
    };
    // A letter the converter holds back for a combining mark comes out at the end, or before a
    // replacement character.
    auto flush = [&] {
        if (!choice.readHolds)
            return;
        while (iconv(cd, nullptr, nullptr, &dst, &outLeft) == static_cast<size_t>(-1) && errno == E2BIG)
            grow(out.size() + 8);
    };
    while (inLeft > 0) {
        if (iconv(cd, &in, &inLeft, &dst, &outLeft) != static_cast<size_t>(-1))
            break;
        if (errno == E2BIG) {
            grow(out.size() + 8);
            continue;
        }
        flush();
        // Bytes the code page cannot decode: one replacement character per byte.
        if (outLeft < 2)
            grow(8);
        const char16_t replacement = QChar::ReplacementCharacter;
        std::memcpy(dst, &replacement, 2);
        dst += 2;
        outLeft -= 2;
        ++in;
        --inLeft;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    flush();
    out.resize((dst - reinterpret_cast<char*>(out.data())) / 2);
    return out;
}

void AppendAnsiToWide(const char* bytes, qsizetype len, QString& out)
{
    if (!bytes)
        return;
    if (len < 0)
        len = static_cast<qsizetype>(std::strlen(bytes));
    else if (const void* zero = std::memchr(bytes, 0, static_cast<size_t>(len)))
        len = static_cast<const char*>(zero) - bytes;
    if (!IsUtf8Fast()) {
        out += AnsiToWide(bytes, len);
        return;
    }
    // UTF-8 never takes more UTF-16 units than it has bytes: decode straight into the buffer.
    const qsizetype used = out.size();
    out.resize(used + len);
    out.resize(used + TryAnsiToWide(bytes, len, reinterpret_cast<char16_t*>(out.data()) + used));
}

qsizetype TryAnsiToWide(const char* bytes, qsizetype len, char16_t* out)
{
    if (!IsUtf8Fast())
        return -1;
    const auto* in = reinterpret_cast<const unsigned char*>(bytes);
    if (const char16_t* end = DecodeWellFormedUtf8(in, in + len, out))
        return end - out;
    // Malformed bytes become what Qt's decoder makes of them, as everywhere else in the program.
    QStringDecoder decoder(
        QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    auto* begin = reinterpret_cast<QChar*>(out);
    return decoder.appendToBuffer(begin, QByteArrayView(bytes, len)) - begin;
}

} // namespace platform
