#pragma once

#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>

// The text-to-speech object of the speech thread. It is Qt's text-to-speech, kept in a module of its
// own (kSpeechModule), loaded when speech is first looked for: Qt's text-to-speech library is loaded
// at no start of the program. A voice is made, used and deleted on one thread.
class SpeechVoice {
public:
    virtual ~SpeechVoice() = default;

    // Whether the engine opened (and did not fail since).
    virtual bool IsOpen() const = 0;
    virtual QList<QLocale> Locales() const = 0;
    // Says text in locale at once, ending whatever was being said.
    virtual void Say(const QString& text, const QLocale& locale) = 0;
    virtual void Stop() = 0;
};

// The module's functions: the names of the speech engines installed (the speech plug-ins'), and a
// voice of one of them, which the caller deletes.
using SpeechEnginesFunction = QStringList();
using OpenVoiceFunction = SpeechVoice*(const QString& engine);

inline constexpr char kSpeechModule[] = "lexibell-speech";
inline constexpr char kSpeechEnginesSymbol[] = "LexibellSpeechEngines";
inline constexpr char kOpenVoiceSymbol[] = "LexibellOpenVoice";
