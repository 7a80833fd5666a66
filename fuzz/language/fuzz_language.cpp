// The language loader on any language file. Input: a mode byte (bit 0: the 8-bit code page is
// CP1251, else UTF-8), then the bytes of Lang/Fuzz.lng, which properties.ini names.

#include "FuzzSupport.h"

#include "platform/ProfileFile.h"
#include "settings/Language.h"

namespace {

constexpr qsizetype kMaxEntry = 511;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > kMaxFuzzInput)
        return 0;
    static const bool prepared = QDir(FuzzHome().path()).mkpath(QStringLiteral("Lang"))
        && WriteWholeFile(FuzzHome().filePath(QStringLiteral("properties.ini")), "[Properties]\r\nLang=Fuzz\r\n");
    FuzzCheck(prepared, "preparing the program folder");

    FuzzInput input(data, size);
    UseCodePageOf(input);
    const QByteArrayView bytes = input.Rest();
    FuzzCheck(WriteWholeFile(FuzzHome().filePath(QStringLiteral("Lang/Fuzz.lng")), bytes), "writing the input file");

    CTextTable table;
    table.LoadLanguage();
    const QString file = FuzzHome().filePath(QStringLiteral("Lang/Fuzz.lng"));
    // Without an "=" (in either encoding) the file has no entry, and every text is the built-in one.
    const bool noEntry = !bytes.contains('=');
    for (int i = 0; i < CTextTable::kSize; ++i) {
        const QString& text = table[i];
        FuzzCheck(text.size() <= kMaxEntry, "an entry longer than 511 characters");
        FuzzCheck(!text.contains(QStringLiteral("\\t")) && !text.contains(QStringLiteral("\\n")),
            "an escape left in an entry");
        FuzzCheck(!noEntry || text == BuiltInText(i), "a text changed by a file without entries");
        // The loader reads the section once; asked key by key, the file must give the same texts.
        const QString one = platform::GetPrivateProfileString(
            QStringLiteral("Translations"), QString::number(i), BuiltInText(i), kMaxEntry + 1, file);
        FuzzCheck(text == ExpandLanguageEscapes(one), "the loader and a single read disagree");
    }
    return 0;
}
