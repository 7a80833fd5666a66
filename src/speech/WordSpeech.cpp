/*
 * Turns what a quiz window reports (question shown, verdict, question gone) into requests to the
 * speech engine. Each event updates the word's state, may go through SayWhenReady, and ends in
 * Update, which works out anew whether the word can be said. If the engine is not open yet, the
 * word is marked pending and OnEngineStatus takes it up at Ready.
 */
#include "WordSpeech.h"

#include "SpeechChoice.h"
#include "quiz/Quiz.h"
#include "settings/SettingsStore.h"

#include <utility>

SpeechSettings ReadSpeechSettings(const SettingsStore& settings)
{
    return { settings.Number(settings::kSayNewWords) != 0, settings.Text(settings::kSpeechLanguage) };
}

WordSpeech::WordSpeech(SpeechEngine* engine, SettingsSource settings, QObject* parent)
    : QObject(parent)
    , m_pEngine(engine)
    , m_settingsSource(std::move(settings))
{
    if (m_pEngine)
        connect(m_pEngine, &SpeechEngine::statusChanged, this, &WordSpeech::OnEngineStatus);
}

WordSpeech::~WordSpeech()
{
    if (m_pEngine)
        m_pEngine->Stop(this);
}

void WordSpeech::QuestionShown(const QuizQuestion& question)
{
    if (m_pEngine)
        m_pEngine->Stop(this);
    m_strWord = question.word;
    m_strWordLocale = question.wordLocale;
    m_bWordIsAnswer = question.reversed;
    m_bDecided = false;
    // A request still waiting for the engine belonged to the previous word; left set, it would
    // have the new word said unasked at Ready.
    m_bPending = false;
    m_settings = m_settingsSource();
    if (m_pEngine && !m_strWord.isEmpty())
        m_pEngine->Look();
    if (m_settings.sayNewWords && WordSayable())
        SayWhenReady();
    Update();
}

void WordSpeech::VerdictShown()
{
    if (m_bDecided)
        return;
    m_bDecided = true;
    // Only an answer word is said here; any other was already handled in QuestionShown.
    if (m_bWordIsAnswer && m_settings.sayNewWords && WordSayable())
        SayWhenReady();
    Update();
}

void WordSpeech::QuestionGone()
{
    if (m_pEngine)
        m_pEngine->Stop(this);
    m_strWord.clear();
    m_bPending = false;
    Update();
}

void WordSpeech::SettingsChanged()
{
    m_settings = m_settingsSource();
    Update();
}

void WordSpeech::SayWord()
{
    m_settings = m_settingsSource();
    if (WordSayable())
        SayWhenReady();
    Update();
}

QString WordSpeech::Language() const
{
    return m_strWordLocale.isEmpty() ? m_settings.language : m_strWordLocale;
}

bool WordSpeech::WordSayable() const
{
    // With reversed set, this is false from QuestionShown until VerdictShown, so neither the
    // button nor a late Ready gives the answer away.
    return !m_strWord.isEmpty() && (!m_bWordIsAnswer || m_bDecided);
}

void WordSpeech::SayWhenReady()
{
    if (!m_pEngine)
        return;
    if (m_pEngine->Status() != SpeechStatus::Ready) {
        // Set before Open, because the engine may report Ready within that call and OnEngineStatus
        // says only a pending word.
        m_bPending = true;
        m_pEngine->Open();
        return;
    }
    m_bPending = false;
    // Without a voice for the language the request is dropped, not kept pending.
    if (const std::optional<QLocale> locale = ResolveSpeechLocale(m_pEngine->Locales(), Language()))
        m_pEngine->Say(m_strWord, *locale, this);
}

void WordSpeech::OnEngineStatus(SpeechStatus status)
{
    if (status == SpeechStatus::Ready && m_bPending && WordSayable())
        SayWhenReady();
    if (status == SpeechStatus::Unavailable)
        m_bPending = false;
    Update();
}

void WordSpeech::Update()
{
    bool canSay = false;
    if (m_pEngine && WordSayable()) {
        switch (m_pEngine->Status()) {
        case SpeechStatus::Installed:
        case SpeechStatus::Opening:
            canSay = true;
            break;
        case SpeechStatus::Ready:
            // Once the voices are known, a settings change alone can flip this, as Language may
            // fall back to the setting.
            canSay = ResolveSpeechLocale(m_pEngine->Locales(), Language()).has_value();
            break;
        case SpeechStatus::NotLooked:
        case SpeechStatus::Looking:
        case SpeechStatus::Unavailable:
            break;
        }
    }
    if (canSay == m_bCanSay)
        return;
    m_bCanSay = canSay;
    emit canSayChanged(canSay);
}
