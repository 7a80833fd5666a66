// The code-page conversions both ways. Input: a mode byte (bit 0: CP1251, else UTF-8), then bytes that
// are converted as code-page text, and read again as UTF-16LE units that are converted to the code page.

#include "FuzzSupport.h"

#include <QStringView>
#include <QUtf8StringView>

namespace {

// The text up to its first zero byte, where every conversion from the code page ends.
QByteArrayView UpToZero(QByteArrayView bytes)
{
    const qsizetype zero = bytes.indexOf('\0');
    return zero < 0 ? bytes : bytes.first(zero);
}

void CheckFromCodePage(QByteArrayView bytes, bool utf8)
{
    const QString text = platform::AnsiToWide(bytes.data(), bytes.size());
    const QByteArrayView text8 = UpToZero(bytes);
    FuzzCheck(text == platform::AnsiToWide(text8.toByteArray()), "the conversion went past the first zero byte");

    QString appended = QStringLiteral("head");
    platform::AppendAnsiToWide(bytes.data(), bytes.size(), appended);
    FuzzCheck(appended == QStringLiteral("head") + text, "appending converted differently");

    // Bytes the code page decodes go back to the very same bytes.
    const bool decodable = utf8 ? QUtf8StringView(text8.data(), text8.size()).isValidUtf8()
                                : !text.contains(QChar::ReplacementCharacter);
    if (decodable)
        FuzzCheck(platform::WideToAnsi(text) == text8, "decoded text does not encode to its bytes");
}

void CheckToCodePage(QStringView text)
{
    // Each character the code page has comes back as itself, any other one (a pair of surrogates, a
    // lone half) as one "?", which swallows nothing after it.
    const QString back = platform::AnsiToWide(platform::WideToAnsi(text));
    qsizetype b = 0;
    for (qsizetype t = 0; t < text.size(); ++t) {
        const bool pair = text[t].isHighSurrogate() && t + 1 < text.size() && text[t + 1].isLowSurrogate();
        if (text[t].unicode() == 0)
            return; // the way back ends here
        FuzzCheck(b < back.size(), "characters lost on the way through the code page");
        if (back[b] == u'?' && !(text[t] == u'?')) {
            b += 1;
            t += pair ? 1 : 0;
            continue;
        }
        FuzzCheck(back[b] == text[t], "a character changed on the way through the code page");
        if (pair) {
            FuzzCheck(b + 1 < back.size() && back[b + 1] == text[t + 1], "a pair changed on the way");
            ++t;
            ++b;
        }
        ++b;
    }
    FuzzCheck(b == back.size(), "characters added on the way through the code page");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > kMaxFuzzInput)
        return 0;
    FuzzInput input(data, size);
    const bool utf8 = UseCodePageOf(input);
    FuzzCheck(platform::CodePageIsUtf8() == utf8, "the code page was not chosen");
    const QByteArrayView bytes = input.Rest();
    CheckFromCodePage(bytes, utf8);
    const QByteArray units = bytes.first(bytes.size() / 2 * 2).toByteArray();
    CheckToCodePage(QStringView(reinterpret_cast<const char16_t*>(units.constData()), units.size() / 2));
    return 0;
}
