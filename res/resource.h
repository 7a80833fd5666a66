#pragma once

// The program's resource ids: dialog templates, controls, commands, and the indices of the UI text
// table. The numbers are the ones the templates, the windows and the language files use; a control
// id repeats across dialogs (1030 is a label in the word editor and another in the settings dialog).

// Dialog templates, the icon and the string of the About item.
inline constexpr int IDD_ABOUTBOX = 100;
inline constexpr int IDS_ABOUTBOX = 101;
inline constexpr int IDD_LEXIBELL_DIALOG = 102;
inline constexpr int IDR_MAINFRAME = 128;
inline constexpr int IDD_WORKWORD = 129;
inline constexpr int IDD_PLAY = 130;
inline constexpr int IDD_PROPERTIES = 131;

// Commands every dialog knows.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;

// The reminder window's own menu and the tray menu.
inline constexpr int IDM_ABOUTBOX = 16;
inline constexpr int ID_TRAINER = 103;
inline constexpr int ID_ABOUT = 104;
inline constexpr int ID_WORDEDITOR = 105;
inline constexpr int ID_SETTINGS = 106;
inline constexpr int ID_HELP = 57670;
inline constexpr int ID_STATISTICS = 32790;
// The tray's pause submenu and Quit.
inline constexpr int ID_PAUSE_HOUR = 120;
inline constexpr int ID_PAUSE_MORNING = 121;
inline constexpr int ID_RESUME = 122;
inline constexpr int ID_QUIT = 123;
inline constexpr int ID_ASK_NOW = 124;

// Reminder window (template 102).
inline constexpr int IDC_ANSWER1 = 1001;
inline constexpr int IDC_ANSWER2 = 1002;
inline constexpr int IDC_ANSWER3 = 1003;
inline constexpr int IDC_QUESTION = 1008;
inline constexpr int IDC_HIDE = 1009;
inline constexpr int IDC_COUNTDOWN = 1010;

// About box (template 100).
inline constexpr int IDC_HOMEPAGE = 1038;

// Trainer (template 130).
inline constexpr int IDC_PLAY_ANSWER3 = 1004;
inline constexpr int IDC_NEXT = 1021;
inline constexpr int IDC_PLAY_QUESTION = 1022;
inline constexpr int IDC_PLAY_ANSWER1 = 1023;
inline constexpr int IDC_PLAY_ANSWER2 = 1024;
// The list the trainer asks from, below the controls of old.
inline constexpr int IDC_PLAY_LIST_LABEL = 1040;
inline constexpr int IDC_PLAY_LIST = 1041;

// Word editor (template 129).
inline constexpr int IDC_WORD = 1000;
inline constexpr int IDC_MEANING = 1006;
inline constexpr int IDC_ADD = 1007;
inline constexpr int IDC_LIST = 1011;
inline constexpr int IDC_DELETE = 1012;
inline constexpr int IDC_SEARCH = 1013;
inline constexpr int IDC_SELECT_ALL = 1014;
inline constexpr int IDC_IMPORT = 1015;
inline constexpr int IDC_SEARCH_TEXT = 1016;
inline constexpr int IDC_BY_WORD = 1017;
inline constexpr int IDC_BY_MEANING = 1018;
inline constexpr int IDC_SEPARATOR = 1019;
inline constexpr int IDC_BUSY = 1020;
inline constexpr int IDC_WORD_LABEL = 1030;
inline constexpr int IDC_MEANING_LABEL = 1031;
inline constexpr int IDC_SEPARATOR_LABEL = 1032;
inline constexpr int IDC_ADD_GROUP = 1033;
inline constexpr int IDC_IMPORT_GROUP = 1034;
inline constexpr int IDC_SEARCH_GROUP = 1035;
// The word lists, beside the controls of old: the list the editor works in, the menu of the list
// commands, and where an import puts its words.
inline constexpr int IDC_LIST_LABEL = 1042;
inline constexpr int IDC_LIST_CHOICE = 1043;
inline constexpr int IDC_LIST_COMMANDS = 1044;
inline constexpr int IDC_IMPORT_TARGET = 1045;

// Settings dialog (template 131).
inline constexpr int IDC_LANG = 1025;
inline constexpr int IDC_TIMER_MIN = 1026;
inline constexpr int IDC_TIMER_MAX = 1027;
inline constexpr int IDC_AUTOCLOSE = 1028;
inline constexpr int IDC_NOTSHOW = 1029;
inline constexpr int IDC_LANG_LABEL = 1030;
inline constexpr int IDC_FREQUENCY_LABEL = 1031;
inline constexpr int IDC_MIN_LABEL = 1032;
inline constexpr int IDC_MAX_LABEL = 1033;
inline constexpr int IDC_AUTOCLOSE_LABEL = 1034;
inline constexpr int IDC_NOTSHOW_LABEL = 1035;
inline constexpr int IDC_MORE_SETTINGS = 1036; // opens the further settings

// Indices of the UI text table: entries 0 to 45 are the program's first texts; from 46 on, the entries
// named here have built-in texts as well (src/settings/Language.cpp), and the others are empty. Use as
// m_strTexts[UiText::Trainer].
namespace UiText {
enum : int {
    Empty = 0,
    ProgramName = 1,
    Trainer = 2,
    WordEditor = 3,
    Settings = 4,
    About = 5,
    RightAnswer = 6,
    WrongAnswer = 7,
    Hide = 8,
    Close = 9,
    Next = 10,
    AddWordsGroup = 11,
    WordLabel = 12,
    MeaningLabel = 13,
    Add = 14,
    ImportGroup = 15,
    Import = 16,
    Separator = 17,
    SearchGroup = 18,
    Search = 19,
    SearchByWord = 20,
    SearchByMeaning = 21,
    SelectAll = 22,
    UnselectAll = 23,
    Delete = 24,
    WordColumn = 25,
    MeaningColumn = 26,
    ScoreColumn = 27,
    IdColumn = 28,
    LanguageLabel = 29,
    FrequencyLabel = 30,
    MinLabel = 31,
    MaxLabel = 32,
    AutoCloseLabel = 33,
    NotShowLabel = 34,
    Apply = 35,
    Cancel = 36,
    FirstLanguage = 37,
    SecondLanguage = 38,
    TableNotCreated = 39,
    NoWords = 40,
    AllLearned = 41,
    Help = 42,
    HomePagePrefix = 43,
    HomePage = 44,
    AboutCaption = 45,
    FirstExtra = 46, // entries from here on are texts beyond the first 46, set where they are used
    // The word editor's import of other kinds of files.
    ImportSummary = 46, // %1 words added, %2 skipped
    ImportKvtmlDamaged = 47, // %1 the line, %2 the words added from before it
    ImportKvtmlVersion = 48,
    ImportNotUtf8 = 49, // %1 the line, %2 the words added from before it
    ImportUnknownSeparator = 50, // %1 the line, %2 the separator named
    ImportUnclosedQuote = 51, // %1 the line, %2 the words added from before it
    ImportAllFiles = 52,
    // The word editor refuses the program's own word file (or a file beside it) as an import or export file.
    WordFileRefused = 53, // %1 the file chosen
    // The word editor's import again: what a finished import did not take as it stood.
    ImportNotStored = 54, // %1 lines of a CSV file the word file did not take
    ImportShortened = 55, // %1 words added with a word or meaning cut to %2 characters
    // The home window's glance at today.
    HomeToday = 56,
    HomeAnswers = 57, // %1 reminder answers today, %2 of them right, %3 their share
    HomeNoAnswers = 58,
    HomeDueNow = 59, // %1 words due now
    FirstHomeText = HomeToday,
    LastHomeText = HomeDueNow,
    // The word editor's list: its context menu, export and the messages of both.
    EditWordCommand = 60,
    EditMeaningCommand = 61,
    ResetScoresCommand = 62,
    ExportTickedCommand = 63,
    ExportListCommand = 64,
    ExportCaption = 65,
    ExportWritten = 66,
    ExportFailed = 67,
    ExportCannotComeBack = 68,
    MoreWords = 69,
    FirstEditorText = EditWordCommand,
    LastEditorText = MoreWords,
    // The settings dialog's way to the further settings, and that dialog.
    MoreSettings = 70,
    FurtherSettingsCaption = 71,
    NoFurtherSettings = 72,
    FirstSettingsText = MoreSettings,
    LastSettingsText = NoFurtherSettings,
    // The further settings' group of learning: how words are chosen and which way they are asked.
    LearningGroup = 73,
    LearningModeLabel = 74,
    LearningModeRandom = 75,
    LearningModeSpaced = 76,
    DirectionLabel = 77,
    DirectionWordToMeaning = 78,
    DirectionMeaningToWord = 79,
    DirectionBoth = 80,
    FirstLearningText = LearningGroup,
    LastLearningText = DirectionBoth,
    // Learning by a model of the learner's memory (mode 2): its item in the list of modes, and the
    // labels of its two settings, one a line: new words a day, the target of recall in percent.
    LearningModeRecall = 118,
    MemorySettings = 119,
    // The question in a desktop notification: the verdict's line, the further settings' choice and
    // why it may not be had.
    NotifyRightMeaning = 81, // %1 the right meaning
    NotifyInsteadOfWindow = 82,
    NotifyNoActions = 83,
    NotifyWaylandOnly = 84,
    FirstNotificationText = NotifyRightMeaning,
    LastNotificationText = NotifyWaylandOnly,
    // The statistics window: its tray item and caption, the answers of 30 days, the words' progress.
    Statistics = 85,
    StatsAnswersTitle = 86,
    StatsRight = 87,
    StatsWrong = 88,
    StatsDay = 89, // %1 the day, %2 right, %3 wrong
    StatsPractice = 90, // %1 trainer answers in the 30 days
    StatsBoxesTitle = 91,
    StatsBox = 92, // %1 the box, %2 its words
    StatsLearned = 93, // %1 words learned
    StatsScoresTitle = 94, // %1 the threshold
    StatsScore = 95, // %1 the score or scores, %2 their words
    StatsNoThreshold = 96,
    StatsWeeks = 97, // %1 the share of the last 7 days, %2 of the 7 before
    StatsNoAnswers = 98,
    StatsLocale = 99, // the locale whose names of months and numbers the window uses
    FirstStatisticsText = Statistics,
    LastStatisticsText = StatsLocale,
    // The statistics window in mode 2, one a line: the title of what the model expects, the words
    // recalled now (%1), in a week if nothing is asked (%1), and those due today (%1).
    StatsMemory = 137,
    // Starting at login: the further settings' group and its message.
    StartUpGroup = 113,
    StartAtLogin = 114,
    AutostartFailed = 115, // %1 the autostart entry's path, %2 the reason
    AskNowCommand = 116, // the tray menu's item that asks a question now
    FirstStartUpText = StartUpGroup,
    LastStartUpText = AskNowCommand,
    // The word editor's import of a flashcard package: why it added nothing.
    ImportPackageNotZip = 120,
    ImportPackageNoCollection = 121,
    ImportPackageDamaged = 122, // %1 the words added from before the damage
    ImportPackageTooLarge = 123, // %1 the limit in MB
    ImportPackageNotCollection = 124,
    ImportPackageUnsafePath = 125, // %1 the entry's name
    ImportPackageNoTempFile = 126,
    ImportPackageUnsupported = 127,
    ImportPackageReaderMissing = 128, // %1 why the package reader could not be loaded
    FirstPackageText = ImportPackageNotZip,
    LastPackageText = ImportPackageReaderMissing,
    // The name of the list that the words of a file from the time before lists go into.
    FirstListName = 129,
    // Considerate reminders: their group of further settings, the tray's pause submenu and Quit.
    RemindersGroup = 100,
    HoldWhenBusy = 101,
    QuietHoursFrom = 102,
    QuietHoursTo = 103,
    PauseMenu = 104,
    PauseOneHour = 105,
    PauseUntilMorning = 106,
    ResumeReminders = 107,
    QuitCommand = 108,
    PausedUntil = 109, // %1 the end
    PauseEndTomorrow = 110, // %1 the time
    FirstGateText = RemindersGroup,
    LastGateText = PauseEndTomorrow,
    // The tray's tooltip: its line about today.
    TrayToday = 111, // %1 words due now, %2 answers today
    // Pronunciation: the further settings' group and the quiz windows' button.
    PronunciationGroup = 130,
    SayNewWords = 131,
    SpeechLanguageLabel = 132,
    SayWord = 133, // the button's tooltip
    NoSpeechEngine = 134, // what to install
    NoVoiceForLanguage = 135,
    FirstSpeechText = PronunciationGroup,
    LastSpeechText = NoVoiceForLanguage,
    // Changes another program kept out of the word file, or the file refused.
    ImportBusyLeft = 140, // %1 words an import did not store, %2 the first of them
    ChangesLostBusy = 141, // %1 the changes not kept, one a line
    ChangesLostRefused = 142, // %1 the changes not kept, %2 why the file refused them
    // The name of each kind of change, one a line in the order of ChangeName::Kind: an answer (%1
    // the word answered), a word added (%1 the word), an edit (%1 the new text), a deletion and a
    // score reset (%1 how many words).
    LostChangeNames = 143,
    FirstLostText = ImportBusyLeft,
    LastLostText = LostChangeNames,
    // The word editor's import of a flashcard package again.
    ImportPackageNameNotUtf8 = 136, // %1 the entry's name
    // Word lists: the choice of all of them, the further settings' group of the lists the reminders
    // ask from, and the label of the trainer's and the statistics window's choice of a list.
    AllLists = 144,
    RemindedListsGroup = 145,
    ListLabel = 146,
    // The word editor's lists: its commands, one a line (a new list, the chosen list's new name, its
    // deletion, the move of the ticked words into another list); the question before a list that
    // holds words is deleted; where an import puts its words, one a line (the chosen list, a new one).
    ListCommands = 147,
    DeleteListQuestion = 148, // %1 the list, %2 its words
    ImportTargets = 149,
    FirstListText = AllLists,
    LastListText = ImportTargets,
    // The names of the changes of lists that the word file did not keep, one a line in the order of
    // ChangeName::Kind from ListMade on: a new list (%1 its name), a new name (%1 the name), a
    // deletion (%1 the list), a move (%1 how many words).
    ListChangeNames = 117,
    Count = 150,
};
} // namespace UiText
