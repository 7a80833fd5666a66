/*
 * Turns settings text into the values the running program holds. LoadSettings fills the record
 * from the settings service, which supplies what a missing key means. Both parsers accept any text
 * and report no error: one stops at the first character that does not fit, the other gives up the
 * whole text for it.
 */
#include "Settings.h"

#include "SettingsService.h"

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
    // Capping one past the largest int keeps the product far from 64-bit overflow however many
    // digits follow. The extra one matters for the sign: 2147483648 negated is exactly the lowest
    // int, while positive it is clamped to 2147483647.
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i)
        magnitude = std::min(magnitude * 10 + (text[i].unicode() - u'0'), kMax + 1);

    const qint64 value = negative ? -magnitude : magnitude;
    return static_cast<int>(std::clamp(value, kMin, kMax));
}

void CSettingsRecord::LoadSettings()
{
    const SettingsService service;
    // The language as stored: nothing reads it here; the text table reads the language itself.
    m_strLang = service.Stored(settings::kLang);
    m_nTimerMin = service.Number(settings::kTimerMin);
    m_nTimerMax = service.Number(settings::kTimerMax);
    m_nTAutoClose = service.Number(settings::kTAutoClose);
    m_nNotShow = service.Number(settings::kNotShow);
    m_nLearningMode = service.Number(settings::kLearningMode);
    m_nDirection = service.Number(settings::kDirection);
    m_bHoldWhenBusy = service.Number(settings::kHoldWhenBusy) != 0;
    m_nPauseUntil = ParsePauseUntil(service.Text(settings::kPauseUntil));
    m_strQuietFrom = service.Text(settings::kQuietFrom);
    m_strQuietTo = service.Text(settings::kQuietTo);
}

qint64 ParsePauseUntil(const QString& text)
{
    const QString digits = text.trimmed();
    // Twelve digits give at most 999999999999, so the loop below cannot overflow and needs no
    // check. A sign or an inner blank ends in 0 as well.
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
