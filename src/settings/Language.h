#pragma once

#include "resource.h"

#include <QString>

#include <array>

// The UI text table: 150 entries; 0 to 45 and the entries beyond them that UiText names have built-in
// (mostly Russian) texts, the rest are empty.
// A language file Lang/<name>.lng (section "Translations", keys "0" to "149") replaces entries.
class SettingsStore;

class CTextTable {
public:
    static constexpr int kSize = UiText::Count;

    // Fills every entry from the built-in table and the language file that the setting "Lang" names.
    void LoadLanguage(const SettingsStore& settings);
    // The same for a table without a running program around it (tests, tools): the settings file
    // is read here, once.
    void LoadLanguage();

    const QString& operator[](int index) const { return m_strTexts.at(static_cast<size_t>(index)); }

    std::array<QString, kSize> m_strTexts;
};

// The built-in text of an entry: empty for an entry from 46 on that UiText does not name, and for an
// index outside the table.
QString BuiltInText(int index);

// Line `line` (from 0) of an entry that holds a group of short texts, one a line (the names of the
// kinds of change, say): the built-in text's line where the entry has none, as a language file from
// before the group grew has not.
QString TextLine(const CTextTable& texts, int index, int line);

// The language file of a language name in the program folder: Lang/<name>.lng when it exists, else
// the first file of Lang, in code point order, whose name is that one regardless of case; the exact
// path when there is none.
QString LanguageFilePath(const QString& folder, const QString& language);

// Replaces backslash-t by a tab, then backslash-n by a line break, left to right.
QString ExpandLanguageEscapes(const QString& value);

// Is the address one that the program may open (an http or https address)?
bool IsWebAddress(const QString& address);
