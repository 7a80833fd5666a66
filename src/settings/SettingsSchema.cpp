#include "SettingsSchema.h"

#include <algorithm>
#include <limits>

namespace {

// The blanks of the settings file's values: space, tab, line break, vertical tab, form feed, return.
bool IsBlank(QChar c)
{
    return c == u' ' || (c >= u'\t' && c <= u'\r');
}

bool IsDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

} // namespace

int ParseSettingNumber(const QString& text)
{
    constexpr qint64 kMax = std::numeric_limits<int>::max();
    constexpr qint64 kMin = std::numeric_limits<int>::min();

    qsizetype i = 0;
    while (i < text.size() && IsBlank(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        negative = text[i++] == u'-';

    // Past the 32-bit range the value only needs to stay there, so it stops growing.
    qint64 magnitude = 0;
    for (; i < text.size() && IsDigit(text[i]); ++i)
        magnitude = std::min(magnitude * 10 + (text[i].unicode() - u'0'), kMax + 1);

    const qint64 value = negative ? -magnitude : magnitude;
    return static_cast<int>(std::clamp(value, kMin, kMax));
}

QTime ParseQuietTime(const QString& text)
{
    // Blanks, one or two digits, a colon, two digits, blanks. Read by hand: every start reads the
    // quiet hours, and a regular expression would load and compile its engine for them.
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && IsBlank(text[begin]))
        ++begin;
    while (end > begin && IsBlank(text[end - 1]))
        --end;
    const QStringView time = QStringView(text).sliced(begin, end - begin);
    const qsizetype colon = time.indexOf(u':');
    if (colon < 1 || colon > 2 || time.size() - colon - 1 != 2)
        return {};
    int hour = 0;
    int minute = 0;
    for (qsizetype i = 0; i < time.size(); ++i) {
        if (i == colon)
            continue;
        if (!IsDigit(time[i]))
            return {};
        int& part = i < colon ? hour : minute;
        part = part * 10 + (time[i].unicode() - u'0');
    }
    // QTime(h, m) is invalid for hours past 23 or minutes past 59.
    return QTime(hour, minute);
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
