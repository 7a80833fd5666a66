#pragma once

#include "quiz/Quiz.h"

#include <QFont>
#include <QMargins>
#include <QObject>

#include <array>
#include <memory>

class CTextTable;
class QFrame;
class QToolButton;
class QWidget;
class SettingsStore;
class WordSpeech;
namespace platform {
class CDialog;
}

// The quiz fonts: the application's default face with a line height (ascent plus descent) of
// height pixels at 96 dpi.
QFont MakeQuizFont(int height, bool bold);

// The face of a quiz window, on the controls of its template (which keep their ids and places): the
// question field with its speaker button, the three answer buttons, the quiz fonts and the verdict.
// It shows what the window's quiz says and tells the window's speech what it shows; the window
// passes the clicks on to its quiz. The reminder window and the trainer have one each.
class QuizFace : public QObject {
    Q_OBJECT

public:
    // answerIds: the buttons of positions 0, 1 and 2 (GetAnswerButtonId). The speaker button goes on
    // the question field when that is a text label.
    QuizFace(platform::CDialog& dlg, const CTextTable& texts, const SettingsStore& settings, int questionId,
        std::array<int, 3> answerIds);
    ~QuizFace() override;
    QuizFace(const QuizFace&) = delete;
    QuizFace& operator=(const QuizFace&) = delete;

    // The question font on the question field (and on also, when given) and the answer font on the
    // answer buttons, made the first time only, without redrawing.
    void MakeFonts(QWidget* also = nullptr);
    // Creates m_fontAnswer anew and sets it on the three answer buttons.
    void ResetAnswerFont();
    void EnableAnswerButtons(bool enable);

    // Shows a draw: the asked text in the question field and the candidates on the answer buttons
    // from position 0 (the others keep their captions); or, when there is none, UI text 40 or 41 in
    // the question field and false.
    bool ShowDraw(DrawOutcome outcome, const QuizQuestion& question);
    // After a right answer the three buttons are disabled; after a wrong one only the right button
    // (rightIndex) stays enabled, in m_fontEmphasis.
    void ShowVerdict(Verdict verdict, int rightIndex);
    // No question is up any more: nothing to say.
    void QuestionGone();

    int QuestionId() const { return m_nQuestionId; }
    // What this window's word is said with; it reads the pronunciation settings at each question.
    WordSpeech& Speech() const { return *m_speech; }
    // The speaker button at the right end of the question field; nullptr until it first shows.
    QToolButton* SayButton() const { return m_pSayButton; }

    QFont m_fontQuestion;
    QFont m_fontAnswer;
    QFont m_fontEmphasis;

private:
    void MakeSayButton();
    void ShowSayButton(bool show);

    platform::CDialog& m_dlg;
    const CTextTable& m_texts;
    const int m_nQuestionId;
    const std::array<int, 3> m_answerIds;
    std::unique_ptr<WordSpeech> m_speech;
    bool m_bFonts = false;
    bool m_bSayField = false;
    QToolButton* m_pSayButton = nullptr;
    // Draws the question field's frame once the text makes room for the button; nullptr before.
    QFrame* m_pSayFrame = nullptr;
    // The question field's margins without the button: its frame's.
    QMargins m_sayFieldMargins;
};
