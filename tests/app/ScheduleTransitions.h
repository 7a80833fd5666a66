#pragma once

#include "app/ReminderSchedule.h"

// The rows of the reminder schedule's transition table, shared by the test of the schedule alone
// (ReminderScheduleTest) and the test of the window that follows it (TestLexibellDlg): both walk
// these rows, so a row changed here changes both.
namespace transitions {

// Where a transition starts from.
enum From {
    StartUpWithWords,
    StartUpEmptyStore,
    StartUpNoConnection,
    FromWaiting,
    FromStoppedByTrainer,
    FromStoppedNoConnection,
    FromAsking,
    FromCounting,
    FromAskingTimerRunning,
    FromCountingTimerRunning,
    FromCountingTimerRunningEmptyStore,
    FromAskingTimerRunningEmptyStore,
    FromWaitingEmptyStore,
};

enum Event {
    None,
    ReminderFires,
    CountdownStep,
    CountdownToZero,
    AnswerClick,
    HideClick,
    TrainerOpened,
    TrainerClosed,
    SettingsApplied,
    AskNow, // the user asks for a question (the tray icon's left click, `lexibell --ask-now`)
};

struct Row {
    const char* name; // letters only, so that it names a GoogleTest case as well
    From from;
    Event event;
    ReminderSchedule::State to;
    bool reminderRunning; // after the event
    int reminderStarts; // times the reminder timer has been started in all
    int countdownStarts; // times the countdown has been started in all
};

using S = ReminderSchedule;

inline constexpr Row kRows[] = {
    { "StartUpConnected", StartUpWithWords, None, S::Waiting, true, 1, 0 },
    { "StartUpWithoutConnection", StartUpNoConnection, None, S::Stopped, false, 0, 0 },
    { "WaitingReminderWithQuestion", FromWaiting, ReminderFires, S::Asking, false, 1, 0 },
    { "WaitingReminderWithoutQuestion", FromWaitingEmptyStore, ReminderFires, S::Counting, false, 1, 1 },
    { "AskingAnswer", FromAsking, AnswerClick, S::Counting, false, 1, 1 },
    { "CountingStepAbove0", FromCounting, CountdownStep, S::Counting, false, 1, 1 },
    { "CountingReaches0", FromCounting, CountdownToZero, S::Waiting, true, 2, 1 },
    { "CountingHide", FromCounting, HideClick, S::Waiting, true, 2, 1 },
    { "WaitingTrainerOpened", FromWaiting, TrainerOpened, S::Stopped, false, 1, 0 },
    { "StoppedTrainerClosed", FromStoppedByTrainer, TrainerClosed, S::Waiting, true, 2, 0 },
    { "WaitingSettingsApplied", FromWaiting, SettingsApplied, S::Waiting, true, 2, 0 },
    { "StoppedByTrainerSettingsApplied", FromStoppedByTrainer, SettingsApplied, S::Waiting, true, 2, 0 },
    { "StoppedNoConnectionSettingsApplied", FromStoppedNoConnection, SettingsApplied, S::Waiting, true, 1, 0 },
    { "AskingTrainerOpened", FromAsking, TrainerOpened, S::Asking, false, 1, 0 },
    { "AskingTrainerClosed", FromAsking, TrainerClosed, S::Asking, true, 2, 0 },
    { "CountingTrainerClosed", FromCounting, TrainerClosed, S::Counting, true, 2, 1 },
    { "AskingSettingsApplied", FromAsking, SettingsApplied, S::Asking, true, 2, 0 },
    { "CountingSettingsApplied", FromCounting, SettingsApplied, S::Counting, true, 2, 1 },
    { "AskingReminderWithQuestion", FromAskingTimerRunning, ReminderFires, S::Asking, false, 2, 0 },
    { "AskingReminderWithoutQuestion", FromAskingTimerRunningEmptyStore, ReminderFires, S::Counting, false, 2, 1 },
    { "CountingReminderWithQuestion", FromCountingTimerRunning, ReminderFires, S::Counting, false, 2, 1 },
    { "CountingReminderWithoutQuestion", FromCountingTimerRunningEmptyStore, ReminderFires, S::Counting, false, 2, 2 },
    // Asked for: as if the reminder timer fired, also where nothing would start it; what is on
    // screen stays.
    { "WaitingAskNowWithQuestion", FromWaiting, AskNow, S::Asking, false, 1, 0 },
    { "WaitingAskNowWithoutQuestion", FromWaitingEmptyStore, AskNow, S::Counting, false, 1, 1 },
    { "StoppedByTrainerAskNow", FromStoppedByTrainer, AskNow, S::Asking, false, 1, 0 },
    { "StoppedNoConnectionAskNow", FromStoppedNoConnection, AskNow, S::Counting, false, 0, 1 },
    { "AskingAskNow", FromAsking, AskNow, S::Asking, false, 1, 0 },
    { "CountingAskNow", FromCounting, AskNow, S::Counting, false, 1, 1 },
    { "AskingTimerRunningAskNow", FromAskingTimerRunning, AskNow, S::Asking, true, 2, 0 },
    { "CountingTimerRunningAskNow", FromCountingTimerRunning, AskNow, S::Counting, true, 2, 1 },
};

} // namespace transitions
