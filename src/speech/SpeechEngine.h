#pragma once

#include <QList>
#include <QLocale>
#include <QObject>
#include <QString>

// How far the program's speech engine has come. It is looked for and opened only when something
// needs it, and never on the user-interface thread's time.
enum class SpeechStatus {
    NotLooked, // nothing done yet
    Looking, // looking whether an engine is installed
    Installed, // an engine is installed and not opened yet
    Opening, // being opened
    Ready, // open, with the locales it offers
    Unavailable, // none is installed, it could not be opened, or it offers no voice
};

// The seam between the program and a speech engine. Every call returns at once; what the engine
// turns out to be comes back through statusChanged, on the thread the object lives in. One engine
// serves the whole program (ProgramSpeechEngine), and it says one text at a time: a new one stops
// the one before.
class SpeechEngine : public QObject {
    Q_OBJECT

public:
    ~SpeechEngine() override;

    SpeechStatus Status() const { return m_status; }
    // The locales the engine offers, once it is Ready; never empty then.
    const QList<QLocale>& Locales() const { return m_locales; }

    // Looks whether an engine is installed, without opening it. Only the first call does anything.
    void Look();
    // Opens the engine, looking first where that has not been done. Only the first call does
    // anything.
    void Open();
    // Says text in locale, stopping what was being said, when the engine is Ready; otherwise
    // nothing. owner stands for whoever asks, for Stop.
    void Say(const QString& text, const QLocale& locale, const void* owner);
    // Stops the speech when owner asked for the text said last; otherwise nothing.
    void Stop(const void* owner);

signals:
    void statusChanged(SpeechStatus status);

protected:
    explicit SpeechEngine(QObject* parent = nullptr);

    // The engine's own part, each called from the calls above. DoLook ends, at once or later, in
    // Looked; DoOpen in Opened.
    virtual void DoLook() = 0;
    virtual void DoOpen() = 0;
    virtual void DoSay(const QString& text, const QLocale& locale) = 0;
    virtual void DoStop() = 0;

    // Whether an engine is installed.
    void Looked(bool installed);
    // The locales the opened engine offers; none when it could not be opened or has no voice.
    void Opened(const QList<QLocale>& locales);

private:
    void SetStatus(SpeechStatus status);

    SpeechStatus m_status = SpeechStatus::NotLooked;
    QList<QLocale> m_locales;
    bool m_bOpenWanted = false;
    const void* m_pLastOwner = nullptr;
};
