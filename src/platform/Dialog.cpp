/*
 * Builds Qt dialogs from templates found by id and brings their buttons, keys and close box
 * together in one command function. The constructor prepares only the window; Create() then makes
 * the controls, centres the window if asked and runs OnInitDialog, so item lookups find nothing
 * before it. m_controls runs parallel to the template's control list, and lookup, replacement and
 * Enter handling pair the two by index. Clicks on template buttons, Esc, the close box, accept()
 * and reject() arrive at OnCommand, whose default leads through OnOK or OnCancel to EndDialog.
 */
#include "Dialog.h"

#include "AppIcon.h"
#include "DialogTemplate.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

// A plain left-aligned label whose longest word is wider than its box grows to the right until
// the word fits: the box is invisible, and the templates were drawn for a narrower face, in
// which short labels such as "макс." just fit.
void WidenForLongestWord(QLabel* label)
{
    // Framed labels keep their drawn box, and a centred text would shift if its box grew to the
    // right only.
    if (label->frameShape() != QFrame::NoFrame || !(label->alignment() & Qt::AlignLeft))
        return;
    const QFontMetrics metrics(label->font());
    int widest = 0;
    for (const QString& line : label->text().split(u'\n'))
        for (const QString& word : line.split(u' ', Qt::SkipEmptyParts))
            widest = std::max(widest, metrics.horizontalAdvance(word));
    // The contents rectangle can be narrower than the label, so the difference is added back: a 46
    // pixel word in a label 40 wide with contents 38 wide needs 48.
    const int needed = widest + label->width() - label->contentsRect().width();
    if (needed > label->width())
        label->resize(needed, label->height());
}

// a * b / c rounded to the nearest integer, halves away from zero.
int MulDiv(int a, int b, int c)
{
    // The product is formed in double, so it cannot overflow int. 7 * 6 / 4 is 10.5 and gives 11;
    // with -7 it gives -11.
    return static_cast<int>(std::lround(static_cast<double>(a) * b / c));
}

Qt::Alignment LabelAlignment(std::uint32_t style)
{
    const Qt::Alignment horizontal = (style & Style::Center) ? Qt::AlignHCenter : Qt::AlignLeft;
    const Qt::Alignment vertical = (style & Style::VCenter) ? Qt::AlignVCenter : Qt::AlignTop;
    return horizontal | vertical;
}

bool TakesFocus(ControlKind kind)
{
    switch (kind) {
    case ControlKind::PushButton:
    case ControlKind::DefPushButton:
    case ControlKind::RadioButton:
    case ControlKind::Edit:
    case ControlKind::ComboBox:
        return true;
    // These kinds, the list view's placeholder included, get Qt::NoFocus in BuildControls. A
    // widget put in later by ReplaceDlgItem keeps its own focus policy.
    default:
        return false;
    }
}

} // namespace

QFont DialogFont()
{
    QFont font = QGuiApplication::font();
    font.setPointSize(8);
    font.setWeight(QFont::Normal);
    font.setItalic(false);
    return font;
}

DialogUnits::DialogUnits(const QFont& font)
{
    const QFontMetrics metrics(font);
    const int alphabetWidth
        = metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // The width of 52 letters divided by 26 is twice their average, and adding 1 before halving
    // rounds it: 390 pixels give 15, then 16 / 2 = 8.
    m_baseX = (alphabetWidth / 26 + 1) / 2;
    m_baseY = metrics.height();
}

int DialogUnits::X(int du) const
{
    // With a horizontal base of 7, 10 units are 70 / 4 = 17.5 and so 18 pixels.
    return MulDiv(du, m_baseX, 4);
}

int DialogUnits::Y(int du) const
{
    return MulDiv(du, m_baseY, 8);
}

void StyleGroupBox(QGroupBox* group, const DialogUnits& units)
{
    // A top margin of half the title's height puts the upper frame line level with the middle of
    // the title.
    const int half = QFontMetrics(group->font()).height() / 2;
    group->setStyleSheet(QStringLiteral("QGroupBox { border: 1px solid palette(mid); border-radius: 2px;"
                                        " margin-top: %1px; }"
                                        "QGroupBox::title { subcontrol-origin: margin; left: %2px; padding: 0 2px; }")
                             .arg(half)
                             .arg(units.X(4)));
}

CDialog::CDialog(int templateId, QWidget* parent)
    : QDialog(parent)
    , m_template(FindDialogTemplate(templateId))
    , m_units(DialogFont())
{
    // qFatal ends the program, so the other methods use m_template without a null check.
    if (!m_template)
        qFatal("No dialog template %d", templateId);

    // The controls inherit this font, the same one m_units was measured with, so texts and boxes
    // scale together.
    setFont(DialogFont());

    const std::uint32_t style = m_template->style;
    // CustomizeWindowHint turns off the default title bar hints, leaving the system menu and close
    // button to the SysMenu style.
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (style & DialogStyle::SysMenu)
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (style & DialogStyle::TopMost)
        flags |= Qt::WindowStaysOnTopHint;
    setWindowFlags(flags);
    setWindowTitle(QString::fromUtf8(m_template->caption));
    setWindowIcon(AppIcon());
    setFixedSize(MapDialogRect(0, 0, m_template->cx, m_template->cy).size());
}

CDialog::~CDialog() = default;

QRect CDialog::MapDialogRect(int x, int y, int cx, int cy) const
{
    return m_units.Map(x, y, cx, cy);
}

void CDialog::Create()
{
    if (m_created)
        return;
    // Set before the controls are built and OnInitDialog runs, so that a Create() or DoModal()
    // reached from there does not build a second set.
    m_created = true;
    BuildControls();

    if (m_template->style & DialogStyle::CenterOnScreen) {
        const QScreen* target = screen() ? screen() : QGuiApplication::primaryScreen();
        if (target) {
            QRect frame = rect();
            frame.moveCenter(target->availableGeometry().center());
            move(frame.topLeft());
        }
    }

    // A false result means OnInitDialog has dealt with the focus itself, and it is left alone.
    if (OnInitDialog()) {
        for (QWidget* control : m_controls) {
            // isHidden() is asked because isVisible() is false for every child until the dialog is
            // shown. Controls with only ClickFocus lack the tab bit and are passed over.
            if ((control->focusPolicy() & Qt::TabFocus) && control->isEnabled() && !control->isHidden()) {
                control->setFocus(Qt::TabFocusReason);
                break;
            }
        }
    }
    if (m_template->style & DialogStyle::VisibleAtCreation)
        show();
}

int CDialog::DoModal()
{
    // A caller may have run Create() already to fill in the controls; this call then changes
    // nothing. exec() shows the window even if the template leaves it hidden.
    Create();
    return exec();
}

void CDialog::BuildControls()
{
    const auto& controls = m_template->controls;
    m_controls.reserve(controls.size());
    QButtonGroup* radioGroup = nullptr;
    for (std::size_t i = 0; i < controls.size(); ++i) {
        const ControlTemplate& c = controls[i];
        QWidget* widget = MakeControl(static_cast<int>(i));
        widget->setObjectName(QStringLiteral("ctl%1").arg(c.id));

        // Radio buttons exclude each other within a group: from one that starts a group up to
        // the next control that starts one.
        if (auto* radio = qobject_cast<QRadioButton*>(widget)) {
            // Controls in between do not end a group unless they carry the flag: for radio A with
            // Group, an edit without it, then radio B without it, A and B share one group.
            if (!radioGroup || (c.style & Style::Group))
                radioGroup = new QButtonGroup(this);
            // Joining before the next control is made keeps Qt's automatic exclusion among
            // ungrouped sibling radio buttons from unchecking this one when a later group's button
            // is created checked.
            radioGroup->addButton(radio);
        } else if (c.style & Style::Group) {
            radioGroup = nullptr;
        }

        // A control without TabStop can still be focused with the mouse.
        if (TakesFocus(c.kind))
            widget->setFocusPolicy((c.style & Style::TabStop) ? Qt::StrongFocus : Qt::ClickFocus);
        else
            widget->setFocusPolicy(Qt::NoFocus);

        QRect place = MapDialogRect(c.x, c.y, c.cx, c.cy);
        // A drop-down list's template height includes its dropped list; the closed box is one line.
        if (c.kind == ControlKind::ComboBox)
            place.setHeight(widget->sizeHint().height());
        widget->setGeometry(place);
        // Comes after setGeometry, since the widening compares the text with the label's final
        // width.
        if (auto* label = qobject_cast<QLabel*>(widget))
            WidenForLongestWord(label);
        if (c.style & Style::Hidden)
            widget->hide();

        // Radio buttons are covered too, so picking one also calls OnCommand with its id. The
        // initial check mark set in MakeControl does not, as setChecked emits no clicked signal.
        if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            const int id = c.id;
            connect(button, &QAbstractButton::clicked, this, [this, id] { OnCommand(id); });
        }
        m_controls.push_back(widget);
    }
    // Group boxes are drawn behind the controls they surround.
    for (QWidget* widget : m_controls) {
        // lower() changes only the stacking; m_controls stays in template order, as the lookups by
        // index require.
        if (qobject_cast<QGroupBox*>(widget))
            widget->lower();
    }
}

QWidget* CDialog::MakeControl(int index)
{
    const ControlTemplate& c = m_template->controls[static_cast<std::size_t>(index)];
    const QString text = QString::fromUtf8(c.text);
    switch (c.kind) {
    case ControlKind::Static: {
        auto* label = new QLabel(this);
        // Template text is shown literally, even where it looks like markup.
        label->setTextFormat(Qt::PlainText);
        label->setText(text);
        label->setAlignment(LabelAlignment(c.style));
        label->setWordWrap(true);
        // Sunken wins when a control has both Sunken and Border.
        if (c.style & Style::Sunken) {
            label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
            label->setLineWidth(2);
        } else if (c.style & Style::Border) {
            label->setFrameStyle(QFrame::Box | QFrame::Plain);
        }
        return label;
    }
    case ControlKind::PushButton:
    case ControlKind::DefPushButton: {
        auto* button = new QPushButton(text, this);
        button->setAutoDefault(true);
        button->setDefault(c.kind == ControlKind::DefPushButton);
        return button;
    }
    case ControlKind::RadioButton: {
        auto* radio = new QRadioButton(text, this);
        radio->setChecked(c.style & Style::Checked);
        return radio;
    }
    case ControlKind::GroupBox: {
        auto* group = new QGroupBox(text, this);
        StyleGroupBox(group, m_units);
        return group;
    }
    case ControlKind::Edit: {
        auto* edit = new QLineEdit(text, this);
        edit->setFrame(c.style & Style::Border);
        if (c.style & Style::CenterText)
            edit->setAlignment(Qt::AlignCenter);
        // The pattern also accepts an empty text, so whoever reads a number from here must expect
        // none.
        if (c.style & Style::Digits)
            edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
        return edit;
    }
    case ControlKind::ComboBox: {
        auto* combo = new QComboBox(this);
        combo->setEditable(false);
        return combo;
    }
    case ControlKind::ListView: {
        // Stands in for the list until its owner puts its own view here (ReplaceDlgItem).
        auto* frame = new QFrame(this);
        frame->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
        return frame;
    }
    case ControlKind::Progress: {
        auto* progress = new QProgressBar(this);
        progress->setRange(0, 100);
        progress->setValue(0);
        progress->setTextVisible(false);
        return progress;
    }
    case ControlKind::Icon: {
        auto* label = new QLabel(this);
        const QRect place = MapDialogRect(c.x, c.y, c.cx, c.cy);
        // The icon is square, so the shorter side of the converted box decides its size: a 32 by
        // 30 box gets a 30 pixel icon.
        const int side = std::min(place.width(), place.height());
        label->setPixmap(AppIcon().pixmap(QSize(side, side)));
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        return label;
    }
    }
    // A kind that no case handles still yields a widget, which keeps m_controls in step with the
    // template.
    return new QWidget(this);
}

void CDialog::ApplyTabOrder()
{
    QWidget* previous = nullptr;
    for (QWidget* widget : m_controls) {
        if (widget->focusPolicy() == Qt::NoFocus)
            continue;
        // Links neighbours pair by pair: A, B, C give A-B, then B-C. Without this a replacement
        // widget would not take the tab place of the control it replaced.
        if (previous)
            setTabOrder(previous, widget);
        previous = widget;
    }
}

QWidget* CDialog::GetDlgItem(int id) const
{
    const auto& controls = m_template->controls;
    // Bounded by m_controls and not by the template, so before Create() the loop does not run and
    // the result is nullptr.
    for (std::size_t i = 0; i < m_controls.size(); ++i) {
        if (controls[i].id == id)
            return m_controls[i];
    }
    return nullptr;
}

void CDialog::ReplaceDlgItem(int id, QWidget* widget)
{
    const auto& controls = m_template->controls;
    for (std::size_t i = 0; i < m_controls.size(); ++i) {
        if (controls[i].id != id)
            continue;
        QWidget* old = m_controls[i];
        // setParent() hides the widget, so its visibility is set afterwards; stackUnder() needs
        // both widgets to share a parent.
        widget->setParent(this);
        widget->setObjectName(old->objectName());
        widget->setGeometry(old->geometry());
        widget->setVisible(!old->isHidden());
        widget->stackUnder(old);
        // The slot is changed before the old control is deleted, so m_controls never holds a
        // dangling pointer. Pointers obtained earlier through GetDlgItem do become invalid. The
        // enabled state and the click connection are not carried over.
        m_controls[i] = widget;
        delete old;
        ApplyTabOrder();
        return;
    }
}

void CDialog::SetDlgItemText(int id, const QString& text)
{
    // An unknown id gives nullptr, which fails each cast below, so the call has no effect. The
    // same holds for kinds not listed, such as drop-down lists.
    QWidget* item = GetDlgItem(id);
    if (auto* label = qobject_cast<QLabel*>(item)) {
        label->setText(text);
        // The box only grows: a shorter text set later leaves it at the wider size.
        WidenForLongestWord(label);
    } else if (auto* button = qobject_cast<QAbstractButton*>(item))
        button->setText(text);
    else if (auto* edit = qobject_cast<QLineEdit*>(item))
        edit->setText(text);
    else if (auto* group = qobject_cast<QGroupBox*>(item))
        group->setTitle(text);
}

QString CDialog::GetDlgItemText(int id) const
{
    QWidget* item = GetDlgItem(id);
    if (auto* label = qobject_cast<QLabel*>(item))
        return label->text();
    if (auto* button = qobject_cast<QAbstractButton*>(item))
        return button->text();
    if (auto* edit = qobject_cast<QLineEdit*>(item))
        return edit->text();
    if (auto* group = qobject_cast<QGroupBox*>(item))
        return group->title();
    if (auto* combo = qobject_cast<QComboBox*>(item))
        return combo->currentIndex() < 0 ? QString() : combo->currentText();
    return QString();
}

void CDialog::SetDlgItemInt(int id, int value)
{
    SetDlgItemText(id, QString::number(value));
}

void CDialog::EnableDlgItem(int id, bool enable)
{
    if (QWidget* item = GetDlgItem(id))
        item->setEnabled(enable);
}

bool CDialog::IsDlgItemEnabled(int id) const
{
    const QWidget* item = GetDlgItem(id);
    // Measured relative to the dialog, so a control still counts as enabled while the dialog as a
    // whole is disabled. An unknown id gives false.
    return item && item->isEnabledTo(this);
}

void CDialog::ShowDlgItem(int id, bool show)
{
    if (QWidget* item = GetDlgItem(id))
        item->setVisible(show);
}

void CDialog::EndDialog(int result)
{
    // done() hides the window and, during DoModal, ends the modal run with this result.
    done(result);
}

void CDialog::OnCommand(int id)
{
    // An override that handles other ids has to pass these two on, or OK and Cancel stop ending
    // the dialog.
    if (id == IDOK)
        OnOK();
    else if (id == IDCANCEL)
        OnCancel();
}

void CDialog::OnEnter()
{
    // The focused push button takes precedence over the default one.
    if (auto* focused = qobject_cast<QPushButton*>(focusWidget())) {
        focused->click();
        return;
    }
    const auto& controls = m_template->controls;
    for (std::size_t i = 0; i < m_controls.size(); ++i) {
        if (controls[i].kind != ControlKind::DefPushButton)
            continue;
        // The first default button settles the matter: when it is disabled, Enter does nothing and
        // does not fall through to IDOK.
        if (m_controls[i]->isEnabled())
            OnCommand(controls[i].id);
        return;
    }
    OnCommand(IDOK);
}

void CDialog::keyPressEvent(QKeyEvent* event)
{
    // The keypad's Enter arrives with KeypadModifier set and counts as plain; Ctrl+Enter or
    // Shift+Enter does not.
    const bool plain = event->modifiers() == Qt::NoModifier
        || (event->modifiers() == Qt::KeypadModifier && event->key() == Qt::Key_Enter);
    if (plain) {
        switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            event->accept();
            OnEnter();
            return;
        case Qt::Key_Escape:
            event->accept();
            OnCommand(IDCANCEL);
            return;
        default:
            break;
        }
    }
    // Bypasses QDialog's handler, which has its own treatment of Enter and Esc beside OnCommand.
    QWidget::keyPressEvent(event);
}

void CDialog::closeEvent(QCloseEvent* event)
{
    // The close box asks; the dialog decides through its Cancel command.
    event->ignore();
    // An OnCancel that does not call EndDialog therefore keeps the window open.
    OnCommand(IDCANCEL);
}

void CDialog::reject()
{
    OnCommand(IDCANCEL);
}

void CDialog::accept()
{
    // OnOK and OnCancel must finish through EndDialog: calling accept() or reject() from them
    // would lead back here and recurse without end.
    OnCommand(IDOK);
}

} // namespace platform
