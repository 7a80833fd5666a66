#pragma once

// The rows of the reminder schedule's transition table, shared by the test of the schedule alone
// and the test of the window that follows it.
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
};

} // namespace transitions
