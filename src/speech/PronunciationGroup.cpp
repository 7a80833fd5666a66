#include "PronunciationGroup.h"

#include "QtSpeechEngine.h"
#include "SpeechChoice.h"
#include "resource.h"
#include "settings/Language.h"
#include "settings/SettingsService.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QPointer>

#include <algorithm>
#include <functional>
#include <optional>
#include <utility>

namespace {

// A list that opens the speech engine when the user opens it.
class LanguageList : public QComboBox {
public:
    LanguageList(SpeechEngine& engine, QWidget* parent)
        : QComboBox(parent)
        , m_pEngine(&engine)
    {
    }

    void showPopup() override
    {
        if (m_pEngine)
            m_pEngine->Open();
        QComboBox::showPopup();
    }

private:
    QPointer<SpeechEngine> m_pEngine;
};

// Keeps the list of languages in step with the engine, and the value the user chose.
class LanguageChoice : public QObject {
public:
    LanguageChoice(const CTextTable& texts, SpeechEngine& engine, QComboBox* list, QLabel* note)
        : QObject(list)
        , m_texts(texts)
        , m_pEngine(&engine)
        , m_pList(list)
        , m_pNote(note)
        , m_strChosen(SettingsService().Stored(settings::kSpeechLanguage))
        , m_strLanguage(SettingsService().Text(settings::kSpeechLanguage))
    {
        connect(list, &QComboBox::activated, this, [this](int index) {
            m_strChosen = m_pList->itemData(index).toString();
            m_strLanguage = m_strChosen;
            Fill();
        });
        connect(&engine, &SpeechEngine::statusChanged, this, [this] { Fill(); });
        Fill();
        engine.Look();
    }

    // The text to store: what the file held, until the user picks a language.
    QString Chosen() const { return m_strChosen; }

private:
    void Fill()
    {
        const SpeechStatus status = m_pEngine ? m_pEngine->Status() : SpeechStatus::Unavailable;
        const QList<QLocale> offered = status == SpeechStatus::Ready ? m_pEngine->Locales() : QList<QLocale>();
        const std::optional<QLocale> resolved = ResolveSpeechLocale(offered, m_strLanguage);

        QList<std::pair<QString, QString>> items; // shown, stored
        for (const QLocale& locale : offered)
            items.append({ LocaleDisplayName(locale), locale.name() });
        std::sort(items.begin(), items.end(),
            [](const auto& a, const auto& b) { return QString::localeAwareCompare(a.first, b.first) < 0; });
        QString selected = resolved ? resolved->name() : m_strLanguage;
        if (!resolved) {
            // The language set, which the engine does not offer (or not yet): shown first.
            const QLocale wanted(m_strLanguage);
            const bool known = wanted.language() != QLocale::C && !m_strLanguage.trimmed().isEmpty();
            items.prepend({ known ? LocaleDisplayName(wanted) : m_strLanguage, m_strLanguage });
        }

        m_pList->clear();
        for (const auto& [shown, stored] : items)
            m_pList->addItem(shown, stored);
        m_pList->setCurrentIndex(std::max(0, m_pList->findData(selected)));
        m_pList->setEnabled(status != SpeechStatus::Unavailable);

        QString note;
        if (status == SpeechStatus::Unavailable)
            note = m_texts[UiText::NoSpeechEngine];
        else if (status == SpeechStatus::Ready && !resolved)
            note = m_texts[UiText::NoVoiceForLanguage];
        m_pNote->setText(note);
        m_pNote->setVisible(!note.isEmpty());
    }

    const CTextTable& m_texts;
    QPointer<SpeechEngine> m_pEngine;
    QComboBox* m_pList;
    QLabel* m_pNote;
    QString m_strChosen;
    // The language the list shows: the chosen one, or the setting's value.
    QString m_strLanguage;
};

} // namespace

SettingsGroupBox* MakePronunciationGroup(const CTextTable& texts, QWidget* parent)
{
    auto* group = new SettingsGroupBox(texts[UiText::PronunciationGroup], parent);
    group->setObjectName(QStringLiteral("pronunciation"));
    group->AddFlag(settings::kSayNewWords, texts[UiText::SayNewWords]);

    SpeechEngine& engine = ProgramSpeechEngine();
    auto* list = new LanguageList(engine, group);
    list->setObjectName(QStringLiteral("speechLanguage"));
    // Some hundred languages: the box keeps a sensible width, the opened list shows them whole.
    list->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    list->setMinimumContentsLength(20);
    group->Form()->addRow(texts[UiText::SpeechLanguageLabel], list);
    auto* note = new QLabel(group);
    note->setObjectName(QStringLiteral("speechNote"));
    note->setWordWrap(true);
    group->Form()->addRow(note);

    auto* choice = new LanguageChoice(texts, engine, list, note);
    group->Bind(settings::kSpeechLanguage, [choice] { return choice->Chosen(); });
    return group;
}
