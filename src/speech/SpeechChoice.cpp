/*
 * Decides which speech engine to use, which offered locale serves a language setting, and how a
 * locale is named to the user. The functions keep no state and work only on the lists passed in.
 * Sorting by locale name makes the choice of a locale independent of the order in which an engine
 * reports its locales.
 */
#include "SpeechChoice.h"

#include <algorithm>

namespace {

bool Speakable(const QLocale& locale)
{
    return locale.language() != QLocale::C && locale.language() != QLocale::AnyLanguage;
}

bool ByName(const QLocale& a, const QLocale& b)
{
    return a.name() < b.name();
}

QString NativeLanguageName(const QLocale& locale)
{
    const QString name = locale.nativeLanguageName();
    return name.isEmpty() ? QLocale::languageToString(locale.language()) : name;
}

} // namespace

QString ChooseSpeechEngine(const QStringList& installed, const QString& wanted)
{
    // An engine asked for by name is never replaced by another: if it is not installed, the result
    // is empty.
    if (!wanted.isEmpty())
        return installed.contains(wanted) ? wanted : QString();
    for (const char* preferred : { "speechd", "flite" }) {
        const QString name = QString::fromLatin1(preferred);
        if (installed.contains(name))
            return name;
    }
    if (installed.isEmpty())
        return QString();
    // The first name in sort order, whatever the order of the list.
    return *std::min_element(installed.begin(), installed.end());
}

std::optional<QLocale> ResolveSpeechLocale(const QList<QLocale>& offered, const QString& setting)
{
    const QString name = setting.trimmed();
    if (name.isEmpty())
        return std::nullopt;
    const QLocale wanted(name);
    // QLocale turns a name it does not know into the C locale, which ends here.
    if (!Speakable(wanted))
        return std::nullopt;
    const QList<QLocale> speakable = SpeakableLocales(offered);
    for (const QLocale& locale : speakable) {
        if (locale.language() == wanted.language() && locale.territory() == wanted.territory())
            return locale;
    }
    // No locale matches the territory, so the first by name with the same language serves: for
    // "en_NZ" with en_GB and en_AU offered, that is en_AU.
    for (const QLocale& locale : speakable) {
        if (locale.language() == wanted.language())
            return locale;
    }
    return std::nullopt;
}

QList<QLocale> SpeakableLocales(const QList<QLocale>& locales)
{
    QList<QLocale> speakable;
    for (const QLocale& locale : locales) {
        if (Speakable(locale) && !speakable.contains(locale))
            speakable << locale;
    }
    std::sort(speakable.begin(), speakable.end(), ByName);
    return speakable;
}

QString LocaleDisplayName(const QLocale& locale)
{
    QString language = NativeLanguageName(locale);
    if (!language.isEmpty())
        language[0] = language[0].toUpper();
    // The country only where the name of the language does not tell it already: "American English"
    // and "British English" need none, Swiss French does.
    const QLocale usual(locale.language());
    const QLocale::Territory territory = locale.territory();
    // The usual locale is the one QLocale picks from the language alone. A territory is added only
    // if it differs from that one's, is a real country, and both locales give the language the
    // same native name.
    if (territory == usual.territory() || territory == QLocale::AnyTerritory || territory == QLocale::World
        || NativeLanguageName(locale) != NativeLanguageName(usual))
        return language;
    QString country = locale.nativeTerritoryName();
    if (country.isEmpty())
        country = QLocale::territoryToString(territory);
    return QStringLiteral("%1 (%2)").arg(language, country);
}
