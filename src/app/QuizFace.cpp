#include "QuizFace.h"

#include "platform/Dialog.h"
#include "resource.h"
#include "settings/Language.h"
#include "settings/SettingsStore.h"
#include "speech/QtSpeechEngine.h"
#include "speech/WordSpeech.h"

#include <QFontMetrics>
#include <QFrame>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QToolButton>

#include <algorithm>

namespace {

// The speaker button's side, in dialog units.
constexpr int kSayButtonSide = 12;

// A loudspeaker with two sound waves in the colour of button text, for desktops whose icon theme
// has none.
QIcon DrawnSpeakerIcon(const QColor& color, int side, qreal ratio)
{
    QPixmap pixmap(QSize(side, side) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(side / 16.0, side / 16.0);
    QPainterPath speaker;
    speaker.moveTo(1.5, 6);
    speaker.lineTo(4.5, 6);
    speaker.lineTo(8.5, 2.5);
    speaker.lineTo(8.5, 13.5);
    speaker.lineTo(4.5, 10);
    speaker.lineTo(1.5, 10);
    speaker.closeSubpath();
    painter.fillPath(speaker, color);
    QPen wave(color, 1.3);
    wave.setCapStyle(Qt::RoundCap);
    painter.setPen(wave);
    painter.drawArc(QRectF(7, 5, 5, 6), -50 * 16, 100 * 16);
    painter.drawArc(QRectF(6.5, 2.5, 8.5, 11), -55 * 16, 110 * 16);
    return QIcon(pixmap);
}

} // namespace

QFont MakeQuizFont(int height, bool bold)
{
    QFont font(QGuiApplication::font().family());
    font.setStyleHint(QFont::SansSerif);
    // The thin weight is asked for as regular: hardly any desktop face has a thin cut, and
    // where one exists it is too faint to read at this size.
    font.setWeight(bold ? QFont::Bold : QFont::Normal);

    // The height is the line's (ascent plus descent), in pixels at 96 dpi, growing with the
    // screen's dpi as the dialog font does. A face's line is some 15 to 20 % taller than its
    // size, so the size is the largest, in quarter pixels, whose line is not taller.
    const QScreen* screen = QGuiApplication::primaryScreen();
    const qreal dpi = screen ? screen->logicalDotsPerInchY() : 96.0;
    const int line = qMax(1, qRound(height * dpi / 96.0));
    auto lineAt = [&font, dpi](int quarterPixels) {
        font.setPointSizeF(quarterPixels / 4.0 * 72.0 / dpi);
        return QFontMetrics(font).height();
    };
    // Each size looked at loads the face at that size, with fontconfig's rules for it: after the
    // font list itself, the dearest step of start-up. So the search starts where the usual desktop
    // face (DejaVu Sans, whose line is some 1.15 times its size) has the boundary, moves away from
    // there in doubling steps until the boundary lies between two sizes looked at, and halves that
    // gap. For any face whose line grows with its size this is the largest fitting size, as a
    // halving search of every size finds it; for DejaVu Sans it takes two looks at each size of
    // start-up instead of six or seven.
    const int top = 4 * line;
    const auto fits = [&](int quarterPixels) { return lineAt(quarterPixels) <= line; };
    int low = 0; // fits; 0 while no size is known to
    int high = top + 1; // does not fit; top + 1 while no size is known not to
    int probe = std::clamp(qRound(top / 1.15), 1, top);
    const bool upward = fits(probe);
    (upward ? low : high) = probe;
    for (int step = 1;; step *= 2) {
        probe = upward ? low + step : high - step;
        if (probe < 1 || probe > top)
            break;
        if (fits(probe) != upward) {
            (upward ? high : low) = probe;
            break;
        }
        (upward ? low : high) = probe;
    }
    while (high - low > 1) {
        const int mid = low + (high - low) / 2;
        (fits(mid) ? low : high) = mid;
    }
    const int size = std::max(low, 1);
    lineAt(size);
    return font;
}

QuizFace::QuizFace(platform::CDialog& dlg, const CTextTable& texts, const SettingsStore& settings, int questionId,
    std::array<int, 3> answerIds)
    : QObject(&dlg)
    , m_dlg(dlg)
    , m_texts(texts)
    , m_nQuestionId(questionId)
    , m_answerIds(answerIds)
    // The engine is only made here; it is looked for with the first word shown.
    , m_speech(
          std::make_unique<WordSpeech>(&ProgramSpeechEngine(), [&settings] { return ReadSpeechSettings(settings); }))
{
    connect(&settings, &SettingsStore::changed, m_speech.get(), &WordSpeech::SettingsChanged);
    if (!qobject_cast<QLabel*>(m_dlg.GetDlgItem(questionId)))
        return;
    // The button itself is made the first time it shows: nothing of it is on the start-up path.
    m_bSayField = true;
    connect(m_speech.get(), &WordSpeech::canSayChanged, this, &QuizFace::ShowSayButton);
}

QuizFace::~QuizFace() = default;

void QuizFace::MakeFonts(QWidget* also)
{
    if (m_bFonts)
        return;
    m_bFonts = true;
    m_fontQuestion = MakeQuizFont(20, true);
    m_dlg.GetDlgItem(m_nQuestionId)->setFont(m_fontQuestion);
    if (also)
        also->setFont(m_fontQuestion);
    ResetAnswerFont();
}

void QuizFace::ResetAnswerFont()
{
    m_fontAnswer = MakeQuizFont(14, false);
    for (const int id : m_answerIds) {
        if (QWidget* button = m_dlg.GetDlgItem(id))
            button->setFont(m_fontAnswer);
    }
}

void QuizFace::EnableAnswerButtons(bool enable)
{
    for (const int id : m_answerIds)
        m_dlg.EnableDlgItem(id, enable);
}

bool QuizFace::ShowDraw(DrawOutcome outcome, const QuizQuestion& question)
{
    switch (outcome) {
    case DrawOutcome::Asked:
        break;
    case DrawOutcome::NoWords:
        m_speech->QuestionGone();
        m_dlg.SetDlgItemText(m_nQuestionId, m_texts[UiText::NoWords]);
        return false;
    case DrawOutcome::AllLearned:
        m_speech->QuestionGone();
        m_dlg.SetDlgItemText(m_nQuestionId, m_texts[UiText::AllLearned]);
        return false;
    }
    for (int i = 0; i < question.candidates.size() && i < 3; ++i)
        m_dlg.SetDlgItemText(m_answerIds[static_cast<size_t>(i)], question.candidates.at(i));
    m_dlg.SetDlgItemText(m_nQuestionId, question.asked);
    // After the text: the word is said (when it is) as it shows.
    m_speech->QuestionShown(question);
    return true;
}

void QuizFace::ShowVerdict(Verdict verdict, int rightIndex)
{
    m_speech->VerdictShown();
    if (verdict == Verdict::Right) {
        m_dlg.SetDlgItemText(m_nQuestionId, m_texts[UiText::RightAnswer]);
        EnableAnswerButtons(false);
        return;
    }
    m_dlg.SetDlgItemText(m_nQuestionId, m_texts[UiText::WrongAnswer]);
    // Every button but the right one: the clicked one and the third.
    for (int i = 0; i < 3; ++i) {
        if (i != rightIndex)
            m_dlg.EnableDlgItem(m_answerIds[static_cast<size_t>(i)], false);
    }
    if (rightIndex >= 0 && rightIndex <= 2) {
        m_fontEmphasis = MakeQuizFont(18, true);
        if (QWidget* rightButton = m_dlg.GetDlgItem(m_answerIds[static_cast<size_t>(rightIndex)])) {
            rightButton->setFont(m_fontEmphasis);
            rightButton->update();
        }
    }
}

void QuizFace::QuestionGone()
{
    m_speech->QuestionGone();
}

void QuizFace::MakeSayButton()
{
    auto* field = qobject_cast<QLabel*>(m_dlg.GetDlgItem(m_nQuestionId));
    // A child of the question text, at its right end inside the frame: the templates keep every
    // control where it was.
    m_pSayButton = new QToolButton(field);
    m_pSayButton->setObjectName(QStringLiteral("say"));
    // A click says the word and leaves the keyboard where it was: the reminder must never take it.
    m_pSayButton->setFocusPolicy(Qt::NoFocus);
    m_pSayButton->setAutoRaise(true);
    const int side = m_dlg.MapDialogRect(0, 0, kSayButtonSide, kSayButtonSide).height();
    const int iconSide = side * 3 / 4;
    m_pSayButton->setIconSize(QSize(iconSide, iconSide));
    m_pSayButton->setIcon(QIcon::fromTheme(QStringLiteral("audio-volume-high"),
        DrawnSpeakerIcon(m_dlg.palette().color(QPalette::ButtonText), iconSide, m_dlg.devicePixelRatioF())));
    const QRect inside = field->contentsRect();
    m_pSayButton->setGeometry(inside.right() + 1 - side, inside.center().y() - side / 2, side, side);
    connect(m_pSayButton, &QToolButton::clicked, this, [this] { m_speech->SayWord(); });

    // The text makes room for the button, between margins as wide as the button on either side, so
    // that it stays centred. A frame is drawn around a widget's contents margins, so the field's
    // frame is drawn from now on by a frame of its own under it, where it was.
    m_pSayFrame = new QFrame(&m_dlg);
    m_pSayFrame->setObjectName(QStringLiteral("sayFrame"));
    m_pSayFrame->setFrameStyle(field->frameStyle());
    m_pSayFrame->setLineWidth(field->lineWidth());
    m_pSayFrame->setMidLineWidth(field->midLineWidth());
    m_pSayFrame->setGeometry(field->geometry());
    m_pSayFrame->stackUnder(field);
    m_pSayFrame->show();
    m_sayFieldMargins = field->contentsMargins();
    field->setFrameStyle(QFrame::NoFrame);
}

void QuizFace::ShowSayButton(bool show)
{
    if (!m_bSayField || (!show && !m_pSayButton))
        return;
    if (!m_pSayButton)
        MakeSayButton();
    const int room = show ? m_pSayButton->width() : 0;
    m_pSayButton->parentWidget()->setContentsMargins(m_sayFieldMargins + QMargins(room, 0, room, 0));
    // In the language of the moment, which the settings may have changed.
    m_pSayButton->setToolTip(m_texts[UiText::SayWord]);
    m_pSayButton->setVisible(show);
}
