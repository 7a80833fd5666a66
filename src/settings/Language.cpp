/*
 * Fills the program's table of interface texts from the chosen language's file, with built-in
 * Russian texts for the entries that file lacks. The settings give the language's name,
 * LanguageFilePath turns it into a file under Lang, and each entry is looked up there by its
 * number, with BuiltInText as the default, before its escapes are expanded. Some entries hold
 * several texts, one to a line; TextLine takes one of them out and falls back to the built-in text
 * for that line alone.
 */
#include "Language.h"

#include "SettingsStore.h"
#include "platform/ProfileFile.h"
#include "platform/ProgramFolder.h"
#include "resource.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include <iterator>
#include <utility>

namespace {

// The limit handed over with each look-up in the language file. It applies before the escapes are
// expanded, so a line break written as backslash and n takes two characters of it.
constexpr int kTextChars = 512;

// Entries 0 to 45, by position.
constexpr const char16_t* kBuiltInTexts[] = {
    u"", // 0
    u"Lexicoach", u"Тренажер", u"Редактор слов", u"Настройки",
    u"О программе", // 5
    u"Ответ верный!!!!", u"!!!! Ошибка !!!!", u"Скрыть", u"Закрыть",
    u"Дальше>>", // 10
    u"Добавление слов", u"Слово:", u"Значение:", u"Добавить",
    u"Импорт слов из CSV", // 15
    u"Импорт", u"Разделитель", u"Поиск и Удаление слов", u"Поиск",
    u"Поиск по слову", // 20
    u"Поиск по значению", u"Выделить все", u"Снять все", u"Удалить",
    u"Слово", // 25
    u"Значение", u"Изучено раз", u"ID", u"Выбор языка\nинтерфейса:",
    u"Частота показа окна в минутах:", // 30
    u"мин.", u"макс.", u"Автоматически закрывать окно\n через (сек.)",
    u"Не выводить слова,\nизученные больше чем (раз) (0-выводить все)",
    u"Применить", // 35
    u"Отмена", u"Русский", u"English", u"Невозможно создать таблицу в базе данных!",
    u"В базе нет слов.", // 40
    u"Все слова изучены!", u"Помощь", u"Домашняя страница:\n\n", u"https://lexibell.example.org/",
    u"О программе", // 45
};
// The array is read by position: 46 texts for the entries 0 to 45. A text added or dropped would
// shift all that follow it, and the build stops here when the count no longer matches. Two texts
// that change places keep the count and go unnoticed, so the order has to be watched by hand.
static_assert(std::size(kBuiltInTexts) == UiText::FirstExtra);

// Entries beyond the first 46 that have a text of their own; the others are empty.
constexpr std::pair<int, const char16_t*> kMoreBuiltInTexts[] = {
    { UiText::ImportSummary, u"Импорт завершён.\nДобавлено слов: %1\nПропущено: %2" },
    { UiText::ImportKvtmlDamaged, u"Файл KVTML повреждён (строка %1).\nДобавлено слов до этой строки: %2" },
    { UiText::ImportKvtmlVersion, u"Файл KVTML не версии 2. Слова не добавлены." },
    { UiText::ImportNotUtf8, u"Файл не похож на текст UTF-8 (строка %1).\nДобавлено слов до этой строки: %2" },
    { UiText::ImportUnknownSeparator, u"Неизвестный разделитель в заголовке (строка %1): «%2». Слова не добавлены." },
    { UiText::ImportUnclosedQuote,
        u"Кавычка не закрыта (поле начинается в строке %1).\nДобавлено слов до этой строки: %2" },
    { UiText::ImportAllFiles, u"Все файлы" },
    { UiText::WordFileRefused,
        u"Файл «%1» — это словарь самой программы (WordsBase.dtb или файл рядом с ним). Выберите другой файл." },
    { UiText::ImportNotStored, u"Импорт завершён с ошибками.\nНе удалось сохранить строк: %1" },
    { UiText::ImportShortened, u"Сокращено до %2 знаков: %1" },
    { UiText::HomeToday, u"Сегодня" },
    { UiText::HomeAnswers, u"Ответов: %1, верных: %2 (%3)" },
    { UiText::HomeNoAnswers, u"Ответов ещё не было" },
    { UiText::HomeDueNow, u"К повторению сейчас: %1" },
    { UiText::EditWordCommand, u"Изменить слово" },
    { UiText::EditMeaningCommand, u"Изменить значение" },
    { UiText::ResetScoresCommand, u"Сбросить счёт отмеченных слов" },
    { UiText::ExportTickedCommand, u"Экспорт отмеченных слов..." },
    { UiText::ExportListCommand, u"Экспорт всего списка..." },
    { UiText::ExportCaption, u"Экспорт слов" },
    { UiText::ExportWritten, u"Записано слов: %1" },
    { UiText::ExportFailed, u"Не удалось записать файл %1:\n%2" },
    { UiText::ExportCannotComeBack,
        u"Импорт с разделителем «%1» не вернёт эти слова в прежнем виде (в слове есть разделитель, в слове или "
        u"значении перенос строки, или одно из них пусто):\n\n%2\n\nЗаписать их всё равно?" },
    { UiText::MoreWords, u"...и ещё %1" },
    { UiText::MoreSettings, u"Ещё..." },
    { UiText::FurtherSettingsCaption, u"Другие настройки" },
    { UiText::NoFurtherSettings, u"Других настроек пока нет." },
    { UiText::LearningGroup, u"Обучение" },
    { UiText::LearningModeLabel, u"Выбор слов:" },
    { UiText::LearningModeRandom, u"Случайные слова" },
    { UiText::LearningModeSpaced, u"Интервальное повторение" },
    { UiText::DirectionLabel, u"Спрашивать:" },
    { UiText::DirectionWordToMeaning, u"От слова к переводу" },
    { UiText::DirectionMeaningToWord, u"От перевода к слову" },
    { UiText::DirectionBoth, u"В обе стороны вперемешку" },
    { UiText::NotifyRightMeaning, u"Правильный ответ: %1" },
    { UiText::NotifyInsteadOfWindow, u"Спрашивать в уведомлении рабочего стола, а не в окне" },
    { UiText::NotifyNoActions, u"Уведомления этого рабочего стола не показывают кнопок, поэтому спрашивает окно." },
    { UiText::NotifyWaylandOnly,
        u"В этом сеансе окно напоминания не может стоять поверх других окон, поэтому вопросы приходят "
        u"уведомлениями." },
    { UiText::Statistics, u"Статистика" },
    { UiText::StatsAnswersTitle, u"Ответы за последние 30 дней" },
    { UiText::StatsRight, u"верно" },
    { UiText::StatsWrong, u"неверно" },
    { UiText::StatsDay, u"%1: верно %2, неверно %3" },
    { UiText::StatsPractice, u"Ответов в тренажёре за эти 30 дней: %1" },
    { UiText::StatsBoxesTitle, u"Слова по коробкам" },
    { UiText::StatsBox, u"Коробка %1, слов: %2" },
    { UiText::StatsLearned, u"Изучено слов: %1" },
    { UiText::StatsScoresTitle, u"Слова по числу верных ответов (порог %1)" },
    { UiText::StatsScore, u"Счёт %1, слов: %2" },
    { UiText::StatsNoThreshold, u"Слова по числу верных ответов (порога нет: спрашиваются все слова)" },
    { UiText::StatsWeeks, u"Верных ответов за последние 7 дней: %1; за 7 дней до них: %2" },
    { UiText::StatsNoAnswers, u"ответов нет" },
    { UiText::StatsLocale, u"ru" },
    { UiText::StartUpGroup, u"Запуск" },
    { UiText::StartAtLogin, u"Запускать Lexibell при входе в систему" },
    { UiText::AutostartFailed, u"Не удалось изменить файл автозапуска %1:\n%2" },
    { UiText::AskNowCommand, u"Спросить сейчас" },
    { UiText::ImportPackageNotZip, u"Файл не является архивом zip, или архив повреждён. Слова не добавлены." },
    { UiText::ImportPackageNoCollection, u"В пакете нет коллекции карточек. Слова не добавлены." },
    { UiText::ImportPackageDamaged, u"Коллекция в пакете повреждена или обрезана.\nДобавлено слов до повреждения: %1" },
    { UiText::ImportPackageTooLarge, u"Коллекция в пакете распаковалась бы больше чем в %1 МБ. Слова не добавлены." },
    { UiText::ImportPackageNotCollection,
        u"Коллекция в пакете не является базой данных с таблицей заметок. Слова не добавлены." },
    { UiText::ImportPackageUnsafePath, u"В пакете есть путь, ведущий за пределы папки: «%1». Слова не добавлены." },
    { UiText::ImportPackageNoTempFile, u"Не удалось распаковать коллекцию во временную папку. Слова не добавлены." },
    { UiText::ImportPackageUnsupported,
        u"Коллекция в пакете зашифрована или сжата неизвестным способом. Слова не добавлены." },
    { UiText::ImportPackageReaderMissing, u"Не удалось загрузить модуль чтения пакетов (%1). Слова не добавлены." },
    { UiText::FirstListName, u"Мои слова" },
    { UiText::ImportPackageNameNotUtf8,
        u"В пакете есть имя, помеченное как UTF-8, но не являющееся текстом UTF-8: «%1». Слова не добавлены." },
    { UiText::RemindersGroup, u"Напоминания" },
    { UiText::HoldWhenBusy, u"Не показывать поверх окна во весь экран\nи в режиме «Не беспокоить»" },
    { UiText::QuietHoursFrom, u"Без напоминаний с" },
    { UiText::QuietHoursTo, u"до" },
    { UiText::PauseMenu, u"Пауза" },
    { UiText::PauseOneHour, u"На 1 час" },
    { UiText::PauseUntilMorning, u"До завтрашнего утра" },
    { UiText::ResumeReminders, u"Продолжить" },
    { UiText::QuitCommand, u"Выход" },
    { UiText::PausedUntil, u"Напоминания приостановлены до %1" },
    { UiText::PauseEndTomorrow, u"%1 завтра" },
    { UiText::TrayToday, u"К повторению: %1, ответов сегодня: %2" },
    { UiText::PronunciationGroup, u"Произношение" },
    { UiText::SayNewWords, u"Произносить каждое новое слово" },
    { UiText::SpeechLanguageLabel, u"Язык слов:" },
    { UiText::SayWord, u"Произнести слово" },
    { UiText::NoSpeechEngine,
        u"Синтезатор речи не найден. Установите пакеты qt6-speech-speechd-plugin, speech-dispatcher и "
        u"speech-dispatcher-espeak-ng." },
    { UiText::NoVoiceForLanguage, u"У синтезатора речи нет голоса для этого языка." },
    { UiText::ImportBusyLeft,
        u"Файл словаря больше минуты был занят другой программой.\nНе сохранено слов: %1, начиная со слова «%2»." },
    { UiText::ChangesLostBusy, u"Файл словаря больше минуты был занят другой программой.\nНе сохранено:\n\n%1" },
    { UiText::ChangesLostRefused, u"Не удалось записать в файл словаря (%2).\nНе сохранено:\n\n%1" },
    { UiText::LostChangeNames,
        u"ответ на слово «%1»\nновое слово «%1»\nизменение «%1»\nудаление слов: %1\nсброс счёта слов: %1" },
    { UiText::AllLists, u"Все списки" },
    { UiText::RemindedListsGroup, u"Списки, из которых спрашивают напоминания" },
    { UiText::ListLabel, u"Список:" },
    { UiText::LearningModeRecall, u"По модели памяти" },
    { UiText::MemorySettings, u"Новых слов в день:\nЦель запоминания, %:" },
    { UiText::StatsMemory,
        u"Что ожидает модель памяти\nСлов, которые вы вспомните сейчас: около %1\n"
        u"Через неделю, если ничего не спрашивать: около %1\nК повторению сегодня, слов: %1" },
    { UiText::ListCommands,
        u"Новый список...\nПереименовать список...\nУдалить список\nПереместить отмеченные в список" },
    { UiText::DeleteListQuestion,
        u"В списке «%1» слов: %2.\nУдалить список вместе с этими словами и их счётом?\n"
        u"Прошлые ответы в статистике останутся." },
    { UiText::ImportTargets, u"В этот список\nВ новый список" },
    { UiText::ListChangeNames,
        u"новый список «%1»\nновое имя списка «%1»\nудаление списка «%1»\nперемещение слов в другой список: %1" },
};

} // namespace

QString TextLine(const CTextTable& texts, int index, int line)
{
    // With the same number as start and end, section gives just that one line, and the empty text
    // when the entry has fewer lines. A line left empty in a translation therefore looks the same
    // as an absent one, and both are replaced by the built-in line.
    const QString own = texts[index].section(u'\n', line, line);
    return own.isEmpty() ? BuiltInText(index).section(u'\n', line, line) : own;
}

// Looks in the array by position first, then in the pairs by their number. The pairs may stand in
// any order, but of two with the same number only the first would be found.
QString BuiltInText(int index)
{
    // The lower bound matters as much as the upper one: a negative index must not reach the array.
    // It falls through to the pairs instead.
    if (index >= 0 && index < static_cast<int>(std::size(kBuiltInTexts)))
        return QString::fromUtf16(kBuiltInTexts[index]);
    for (const auto& [entry, text] : kMoreBuiltInTexts)
        if (entry == index)
            return QString::fromUtf16(text);
    // A number without a text of its own gives the empty text, not an error, so a new entry that
    // is missing from both tables shows up as a blank in the interface.
    return QString();
}

// A value in the language file ends with its line, so a translation writes tabs and line breaks as
// a backslash and a letter. The two passes can run in either order, because neither a tab nor a
// line break can become part of another escape. There is no escape for the backslash itself: a
// backslash followed by n becomes a line break wherever it stands.
QString ExpandLanguageEscapes(const QString& value)
{
    // QString::replace scans left to right and does not look at what it put in.
    return QString(value)
        .replace(QStringLiteral("\\t"), QStringLiteral("\t"))
        .replace(QStringLiteral("\\n"), QStringLiteral("\n"));
}

// True only for an absolute http or https address that names a host.
bool IsWebAddress(const QString& address)
{
    // Strict parsing turns a malformed address down, where QUrl's default mode would try to mend
    // it.
    const QUrl url(address, QUrl::StrictMode);
    // Being valid is not enough: a bare word such as "page" parses as a relative address, and only
    // its missing host gives it away.
    if (!url.isValid() || url.host().isEmpty())
        return false;
    return url.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) == 0
        || url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
}

// Gives a path in every case, whether or not the file is there. The exact spelling wins; only
// without it is the folder searched for a name that differs in case.
QString LanguageFilePath(const QString& folder, const QString& language)
{
    const QString langFolder = folder + QStringLiteral("/Lang");
    const QString fileName = language + QStringLiteral(".lng");
    const QString exact = langFolder + u'/' + fileName;
    if (QFileInfo::exists(exact))
        return exact;
    // The settings dialog matches the stored name without regard to case, so a name written as
    // "english" must find English.lng on a file system that tells the two apart. Sorted by code
    // point, several such files give the same choice on every system.
    QStringList files = QDir(langFolder).entryList(QDir::Files | QDir::Hidden, QDir::Unsorted);
    // Capitals sort before small letters here: with the name "English" stored and only ENGLISH.lng
    // and english.lng in the folder, ENGLISH.lng comes first and is taken. Hidden files are in the
    // list because an empty language name leads to a file name that begins with a dot.
    files.sort(Qt::CaseSensitive);
    for (const QString& file : files) {
        if (file.compare(fileName, Qt::CaseInsensitive) == 0)
            return langFolder + u'/' + file;
    }
    // Nothing matched, so the path names a file that was not found.
    return exact;
}

// For callers that have no settings at hand: reads them from the file into a store of its own,
// which is gone when the call ends, and goes on with the other overload.
void CTextTable::LoadLanguage()
{
    SettingsStore settings;
    settings.Load();
    LoadLanguage(settings);
}

// Replaces the whole table, so nothing of the language loaded before remains. Texts already copied
// out of the table, into a window for instance, stay as they were until they are fetched again.
void CTextTable::LoadLanguage(const SettingsStore& settings)
{
    const QString folder = platform::ProgramFolder();
    // A key present with an empty value names the language "" (the file Lang/.lng), not the default.
    const QString language = settings.Text(settings::kLang);
    // One section object serves all the look-ups below, so the path is worked out once and not for
    // each entry.
    const platform::ProfileSection translations(QStringLiteral("Translations"), LanguageFilePath(folder, language));
    // The keys are the plain entry numbers, "0", "1" and so on up to kSize - 1. The default is
    // chosen entry by entry, so an incomplete translation shows its own texts next to Russian
    // ones.
    for (int i = 0; i < kSize; ++i) {
        const QString text = translations.Value(QString::number(i), BuiltInText(i), kTextChars);
        // Built-in texts pass through the expansion too and come out unchanged: they hold real
        // line breaks, as entry 29 does, and no backslashes.
        m_strTexts[static_cast<size_t>(i)] = ExpandLanguageEscapes(text);
    }
}
