// A text-to-speech plug-in for the tests only: an engine that makes no sound and writes what it is
// asked to do, one line each, to the file LEXIBELL_TEST_SPEECH_LOG names (looked up at every line,
// so that each test can have its own file):
//   opening              a slow engine is being made (LEXIBELL_TEST_SPEECH_OPEN_MS)
//   open                 the engine was made
//   say <locale> <text>  a text to say, in the engine's locale then
//   stop <text>          the text being said was stopped
//   close                the engine was deleted
// A said text goes on "being said" until it is stopped. More variables shape the engine:
//   LEXIBELL_TEST_SPEECH_LOCALES  the locales it offers, comma-separated (default en_US,en_GB,ru_RU,de_DE,C)
//   LEXIBELL_TEST_SPEECH_FAIL     "open": the engine cannot be made; "say": every text fails
//   LEXIBELL_TEST_SPEECH_OPEN_MS  the engine takes this long to be made, as a speech service that
//                                 starts on first use does

#include <QFile>
#include <QTextToSpeechEngine>
#include <QTextToSpeechPlugin>
#include <QThread>

namespace {

void Record(const QString& line)
{
    const QString path = qEnvironmentVariable("LEXIBELL_TEST_SPEECH_LOG");
    if (path.isEmpty())
        return;
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Append))
        file.write((line + u'\n').toUtf8());
}

QList<QLocale> OfferedLocales()
{
    QString names = qEnvironmentVariable("LEXIBELL_TEST_SPEECH_LOCALES");
    if (names.isEmpty())
        names = QStringLiteral("en_US,en_GB,ru_RU,de_DE,C");
    QList<QLocale> locales;
    for (const QString& name : names.split(u',', Qt::SkipEmptyParts))
        locales << QLocale(name);
    return locales;
}

class RecordingEngine : public QTextToSpeechEngine {
public:
    explicit RecordingEngine(QObject* parent)
        : QTextToSpeechEngine(parent)
        , m_locales(OfferedLocales())
        , m_locale(QLocale::c())
    {
        Record(QStringLiteral("open"));
    }
    ~RecordingEngine() override { Record(QStringLiteral("close")); }

    QList<QLocale> availableLocales() const override { return m_locales; }
    QList<QVoice> availableVoices() const override
    {
        return { createVoice(
            QStringLiteral("test"), m_locale, QVoice::Female, QVoice::Adult, QVariant(m_locale.name())) };
    }

    void say(const QString& text) override
    {
        if (qEnvironmentVariable("LEXIBELL_TEST_SPEECH_FAIL") == QLatin1String("say")) {
            Record(QStringLiteral("fail %1").arg(text));
            m_state = QTextToSpeech::Error;
            emit errorOccurred(QTextToSpeech::ErrorReason::Playback, QStringLiteral("no sound here"));
            emit stateChanged(m_state);
            return;
        }
        Record(QStringLiteral("say %1 %2").arg(m_locale.name(), text));
        m_saying = text;
        m_state = QTextToSpeech::Speaking;
        emit stateChanged(m_state);
    }
    void stop(QTextToSpeech::BoundaryHint) override
    {
        if (m_state != QTextToSpeech::Speaking)
            return;
        Record(QStringLiteral("stop %1").arg(m_saying));
        m_saying.clear();
        m_state = QTextToSpeech::Ready;
        emit stateChanged(m_state);
    }
    void pause(QTextToSpeech::BoundaryHint) override { }
    void resume() override { }

    double rate() const override { return 0; }
    bool setRate(double) override { return false; }
    double pitch() const override { return 0; }
    bool setPitch(double) override { return false; }
    QLocale locale() const override { return m_locale; }
    bool setLocale(const QLocale& locale) override
    {
        if (!m_locales.contains(locale))
            return false;
        m_locale = locale;
        return true;
    }
    double volume() const override { return 1; }
    bool setVolume(double) override { return false; }
    QVoice voice() const override { return availableVoices().constFirst(); }
    bool setVoice(const QVoice&) override { return false; }
    QTextToSpeech::State state() const override { return m_state; }
    QTextToSpeech::ErrorReason errorReason() const override
    {
        return m_state == QTextToSpeech::Error ? QTextToSpeech::ErrorReason::Playback
                                               : QTextToSpeech::ErrorReason::NoError;
    }
    QString errorString() const override { return QString(); }

private:
    QList<QLocale> m_locales;
    QLocale m_locale;
    QString m_saying;
    QTextToSpeech::State m_state = QTextToSpeech::Ready;
};

} // namespace

class RecordingSpeechPlugin : public QObject, public QTextToSpeechPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.qt-project.qt.speech.tts.plugin/6.0" FILE "lexibelltest.json")
    Q_INTERFACES(QTextToSpeechPlugin)

public:
    QTextToSpeechEngine* createTextToSpeechEngine(
        const QVariantMap&, QObject* parent, QString* errorString) const override
    {
        if (const int ms = qEnvironmentVariableIntValue("LEXIBELL_TEST_SPEECH_OPEN_MS"); ms > 0) {
            Record(QStringLiteral("opening"));
            QThread::msleep(static_cast<unsigned long>(ms));
        }
        if (qEnvironmentVariable("LEXIBELL_TEST_SPEECH_FAIL") == QLatin1String("open")) {
            Record(QStringLiteral("open failed"));
            if (errorString)
                *errorString = QStringLiteral("no speech service here");
            return nullptr;
        }
        return new RecordingEngine(parent);
    }
};

#include "RecordingSpeechPlugin.moc"
