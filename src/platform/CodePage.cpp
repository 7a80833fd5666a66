#include "CodePage.h"

#include <QMutex>
#include <QStringDecoder>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

namespace platform {

namespace {

constexpr char kUtf16[] = "UTF-16LE";

struct Choice {
    QByteArray name;
    bool utf8 = true;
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

Choice Choose()
{
    QByteArray name = qgetenv("LEXIBELL_CODEPAGE").trimmed();
    if (name.isEmpty() || !IconvKnows(name))
        name = LocaleCodeset();
    if (!IconvKnows(name))
        name = "UTF-8";
    return { name, IsUtf8Name(name) };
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

QByteArray WideToAnsi(QStringView text)
{
    if (IsUtf8Fast())
        return text.toUtf8();
    const Choice choice = Current();

    thread_local Converter converter(true);
    iconv_t cd = converter.Get(choice.name);
    QByteArray out;
    if (cd == reinterpret_cast<iconv_t>(-1))
        return out;

    out.resize(text.size() * 2 + 16);
    char* in = const_cast<char*>(reinterpret_cast<const char*>(text.utf16()));
    size_t inLeft = static_cast<size_t>(text.size()) * 2;
    char* dst = out.data();
    size_t outLeft = static_cast<size_t>(out.size());
    while (inLeft > 0) {
        if (iconv(cd, &in, &inLeft, &dst, &outLeft) != static_cast<size_t>(-1))
            break;
        if (errno == E2BIG) {
            const qsizetype used = dst - out.data();
            out.resize(out.size() * 2);
            dst = out.data() + used;
            outLeft = static_cast<size_t>(out.size() - used);
            continue;
        }
        // A character the code page lacks (or a broken surrogate): one "?" in its place.
        if (outLeft == 0) {
            const qsizetype used = dst - out.data();
            out.resize(out.size() + 16);
            dst = out.data() + used;
            outLeft = static_cast<size_t>(out.size() - used);
        }
        *dst++ = '?';
        --outLeft;
        auto unitAt = [&](size_t at) {
            return static_cast<char16_t>(
                static_cast<unsigned char>(in[at]) | (static_cast<unsigned char>(in[at + 1]) << 8));
        };
        // A whole pair stands for one character; a lone half must not swallow the character after it.
        const size_t skip
            = (QChar::isHighSurrogate(unitAt(0)) && inLeft >= 4 && QChar::isLowSurrogate(unitAt(2))) ? 4 : 2;
        in += skip;
        inLeft -= skip;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    out.resize(dst - out.data());
    return out;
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
    while (inLeft > 0) {
        if (iconv(cd, &in, &inLeft, &dst, &outLeft) != static_cast<size_t>(-1))
            break;
        if (errno == E2BIG) {
            grow(out.size() + 8);
            continue;
        }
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
