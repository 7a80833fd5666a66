#pragma once

#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <optional>

// The choices the program makes about speech, apart from any engine.

// The engine to use among those installed (the names the speech plug-ins give): the one wanted
// when one is named (LEXIBELL_SPEECH_ENGINE), and then only when it is installed; otherwise the
// speech service ("speechd", which has voices for many languages), then the small English
// synthesizer ("flite"), then the first name in code point order. Empty: none to use.
QString ChooseSpeechEngine(const QStringList& installed, const QString& wanted);

// The locale to speak the vocabulary's language in, among those the engine offers: the setting
// (a locale name such as "en_US" or "ru") exactly, language and country; otherwise the first, by
// name, of the same language. None when the setting names no language or the engine offers none
// of that language.
std::optional<QLocale> ResolveSpeechLocale(const QList<QLocale>& offered, const QString& setting);

// The locales worth offering: without "C" and locales of no language, each once, by name.
QList<QLocale> SpeakableLocales(const QList<QLocale>& locales);

// How a locale is shown in a list: its language as its speakers write it, capitalised, and the
// country where the language's name does not tell it, e.g. "Русский", "British English",
// "Français (Suisse)".
QString LocaleDisplayName(const QLocale& locale);
