#pragma once

#include "SpeechEngine.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class SettingsStore;
struct QuizQuestion;

// The pronunciation settings.
struct SpeechSettings {
    // SayNewWords: each newly shown question's word is said at once.
    bool sayNewWords = false;
    // SpeechLanguage: the vocabulary's language, a locale name.
    QString language;
};
SpeechSettings ReadSpeechSettings(const SettingsStore& settings);

// The speech of one quiz window: what may be said (the question's word, never a meaning), when
// (on request; of its own accord for each new question when SayNewWords is on), and in which
// locale (the word's list's, else SpeechLanguage; among those the engine offers). The window shows a button while
// CanSay() and tells this object what it shows; the engine does the rest, on its own time.
//  - A word that is the answer sought (a question that shows a meaning) may be said only once the
//    question has its verdict.
//  - A new question, or none, stops the old word, when this window said it.
//  - The engine is looked for when the first word is shown and opened only when a word is to be
//    said; a word asked for before the engine is open is said once it is, if its question is
//    still there.
class WordSpeech : public QObject {
    Q_OBJECT

public:
    using SettingsSource = std::function<SpeechSettings()>;

    // settings: asked at each new question and each request.
    WordSpeech(SpeechEngine* engine, SettingsSource settings, QObject* parent = nullptr);
    // Stops the word this object said.
    ~WordSpeech() override;

    // A new question is up: the old word stops, the new one is said when SayNewWords is on.
    void QuestionShown(const QuizQuestion& question);
    // The question has its verdict: a word that was the answer sought may now be said (and is,
    // when SayNewWords is on).
    void VerdictShown();
    // No question is up any more (none could be drawn, or the window went): nothing to say.
    void QuestionGone();
    // The settings may have changed: read them again.
    void SettingsChanged();

    // Says the word, as the button asks: at once, or once the engine is open.
    void SayWord();
    // Whether there is a word to say and the engine may say it: installed, not yet opened, or
    // open with a voice for the word's language.
    bool CanSay() const { return m_bCanSay; }

signals:
    void canSayChanged(bool canSay);

private:
    // The language the word is said in: its list's, else the setting's.
    QString Language() const;
    bool WordSayable() const;
    void SayWhenReady();
    void OnEngineStatus(SpeechStatus status);
    void Update();

    QPointer<SpeechEngine> m_pEngine;
    SettingsSource m_settingsSource;
    SpeechSettings m_settings;
    QString m_strWord;
    QString m_strWordLocale;
    bool m_bWordIsAnswer = false;
    bool m_bDecided = false;
    // To be said once the engine is open.
    bool m_bPending = false;
    bool m_bCanSay = false;
};
