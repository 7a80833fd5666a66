#pragma once

#include "resource.h"

#include <cstdint>
#include <span>

// Dialog templates: control ids, kinds, texts and places in dialog units, as data.
// A dialog unit is a quarter of the dialog font's average character width horizontally and
// an eighth of its character height vertically.

enum class ControlKind : std::uint8_t {
    Static, // label; Style::Center / Style::VCenter / Style::Border / Style::Sunken
    PushButton,
    DefPushButton,
    RadioButton,
    GroupBox,
    Edit, // Style::Digits, Style::CenterText
    ComboBox, // drop-down list; Style::Sorted; height includes the dropped-down list
    ListView,
    Progress,
    Icon, // the application icon
};

namespace Style {
enum : std::uint32_t {
    None = 0,
    Hidden = 1u << 0, // not visible at creation
    TabStop = 1u << 1,
    Group = 1u << 2,
    Center = 1u << 3, // text centred horizontally
    VCenter = 1u << 4, // centred vertically when one line
    Border = 1u << 5,
    Sunken = 1u << 6, // dialog-frame edge
    Digits = 1u << 7, // edit takes digits only
    CenterText = 1u << 8, // edit text centred
    Sorted = 1u << 9,
    Multiline = 1u << 10, // button text on several lines
    NoPrefix = 1u << 11, // ampersands shown as they are
    Checked = 1u << 12, // radio button checked at creation
};
} // namespace Style

namespace DialogStyle {
enum : std::uint32_t {
    None = 0,
    SysMenu = 1u << 0, // has a close button
    CenterOnScreen = 1u << 1,
    TopMost = 1u << 2,
    VisibleAtCreation = 1u << 3,
};
} // namespace DialogStyle

struct ControlTemplate {
    int id; // -1 for controls without an id
    ControlKind kind;
    const char* text; // UTF-8
    int x, y, cx, cy; // dialog units
    std::uint32_t style;
};

struct DialogTemplate {
    int id;
    const char* caption; // UTF-8
    int cx, cy; // dialog units
    std::uint32_t style;
    std::span<const ControlTemplate> controls; // creation order is tab order
};

// The template with this resource id (100, 102, 129, 130, 131), or nullptr.
const DialogTemplate* FindDialogTemplate(int id);
