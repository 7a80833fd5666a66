/*
 * Wraps Qt's text-to-speech behind the SpeechVoice interface and exports two functions with C
 * linkage, so that their names stay unmangled: one lists the engine names, the other makes a voice
 * for such a name.
 */
#include "SpeechVoice.h"

#include <QTextToSpeech>

namespace {

class QtVoice : public SpeechVoice {
public:
    explicit QtVoice(const QString& engine)
        : m_speech(engine)
    {
    }

    // Asks the state anew each time, so an error that comes after opening counts too.
    bool IsOpen() const override { return m_speech.state() != QTextToSpeech::Error; }
    QList<QLocale> Locales() const override { return m_speech.availableLocales(); }

    void Say(const QString& text, const QLocale& locale) override
    {
        // The speech service says texts one after another; a new word replaces the old one.
        m_speech.stop(QTextToSpeech::BoundaryHint::Immediate);
        if (m_speech.locale() != locale)
            m_speech.setLocale(locale);
        m_speech.say(text);
    }

    void Stop() override { m_speech.stop(QTextToSpeech::BoundaryHint::Immediate); }

private:
    QTextToSpeech m_speech;
};

} // namespace

extern "C" Q_DECL_EXPORT QStringList LexibellSpeechEngines()
{
    return QTextToSpeech::availableEngines();
}

// Returns an object even if the engine failed to start; IsOpen tells. No pointer to it is kept
// here.
extern "C" Q_DECL_EXPORT SpeechVoice* LexibellOpenVoice(const QString& engine)
{
    return new QtVoice(engine);
}
