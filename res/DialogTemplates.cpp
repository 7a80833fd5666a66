/*
 * Keeps the layouts of five dialogs as compile-time tables and hands one out by its resource id.
 * Each dialog has its own array of controls; kTemplates joins a span over that array with the
 * dialog's caption, size and style, and FindDialogTemplate searches kTemplates. All of it is
 * constant data with static storage, so nothing needs setting up first and the pointers and spans
 * stay good for the whole run. The order of entries within a control array is data too, since it
 * sets the tab order.
 */
#include "DialogTemplate.h"

#include <array>

namespace {

using K = ControlKind;
using namespace Style;

// Several controls of one dialog may share this value (four in kAbout), so it can't serve to find
// a control.
constexpr int kNoId = -1;

// OK stands before the home page button, so Tab reaches it first although it lies lower (y 84
// against 36).
constexpr std::array kAbout {
    ControlTemplate { kNoId, K::Icon, "", 11, 11, 21, 20, None },
    ControlTemplate { kNoId, K::Static, "Lexicoach Version 1.0", 39, 17, 87, 8, Center | NoPrefix },
    ControlTemplate { kNoId, K::Static, "Lexibell\nслово за словом", 14, 82, 82, 21, Center },
    ControlTemplate { IDOK, K::DefPushButton, "OK", 105, 84, 50, 16, TabStop },
    ControlTemplate { kNoId, K::GroupBox, "", 7, 3, 152, 100, None },
    ControlTemplate { IDC_HOMEPAGE, K::PushButton, "", 17, 36, 132, 39, TabStop | Multiline },
};

// The last two controls start hidden, yet their row (y 113 to 127) is always part of the 135 units
// of height.
constexpr std::array kReminder {
    ControlTemplate { IDC_QUESTION, K::Static, "", 6, 7, 128, 31, Center | VCenter | Border | Sunken },
    ControlTemplate { IDC_ANSWER1, K::PushButton, "", 6, 41, 128, 18, TabStop },
    ControlTemplate { IDC_ANSWER2, K::PushButton, "", 6, 66, 128, 18, TabStop },
    ControlTemplate { IDC_ANSWER3, K::PushButton, "", 6, 90, 128, 18, TabStop },
    ControlTemplate { IDC_HIDE, K::PushButton, "Скрыть", 9, 113, 63, 14, TabStop | Hidden },
    ControlTemplate { IDC_COUNTDOWN, K::Static, "", 78, 113, 56, 14, Center | VCenter | Hidden },
};

// Tab order follows the entries, not the places: moving a line changes keyboard travel. A combo
// box's height counts its dropped-down list, so the list choice at y 83 with height 80 doesn't
// really cover the groups below it. The row beside Add is tightly filled: label 12 to 44, choice
// 46 to 135, commands 137 to 156, Add from 159.
constexpr std::array kWordEditor {
    ControlTemplate { IDC_WORD, K::Edit, "", 12, 30, 198, 14, Border | TabStop },
    ControlTemplate { IDC_MEANING, K::Edit, "", 12, 64, 198, 14, Border | TabStop },
    ControlTemplate { IDC_WORD_LABEL, K::Static, "Слово:", 12, 16, 198, 14, Group },
    ControlTemplate { IDC_MEANING_LABEL, K::Static, "Значение:", 12, 49, 198, 14, Group },
    ControlTemplate { IDC_ADD, K::PushButton, "Добавить", 159, 83, 50, 14, TabStop },
    ControlTemplate { IDC_LIST, K::ListView, "", 14, 169, 195, 87, Border | TabStop },
    ControlTemplate { IDC_DELETE, K::PushButton, "Удалить", 158, 257, 50, 14, TabStop },
    ControlTemplate { IDC_SEARCH, K::PushButton, "Поиск", 159, 141, 50, 14, TabStop },
    ControlTemplate { IDC_SELECT_ALL, K::PushButton, "Выделить все", 13, 257, 55, 14, TabStop },
    ControlTemplate { IDC_IMPORT, K::PushButton, "Импорт", 159, 112, 50, 14, TabStop },
    ControlTemplate { IDC_ADD_GROUP, K::GroupBox, "Добавление слов", 7, 7, 210, 93, None },
    ControlTemplate { IDC_SEARCH_GROUP, K::GroupBox, "Поиск и Удаление слов", 7, 131, 210, 142, None },
    ControlTemplate { IDC_SEARCH_TEXT, K::Edit, "", 14, 141, 143, 14, Border | TabStop },
    ControlTemplate { IDC_BY_WORD, K::RadioButton, "Поиск по слову", 14, 158, 67, 10, TabStop | Group | Checked },
    ControlTemplate { IDC_BY_MEANING, K::RadioButton, "Поиск по значению", 85, 158, 81, 10, TabStop },
    ControlTemplate { IDC_SEPARATOR, K::Edit, ",", 63, 112, 21, 14, Border | TabStop | CenterText },
    ControlTemplate { IDC_SEPARATOR_LABEL, K::Static, "Разделитель", 14, 114, 48, 8, Group },
    ControlTemplate { IDC_BUSY, K::Progress, "", 154, 276, 63, 9, Border },
    ControlTemplate { IDC_IMPORT_GROUP, K::GroupBox, "Импорт слов из CSV", 7, 102, 210, 27, None },
    // In the room left of Add and of Import: the list the editor works in (its words are listed and
    // searched, added words go there), the menu of its commands, and where an import puts its words.
    ControlTemplate { IDC_LIST_LABEL, K::Static, "Список:", 12, 86, 32, 8, Group },
    ControlTemplate { IDC_LIST_CHOICE, K::ComboBox, "", 46, 83, 89, 80, TabStop },
    ControlTemplate { IDC_LIST_COMMANDS, K::PushButton, "...", 137, 83, 19, 14, TabStop },
    ControlTemplate { IDC_IMPORT_TARGET, K::ComboBox, "", 88, 112, 68, 40, TabStop },
};

// The answers' ids don't run in sequence (1023, 1024, 1004), so an answer's number can't be
// computed from its id.
constexpr std::array kTrainer {
    ControlTemplate { IDCANCEL, K::PushButton, "Закрыть", 7, 135, 50, 24, TabStop },
    ControlTemplate { IDC_NEXT, K::PushButton, "Дальше >>", 129, 135, 50, 24, TabStop },
    ControlTemplate { IDC_PLAY_QUESTION, K::Static, "", 7, 7, 172, 41, Center | VCenter | Border | Sunken },
    ControlTemplate { IDC_PLAY_ANSWER1, K::PushButton, "", 7, 52, 172, 24, TabStop },
    ControlTemplate { IDC_PLAY_ANSWER2, K::PushButton, "", 7, 80, 172, 24, TabStop },
    ControlTemplate { IDC_PLAY_ANSWER3, K::PushButton, "", 7, 109, 172, 24, TabStop },
    // In 18 units added to the dialog's height: the list asked from.
    ControlTemplate { IDC_PLAY_LIST_LABEL, K::Static, "Список:", 7, 167, 32, 8, Group },
    ControlTemplate { IDC_PLAY_LIST, K::ComboBox, "", 41, 164, 138, 80, TabStop },
};

// The language list is sorted, so a row's position there needn't match the order in which
// languages were added. The group box ends at y 146 and the button below it at 164, which leaves 7
// units of the dialog's 171.
constexpr std::array kProperties {
    ControlTemplate { IDOK, K::DefPushButton, "Применить", 32, 124, 50, 14, TabStop },
    ControlTemplate { IDCANCEL, K::PushButton, "Отмена", 102, 124, 50, 14, TabStop },
    ControlTemplate { IDC_LANG, K::ComboBox, "", 83, 16, 91, 74, Sorted | TabStop },
    ControlTemplate { IDC_LANG_LABEL, K::Static, "Выбор языка\nинтерфейса:", 15, 15, 65, 24, Group },
    ControlTemplate { IDC_TIMER_MIN, K::ComboBox, "", 38, 52, 44, 162, TabStop },
    ControlTemplate { IDC_FREQUENCY_LABEL, K::Static, "Частота показа окна в минутах:", 15, 40, 164, 8, Group },
    ControlTemplate { IDC_TIMER_MAX, K::ComboBox, "", 114, 52, 44, 143, TabStop },
    ControlTemplate { IDC_MAX_LABEL, K::Static, "макс.:", 94, 56, 16, 8, Group },
    ControlTemplate { kNoId, K::GroupBox, "", 7, 7, 172, 139, None },
    ControlTemplate { IDC_AUTOCLOSE, K::ComboBox, "", 131, 74, 43, 30, TabStop },
    ControlTemplate {
        IDC_AUTOCLOSE_LABEL, K::Static, "Автоматически закрывать окно\n через (сек.)", 15, 72, 112, 21, Group },
    ControlTemplate { IDC_MIN_LABEL, K::Static, "мин.:", 20, 56, 14, 8, Group },
    ControlTemplate { IDC_NOTSHOW, K::Edit, "", 110, 99, 64, 14, Border | Digits | TabStop },
    ControlTemplate { IDC_NOTSHOW_LABEL, K::Static, "Не выводить слова,\nизученные больше чем (раз) (0-выводить все)",
        15, 93, 93, 24, Group },
    // Below the box of the five settings, in 18 units added to the dialog's height: the way to the
    // further settings.
    ControlTemplate { IDC_MORE_SETTINGS, K::PushButton, "Ещё...", 129, 150, 50, 14, TabStop },
};

using namespace DialogStyle;

// The spans don't own their controls, so they must view arrays of static storage like those above.
// DialogStyle is opened only just before this table because it has a None as well: opened earlier,
// it would make the plain None in the control arrays ambiguous.
constexpr std::array kTemplates {
    DialogTemplate { IDD_ABOUTBOX, "О программе", 166, 110, SysMenu | CenterOnScreen | TopMost, kAbout },
    DialogTemplate { IDD_LEXIBELL_DIALOG, "Lexibell", 141, 135, VisibleAtCreation | TopMost, kReminder },
    DialogTemplate { IDD_WORKWORD, "Редактор слов", 224, 292, SysMenu | CenterOnScreen | TopMost, kWordEditor },
    DialogTemplate { IDD_PLAY, "Тренажер", 186, 184, SysMenu | CenterOnScreen | TopMost, kTrainer },
    DialogTemplate { IDD_PROPERTIES, "Настройки", 186, 171, SysMenu | CenterOnScreen | TopMost, kProperties },
};

} // namespace

// Gives a pointer into kTemplates itself, so the caller neither frees it nor copies the template
// to keep it.
const DialogTemplate* FindDialogTemplate(int id)
{
    // By reference, because the address of a loop copy would dangle after the return.
    for (const DialogTemplate& t : kTemplates) {
        // The first match wins, so ids in the table must be unique.
        if (t.id == id)
            return &t;
    }
    // Reached for ids that name no dialog, such as 101 (a string) or 128 (the icon).
    return nullptr;
}
