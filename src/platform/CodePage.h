#pragma once

#include <QByteArray>
#include <QString>

namespace platform {

// The 8-bit code page that stands in for the system's ANSI code page: the character set of
// the user's locale (the C/POSIX locale counts as UTF-8), or LEXIBELL_CODEPAGE when set
// (for example CP1251). One choice serves writing and reading, so what is written reads back.
QByteArray CodePageName();

// Is the code page UTF-8 (the usual case, which takes a fast path)?
bool CodePageIsUtf8();

// UTF-16 to the code page. A character the code page lacks becomes "?".
QByteArray WideToAnsi(QStringView text);

// Code page bytes to UTF-16, up to the first zero byte (or len bytes when len >= 0).
// Bytes the code page cannot decode become U+FFFD.
QString AnsiToWide(const char* bytes, qsizetype len = -1);
inline QString AnsiToWide(const QByteArray& bytes)
{
    return AnsiToWide(bytes.constData(), bytes.size());
}

// The same conversion, appended to out: a caller that converts many texts reuses one buffer.
void AppendAnsiToWide(const char* bytes, qsizetype len, QString& out);

// The same conversion of len bytes (none of them zero) into out, which has room for len units: all a
// UTF-8 code page ever needs. Returns the units written; -1, writing nothing, where the code page is
// not UTF-8 and may need more room (AppendAnsiToWide converts then). For callers that convert many
// short texts into a buffer of their own.
qsizetype TryAnsiToWide(const char* bytes, qsizetype len, char16_t* out);

// Choose the code page again (tests that change LEXIBELL_CODEPAGE call this).
void ResetCodePage();

} // namespace platform
