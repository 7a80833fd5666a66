#include "CPropertiesDlg.h"

#include "DialogTemplate.h"
#include "settings/FurtherSettingsDlg.h"
#include "settings/Language.h"
#include "settings/SettingsStore.h"

#include <QComboBox>
#include <QPushButton>

#include <array>
#include <utility>

namespace {

constexpr std::array<std::pair<int, int>, 9> kControlTexts { {
    { IDC_LANG_LABEL, UiText::LanguageLabel },
    { IDC_FREQUENCY_LABEL, UiText::FrequencyLabel },
    { IDC_MIN_LABEL, UiText::MinLabel },
    { IDC_MAX_LABEL, UiText::MaxLabel },
    { IDC_AUTOCLOSE_LABEL, UiText::AutoCloseLabel },
    { IDC_NOTSHOW_LABEL, UiText::NotShowLabel },
    { IDOK, UiText::Apply },
    { IDCANCEL, UiText::Cancel },
    { IDC_MORE_SETTINGS, UiText::MoreSettings },
} };

// A sorted list's place for a new item: after every item that does not sort after it, by the
// user's locale and without regard to case.
void AddSortedItem(QComboBox* combo, const QString& text)
{
    const QString key = text.toCaseFolded();
    int pos = 0;
    while (pos < combo->count() && QString::localeAwareCompare(combo->itemText(pos).toCaseFolded(), key) <= 0)
        ++pos;
    combo->insertItem(pos, text);
}

// Selects the first item from the top whose text begins with the value, without regard to
// case; leaves the list without selection when none does or the value is empty.
void SelectByPrefix(QComboBox* combo, const QString& value)
{
    int found = -1;
    if (!value.isEmpty()) {
        for (int i = 0; i < combo->count(); ++i) {
            if (combo->itemText(i).startsWith(value, Qt::CaseInsensitive)) {
                found = i;
                break;
            }
        }
    }
    combo->setCurrentIndex(found);
}

QString SelectedText(const QComboBox* combo)
{
    const int index = combo->currentIndex();
    return index < 0 ? QString() : combo->itemText(index);
}

} // namespace

CPropertiesDlg::CPropertiesDlg(const CTextTable& texts, SettingsStore& settings, QWidget* parent)
    : platform::CDialog(IDD_PROPERTIES, parent)
    , m_texts(texts)
    , m_settings(settings)
    , m_furtherGroups(FurtherSettingsGroups())
{
}

CPropertiesDlg::~CPropertiesDlg() = default;

void CPropertiesDlg::DoDataExchange()
{
    m_comboLang = Item<QComboBox>(IDC_LANG);
    m_comboTimerMin = Item<QComboBox>(IDC_TIMER_MIN);
    m_comboTimerMax = Item<QComboBox>(IDC_TIMER_MAX);
    m_comboAutoClose = Item<QComboBox>(IDC_AUTOCLOSE);
    Q_ASSERT(m_comboLang && m_comboTimerMin && m_comboTimerMax && m_comboAutoClose);
}

bool CPropertiesDlg::OnInitDialog()
{
    platform::CDialog::OnInitDialog();
    DoDataExchange();

    for (const auto& [id, index] : kControlTexts)
        SetDlgItemText(id, m_texts[index]);
    SetWindowText(m_texts[UiText::Settings]);

    AddSortedItem(m_comboLang, m_texts[UiText::FirstLanguage]);
    AddSortedItem(m_comboLang, m_texts[UiText::SecondLanguage]);
    for (QComboBox* combo : { m_comboTimerMin, m_comboTimerMax })
        for (const char* item : settings::kTimerChoices)
            combo->addItem(QString::fromLatin1(item));
    for (const char* item : settings::kTAutoCloseChoices)
        m_comboAutoClose->addItem(QString::fromLatin1(item));

    // The stored texts as the file holds them now, read in one pass: a missing key selects nothing and
    // leaves the field empty. The running program goes on with what it read until the user confirms.
    SettingsStore stored;
    stored.Load();
    const std::array<std::pair<const SettingKey*, QComboBox*>, 4> lookups { {
        { &settings::kLang, m_comboLang },
        { &settings::kTimerMin, m_comboTimerMin },
        { &settings::kTimerMax, m_comboTimerMax },
        { &settings::kTAutoClose, m_comboAutoClose },
    } };
    for (const auto& [key, combo] : lookups)
        SelectByPrefix(combo, stored.Stored(*key));
    SetDlgItemText(IDC_NOTSHOW, stored.Stored(settings::kNotShow));
    return true;
}

void CPropertiesDlg::OnCommand(int id)
{
    if (id == IDC_MORE_SETTINGS)
        OpenFurtherSettings();
    else
        platform::CDialog::OnCommand(id);
}

void CPropertiesDlg::OpenFurtherSettings()
{
    if (m_pFurther)
        return;
    // Modal to this dialog, finished without a nested event loop.
    m_pFurther = new FurtherSettingsDlg(m_texts, m_furtherGroups, this);
    m_pFurther->setAttribute(Qt::WA_DeleteOnClose);
    FurtherSettingsDlg* further = m_pFurther;
    connect(further, &QDialog::finished, this, [this, further](int result) {
        m_pFurther = nullptr;
        if (result == IDOK && further->Wrote()) {
            // What they wrote holds at once, for every reader of the settings.
            m_settings.Load();
            emit furtherSettingsWritten();
        }
    });
    m_pFurther->setWindowModality(Qt::WindowModal);
    m_pFurther->show();
}

void CPropertiesDlg::OnOK()
{
    QString lang = SelectedText(m_comboLang);
    // A translation that names the built-in language in English still means the built-in one.
    if (lang == QLatin1String("Russian"))
        lang = QStringLiteral("Русский");
    // All five, in this order, as the controls hold them: nothing is checked.
    m_settings.Store({
        { settings::kLang, lang },
        { settings::kTimerMin, SelectedText(m_comboTimerMin) },
        { settings::kTimerMax, SelectedText(m_comboTimerMax) },
        { settings::kTAutoClose, SelectedText(m_comboAutoClose) },
        { settings::kNotShow, GetDlgItemText(IDC_NOTSHOW) },
    });
    platform::CDialog::OnOK();
}
