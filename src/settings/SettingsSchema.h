#pragma once

#include <QString>
#include <QTime>

#include <array>
#include <limits>

// Every key of properties.ini, declared once: its section and name, what a missing key means
// and how its text is read. Everything reads and writes them through SettingsService.
//
// Rules for every key, old and new:
//  - a key that is not in the file means what the program did before the key existed;
//  - the program never writes a key of its own accord: only a settings dialog that the user
//    confirms does, and the tray's pause commands, which write PauseUntil;
//  - numbers are read by the wcstol rule (ParseSettingNumber), then held within the key's range;
//  - each kind of key reads its text here (Parse) and nowhere else: readers ask for the value.

struct SettingKey {
    const char* section;
    const char* name;
};

// A key whose text is taken as it stands.
struct TextSetting : SettingKey {
    const char16_t* whenMissing;
};

// A key whose text holds a whole number. A key present with a text without digits reads as 0,
// held within the range.
struct NumberSetting : SettingKey {
    int whenMissing = 0;
    int min = std::numeric_limits<int>::min();
    int max = std::numeric_limits<int>::max();

    // The text's number by the wcstol rule, held within the range.
    int Parse(const QString& text) const;
};

// A key whose text holds a time of day: "H:MM" or "HH:MM", blanks around it allowed; anything
// else reads as no time (an invalid QTime).
struct TimeSetting : TextSetting {
    QTime Parse(const QString& text) const;
};

// A key whose text holds an instant in Unix seconds: 1 to 12 digits, blanks around them allowed;
// anything else reads as 0.
struct InstantSetting : TextSetting {
    qint64 Parse(const QString& text) const;
};

// A number read from settings text by the wcstol rule with base 10: leading white space
// skipped, an optional sign, then digits up to the first other character; no digits gives 0;
// a value outside the 32-bit range gives the nearest limit.
int ParseSettingNumber(const QString& text);
// A time of day as a TimeSetting holds it.
QTime ParseQuietTime(const QString& text);
// An instant as an InstantSetting holds it.
qint64 ParsePauseUntil(const QString& text);

namespace settings {

inline constexpr char kProperties[] = "Properties";

// The interface language: the name of Lang/<name>.lng. Missing: the built-in texts' language;
// present but empty: the language "", which has no file, so the built-in texts as well.
inline constexpr TextSetting kLang { { kProperties, "Lang" }, u"Русский" };
// Shortest and longest time from one reminder to the next, in minutes.
inline constexpr NumberSetting kTimerMin { { kProperties, "TimerMin" }, 0 };
inline constexpr NumberSetting kTimerMax { { kProperties, "TimerMax" }, 0 };
// The values the settings dialog offers for TimerMin and TimerMax, in list order.
inline constexpr std::array<const char*, 12> kTimerChoices { "5", "10", "15", "20", "25", "30", "35", "40", "45", "50",
    "55", "60" };
// Time after which an answered reminder window closes, in seconds.
inline constexpr NumberSetting kTAutoClose { { kProperties, "TAutoClose" }, 0 };
// The values the settings dialog offers for TAutoClose, in list order.
inline constexpr std::array<const char*, 5> kTAutoCloseChoices { "10", "15", "30", "45", "60" };
// Score threshold of the reminder's questions: below 1 every word is asked.
inline constexpr NumberSetting kNotShow { { kProperties, "NotShow" }, 0 };
// How the reminder chooses its words: 0 at random below the score threshold, 1 by spaced
// repetition, 2 by each word's expected recall. Missing: 0.
inline constexpr NumberSetting kLearningMode { { kProperties, "LearningMode" }, 0, 0, 2 };
// Learning mode 2: new words a day at most, and the recall (in percent) at which a word is due.
inline constexpr NumberSetting kNewWordsPerDay { { kProperties, "NewWordsPerDay" }, 15, 1, 500 };
inline constexpr NumberSetting kDesiredRetention { { kProperties, "DesiredRetention" }, 90, 70, 97 };
// Which way the reminder and the trainer ask: 0 a word and its meaning among meanings, 1 a
// meaning and its word among words, 2 either way at random. Missing: 0.
inline constexpr NumberSetting kDirection { { kProperties, "Direction" }, 0, 0, 2 };

// A due reminder waits while the active window is full screen or the desktop asks for quiet:
// 1 on; 0 or missing off (the reminder shows at its moment, nothing is looked at).
inline constexpr NumberSetting kHoldWhenBusy { { kProperties, "HoldWhenBusy" }, 0, 0, 1 };
// The end of a pause chosen in the tray menu, in Unix seconds (UTC). Missing, not a number or past:
// not paused.
inline constexpr InstantSetting kPauseUntil { { { kProperties, "PauseUntil" }, u"" } };
// Quiet hours, "HH:MM" local time each, from included, to excluded; they may span midnight.
// Missing, empty, not a time, or both the same: no quiet hours.
inline constexpr TimeSetting kQuietFrom { { { kProperties, "QuietFrom" }, u"" } };
inline constexpr TimeSetting kQuietTo { { { kProperties, "QuietTo" }, u"" } };
// Where a timed reminder asks: 1 in a desktop notification (where the desktop's notifications offer
// buttons); 0 or missing in the reminder window.
inline constexpr NumberSetting kAskInNotification { { kProperties, "AskInNotification" }, 0, 0, 1 };

// Pronunciation: whether each newly shown question's word is said aloud (0 no, 1 yes; missing:
// no), and the vocabulary's language as a locale name such as "en_US" (missing: English), in
// which the words are said.
inline constexpr NumberSetting kSayNewWords { { kProperties, "SayNewWords" }, 0, 0, 1 };
inline constexpr TextSetting kSpeechLanguage { { kProperties, "SpeechLanguage" }, u"en" };

} // namespace settings
