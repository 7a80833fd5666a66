#include "SettingsSchema.h"

#include <QRegularExpression>

#include <algorithm>
#include <limits>

int ParseSettingNumber(const QString& text)
{
    constexpr qint64 kMax = std::numeric_limits<int>::max();
    constexpr qint64 kMin = std::numeric_limits<int>::min();

    qsizetype i = 0;
    auto isSpace = [](QChar c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); };
    while (i < text.size() && isSpace(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        negative = text[i++] == u'-';

    // Past the 32-bit range the value only needs to stay there, so it stops growing.
    qint64 magnitude = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i)
        magnitude = std::min(magnitude * 10 + (text[i].unicode() - u'0'), kMax + 1);

    const qint64 value = negative ? -magnitude : magnitude;
    return static_cast<int>(std::clamp(value, kMin, kMax));
}

QTime ParseQuietTime(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral("^\\s*([0-9]{1,2}):([0-9]{2})\\s*$"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return {};
    // QTime(h, m) is invalid for hours past 23 or minutes past 59.
    return QTime(match.captured(1).toInt(), match.captured(2).toInt());
}

qint64 ParsePauseUntil(const QString& text)
{
    const QString digits = text.trimmed();
    if (digits.isEmpty() || digits.size() > 12)
        return 0;
    qint64 value = 0;
    for (const QChar c : digits) {
        if (c < u'0' || c > u'9')
            return 0;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

int NumberSetting::Parse(const QString& text) const
{
    return std::clamp(ParseSettingNumber(text), min, max);
}

QTime TimeSetting::Parse(const QString& text) const
{
    return ParseQuietTime(text);
}

qint64 InstantSetting::Parse(const QString& text) const
{
    return ParsePauseUntil(text);
}
