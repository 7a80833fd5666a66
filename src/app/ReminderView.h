#pragma once

// What the reminder schedule asks of the window it drives.
class ReminderView {
public:
    virtual ~ReminderView() = default;

    // Clears the hidden flag and shows the window.
    virtual void ShowReminder() = 0;
    // Puts up a question; false when none could be drawn, its message then standing in the question text.
    virtual bool PutUpQuestion() = 0;
    // After a question that could not be drawn: the answer buttons off, the keyboard on the question text.
    virtual void ShowNoQuestion() = 0;
    // Shows the Hide button and the countdown label, the label with value.
    virtual void ShowCountdown(int value) = 0;
    virtual void SetCountdown(int value) = 0;
    // End of a quiz: Hide button and countdown label hidden, the window hiding at its next paint,
    // the answer buttons enabled again in the answer font, the answered flag cleared.
    virtual void EndQuiz() = 0;
};
