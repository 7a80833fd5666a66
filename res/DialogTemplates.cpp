#include "DialogTemplate.h"

#include <array>

namespace {

using K = ControlKind;
using namespace Style;

constexpr int kNoId = -1;

constexpr std::array kAbout {
    ControlTemplate { kNoId, K::Icon, "", 11, 11, 21, 20, None },
    ControlTemplate { kNoId, K::Static, "Lexicoach Version 1.0", 39, 17, 87, 8, Center | NoPrefix },
    ControlTemplate { kNoId, K::Static, "Lexibell\nслово за словом", 14, 82, 82, 21, Center },
    ControlTemplate { 1, K::DefPushButton, "OK", 105, 84, 50, 16, TabStop },
    ControlTemplate { kNoId, K::GroupBox, "", 7, 3, 152, 100, None },
    ControlTemplate { 1038, K::PushButton, "", 17, 36, 132, 39, TabStop | Multiline },
};

constexpr std::array kReminder {
    ControlTemplate { 1008, K::Static, "", 6, 7, 128, 31, Center | VCenter | Border | Sunken },
    ControlTemplate { 1001, K::PushButton, "", 6, 41, 128, 18, TabStop },
    ControlTemplate { 1002, K::PushButton, "", 6, 66, 128, 18, TabStop },
    ControlTemplate { 1003, K::PushButton, "", 6, 90, 128, 18, TabStop },
    ControlTemplate { 1009, K::PushButton, "Скрыть", 9, 113, 63, 14, TabStop | Hidden },
    ControlTemplate { 1010, K::Static, "", 78, 113, 56, 14, Center | VCenter | Hidden },
};

constexpr std::array kWordEditor {
    ControlTemplate { 1000, K::Edit, "", 12, 30, 198, 14, Border | TabStop },
    ControlTemplate { 1006, K::Edit, "", 12, 64, 198, 14, Border | TabStop },
    ControlTemplate { 1030, K::Static, "Слово:", 12, 16, 198, 14, Group },
    ControlTemplate { 1031, K::Static, "Значение:", 12, 49, 198, 14, Group },
    ControlTemplate { 1007, K::PushButton, "Добавить", 159, 83, 50, 14, TabStop },
    ControlTemplate { 1011, K::ListView, "", 14, 169, 195, 87, Border | TabStop },
    ControlTemplate { 1012, K::PushButton, "Удалить", 158, 257, 50, 14, TabStop },
    ControlTemplate { 1013, K::PushButton, "Поиск", 159, 141, 50, 14, TabStop },
    ControlTemplate { 1014, K::PushButton, "Выделить все", 13, 257, 55, 14, TabStop },
    ControlTemplate { 1015, K::PushButton, "Импорт", 159, 112, 50, 14, TabStop },
    ControlTemplate { 1033, K::GroupBox, "Добавление слов", 7, 7, 210, 93, None },
    ControlTemplate { 1035, K::GroupBox, "Поиск и Удаление слов", 7, 131, 210, 142, None },
    ControlTemplate { 1016, K::Edit, "", 14, 141, 143, 14, Border | TabStop },
    ControlTemplate { 1017, K::RadioButton, "Поиск по слову", 14, 158, 67, 10, TabStop | Group | Checked },
    ControlTemplate { 1018, K::RadioButton, "Поиск по значению", 85, 158, 81, 10, TabStop },
    ControlTemplate { 1019, K::Edit, ",", 63, 112, 21, 14, Border | TabStop | CenterText },
    ControlTemplate { 1032, K::Static, "Разделитель", 14, 114, 48, 8, Group },
    ControlTemplate { 1020, K::Progress, "", 154, 276, 63, 9, Border },
    ControlTemplate { 1034, K::GroupBox, "Импорт слов из CSV", 7, 102, 210, 27, None },
};

constexpr std::array kTrainer {
    ControlTemplate { 2, K::PushButton, "Закрыть", 7, 135, 50, 24, TabStop },
    ControlTemplate { 1021, K::PushButton, "Дальше >>", 129, 135, 50, 24, TabStop },
    ControlTemplate { 1022, K::Static, "", 7, 7, 172, 41, Center | VCenter | Border | Sunken },
    ControlTemplate { 1023, K::PushButton, "", 7, 52, 172, 24, TabStop },
    ControlTemplate { 1024, K::PushButton, "", 7, 80, 172, 24, TabStop },
    ControlTemplate { 1004, K::PushButton, "", 7, 109, 172, 24, TabStop },
};

constexpr std::array kProperties {
    ControlTemplate { 1, K::DefPushButton, "Применить", 32, 124, 50, 14, TabStop },
    ControlTemplate { 2, K::PushButton, "Отмена", 102, 124, 50, 14, TabStop },
    ControlTemplate { 1025, K::ComboBox, "", 83, 16, 91, 74, Sorted | TabStop },
    ControlTemplate { 1030, K::Static, "Выбор языка\nинтерфейса:", 15, 15, 65, 24, Group },
    ControlTemplate { 1026, K::ComboBox, "", 38, 52, 44, 162, TabStop },
    ControlTemplate { 1031, K::Static, "Частота показа окна в минутах:", 15, 40, 164, 8, Group },
    ControlTemplate { 1027, K::ComboBox, "", 114, 52, 44, 143, TabStop },
    ControlTemplate { 1033, K::Static, "макс.:", 94, 56, 16, 8, Group },
    ControlTemplate { kNoId, K::GroupBox, "", 7, 7, 172, 139, None },
    ControlTemplate { 1028, K::ComboBox, "", 131, 74, 43, 30, TabStop },
    ControlTemplate { 1034, K::Static, "Автоматически закрывать окно\n через (сек.)", 15, 72, 112, 21, Group },
    ControlTemplate { 1032, K::Static, "мин.:", 20, 56, 14, 8, Group },
    ControlTemplate { 1029, K::Edit, "", 110, 99, 64, 14, Border | Digits | TabStop },
    ControlTemplate {
        1035, K::Static, "Не выводить слова,\nизученные больше чем (раз) (0-выводить все)", 15, 93, 93, 24, Group },
};

using namespace DialogStyle;

constexpr std::array kTemplates {
    DialogTemplate { IDD_ABOUTBOX, "О программе", 166, 110, SysMenu | CenterOnScreen | TopMost, kAbout },
    DialogTemplate { IDD_LEXIBELL_DIALOG, "Lexibell", 141, 135, VisibleAtCreation | TopMost, kReminder },
    DialogTemplate { IDD_WORKWORD, "Редактор слов", 224, 292, SysMenu | CenterOnScreen | TopMost, kWordEditor },
    DialogTemplate { IDD_PLAY, "Тренажер", 186, 166, SysMenu | CenterOnScreen | TopMost, kTrainer },
    DialogTemplate { IDD_PROPERTIES, "Настройки", 186, 153, SysMenu | CenterOnScreen | TopMost, kProperties },
};

} // namespace

const DialogTemplate* FindDialogTemplate(int id)
{
    for (const DialogTemplate& t : kTemplates) {
        if (t.id == id)
            return &t;
    }
    return nullptr;
}
