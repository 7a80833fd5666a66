/*
 * Qt Test suite that builds the program's dialogs from their templates and compares the resulting
 * widgets with the template data, pixel by pixel where possible. Many tests run once per template
 * id, create a RecordingDialog, drive it with simulated keys and clicks, and compare the command
 * ids it logged. Further tests cover modal results, access to items by id, and the helpers for
 * message boxes, opening targets and the program icon. Interceptors are shared by the whole
 * process and capture test locals, so cleanup() clears them between tests.
 */
#include "AppIcon.h"
#include "DialogTemplate.h"
#include "Version.h"
#include "platform/Dialog.h"
#include "platform/MessageBox.h"
#include "platform/ShellOpen.h"

#include <QApplication>
#include <QComboBox>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QScreen>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QtTest>

#include <vector>

using namespace platform;

namespace {

// Records every command; passes it on to the default handling only when asked to.
class RecordingDialog : public CDialog {
public:
    // With passOn false, OK and Cancel are logged but do not end the dialog, so a test can send
    // several commands to one window. With passOn true the base class reacts as well and closes
    // it.
    explicit RecordingDialog(int templateId, bool passOn = false)
        : CDialog(templateId)
        , m_passOn(passOn)
    {
    }
    std::vector<int> commands;

protected:
    void OnCommand(int id) override
    {
        // Logged before the base class acts, so the id is in the list even when the default
        // handling ends the dialog.
        commands.push_back(id);
        if (m_passOn)
            CDialog::OnCommand(id);
    }

private:
    bool m_passOn;
};

// Tells whether a widget is the Qt class expected for a template kind. qobject_cast gives null for
// a null widget, so a missing control yields false and not a crash. Static and Icon are both
// QLabels and are told apart by whether a pixmap is set.
bool HasKind(QWidget* widget, ControlKind kind)
{
    switch (kind) {
    case ControlKind::Static: {
        auto* label = qobject_cast<QLabel*>(widget);
        // Plain text format is part of the check: with automatic detection a label would render a
        // text such as <b>x</b> as markup.
        return label && label->pixmap().isNull() && label->textFormat() == Qt::PlainText;
    }
    case ControlKind::Icon: {
        auto* label = qobject_cast<QLabel*>(widget);
        return label && !label->pixmap().isNull();
    }
    case ControlKind::PushButton:
    case ControlKind::DefPushButton: {
        auto* button = qobject_cast<QPushButton*>(widget);
        // A focused push button is the default while it has the focus.
        return button && (kind == ControlKind::PushButton || button->isDefault());
    }
    case ControlKind::RadioButton:
        return qobject_cast<QRadioButton*>(widget);
    case ControlKind::GroupBox:
        return qobject_cast<QGroupBox*>(widget);
    case ControlKind::Edit:
        return qobject_cast<QLineEdit*>(widget);
    case ControlKind::ComboBox: {
        auto* combo = qobject_cast<QComboBox*>(widget);
        return combo && !combo->isEditable();
    }
    // A list view is created as a mere placeholder that takes no focus; the real view comes in
    // through ReplaceDlgItem. So there is no widget class to test here, just that something
    // exists.
    case ControlKind::ListView:
        return widget && widget->focusPolicy() == Qt::NoFocus;
    case ControlKind::Progress:
        return qobject_cast<QProgressBar*>(widget);
    }
    // The switch has no default label, so a compiler with switch warnings on can point out a newly
    // added kind.
    return false;
}

// Gives the text a user reads on a control, whatever Qt calls the property. Combo boxes, progress
// bars, placeholders and null give a null string, which compares equal to an empty one, so
// templates must leave the text of such controls empty.
QString ShownText(QWidget* widget)
{
    if (auto* label = qobject_cast<QLabel*>(widget))
        return label->text();
    // QAbstractButton covers push buttons and radio buttons alike.
    if (auto* button = qobject_cast<QAbstractButton*>(widget))
        return button->text();
    if (auto* group = qobject_cast<QGroupBox*>(widget))
        return group->title();
    if (auto* edit = qobject_cast<QLineEdit*>(widget))
        return edit->text();
    return QString();
}

// The next control that Tab reaches from widget.
QWidget* NextTabStop(QWidget* widget)
{
    // The focus chain is a ring, so the walk ends when it is back at the start; null then means no
    // other control can take Tab. isVisibleTo() asks whether the control would show with its
    // window, so this also works on a dialog that has not been shown.
    for (QWidget* next = widget->nextInFocusChain(); next != widget; next = next->nextInFocusChain()) {
        if ((next->focusPolicy() & Qt::TabFocus) && next->isEnabled() && next->isVisibleTo(widget->window()))
            return next;
    }
    return nullptr;
}

// Shared rows for the tests that run over whole templates. A new dialog gets that coverage once
// its id is added to this list. Ids must exist in the template table, because the tests
// dereference the lookup result without a check.
void AddTemplateRows()
{
    QTest::addColumn<int>("templateId");
    for (int id : { IDD_ABOUTBOX, IDD_LEXIBELL_DIALOG, IDD_WORKWORD, IDD_PLAY, IDD_PROPERTIES })
        QTest::addRow("template %d", id) << id;
}

} // namespace

// Qt Test runs the private slots in the order of declaration. A slot named like a test with _data
// appended fills the table of rows for that test, and the test body then runs once per row.
class DialogTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup();

    void controlsFollowTemplate_data() { AddTemplateRows(); }
    void controlsFollowTemplate();
    void windowFollowsTemplate_data() { AddTemplateRows(); }
    void windowFollowsTemplate();
    void controlsNeitherOverlapNorHide_data() { AddTemplateRows(); }
    void controlsNeitherOverlapNorHide();
    void textsFitTheirControls_data() { AddTemplateRows(); }
    void textsFitTheirControls();
    void unknownTemplate();
    void dialogUnitsByHand_data();
    void dialogUnitsByHand();

    void buttonClicksCommand_data() { AddTemplateRows(); }
    void buttonClicksCommand();
    void enterAndEscape_data();
    void enterAndEscape();
    void disabledDefaultButtonTakesNoEnter();
    void closeBoxAsksCancel();
    void defaultCommandsEndModalRun_data();
    void defaultCommandsEndModalRun();

    void digitsOnlyEdit();
    void radioButtonsExcludeEachOther();
    void itemTexts();
    void replaceDlgItemTakesPlaceAndTabOrder();

    void messageBoxInterceptor();
    void messageBoxShowsWithoutBlocking();
    void shellOpenUrl_data();
    void shellOpenUrl();
    void shellOpenInterceptor();
    void appIcon();
};

// Qt Test calls this after a test function, and after each row of a data-driven one, also when the
// test failed.
void DialogTest::cleanup()
{
    // The interceptors are lambdas that refer to local variables of the test that set them; left
    // in place they would be called with those variables gone.
    SetMessageBoxInterceptor({});
    SetShellOpenInterceptor({});
    // Dialogs of the tests live on the stack and are gone by now. What can remain are heap
    // windows, such as a message box that a failed test never answered, and these would be found
    // by the next search through the top-level widgets.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->parentWidget())
            delete window;
    }
}

// Walks the template and the created widgets side by side, so it relies on Controls() keeping the
// template's order.
void DialogTest::controlsFollowTemplate()
{
    QFETCH(int, templateId);
    RecordingDialog dlg(templateId);
    dlg.Create();
    const DialogTemplate& tpl = *FindDialogTemplate(templateId);

    // Must come before the loop: a failed QCOMPARE leaves the function, so Controls()[i] is not
    // read past its end.
    QCOMPARE(dlg.Controls().size(), tpl.controls.size());
    for (std::size_t i = 0; i < tpl.controls.size(); ++i) {
        const ControlTemplate& c = tpl.controls[i];
        QWidget* widget = dlg.Controls()[i];
        const QByteArray where = QByteArray::number(templateId) + "/" + QByteArray::number(c.id);
        QVERIFY2(HasKind(widget, c.kind), where);
        QCOMPARE(widget->parentWidget(), &dlg);
        QCOMPARE(widget->objectName(), QStringLiteral("ctl%1").arg(c.id));
        // By Win32 custom -1 is the id of controls that nobody looks up, and several may share it,
        // so a lookup could not single one out.
        if (c.id != -1)
            QCOMPARE(dlg.GetDlgItem(c.id), widget);

        const QRect expected = dlg.MapDialogRect(c.x, c.y, c.cx, c.cy);
        // In a Win32 template the height of a combo box includes its dropped-down list. The closed
        // box must therefore take its natural height, which has to be smaller than the template's
        // figure, while position and width follow the template.
        if (c.kind == ControlKind::ComboBox) {
            QCOMPARE(widget->pos(), expected.topLeft());
            QCOMPARE(widget->width(), expected.width());
            QCOMPARE(widget->height(), widget->sizeHint().height());
            QVERIFY2(widget->height() < expected.height(), where);
        } else if (auto* label = qobject_cast<QLabel*>(widget);
                   label && label->frameShape() == QFrame::NoFrame && (label->alignment() & Qt::AlignLeft)) {
            // A plain left-aligned label may grow to the right to fit its longest word.
            QCOMPARE(widget->pos(), expected.topLeft());
            QCOMPARE(widget->height(), expected.height());
            QVERIFY2(widget->width() >= expected.width(), where);
        } else {
            // All other controls, including framed labels and labels that are not left-aligned,
            // get no tolerance.
            QCOMPARE(widget->geometry(), expected);
        }

        // isHidden() reports the control's own state. isVisible() would be false for every control
        // as long as the dialog itself is not shown.
        QCOMPARE(widget->isHidden(), (c.style & Style::Hidden) != 0);
        // A label that shows a pixmap has no text, so there is nothing to compare for an icon.
        if (c.kind != ControlKind::Icon)
            QCOMPARE(ShownText(widget), QString::fromUtf8(c.text));
        const bool tabStop = (widget->focusPolicy() & Qt::TabFocus) != 0;
        // A list placeholder stays out of the Tab order even if the template gives it a tab stop;
        // the view that replaces it takes that stop.
        QCOMPARE(tabStop, (c.style & Style::TabStop) != 0 && c.kind != ControlKind::ListView);
    }
}

void DialogTest::windowFollowsTemplate()
{
    QFETCH(int, templateId);
    RecordingDialog dlg(templateId);
    dlg.Create();
    const DialogTemplate& tpl = *FindDialogTemplate(templateId);

    const QSize size = dlg.MapDialogRect(0, 0, tpl.cx, tpl.cy).size();
    QCOMPARE(dlg.size(), size);
    // Equal minimum and maximum sizes are what keeps the user from resizing the window.
    QCOMPARE(dlg.minimumSize(), size);
    QCOMPARE(dlg.maximumSize(), size);
    QCOMPARE(dlg.windowTitle(), QString::fromUtf8(tpl.caption));
    // Create() alone must show a window with this style and leave the others hidden until show()
    // or DoModal().
    QCOMPARE(dlg.isVisible(), (tpl.style & DialogStyle::VisibleAtCreation) != 0);
    QVERIFY(!dlg.windowIcon().isNull());

    const Qt::WindowFlags flags = dlg.windowFlags();
    QCOMPARE(flags.testFlag(Qt::WindowStaysOnTopHint), (tpl.style & DialogStyle::TopMost) != 0);
    QCOMPARE(flags.testFlag(Qt::WindowCloseButtonHint), (tpl.style & DialogStyle::SysMenu) != 0);
    QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));

    if (tpl.style & DialogStyle::CenterOnScreen) {
        const QRect area = dlg.screen()->availableGeometry();
        // One pixel of slack covers integer halving. In an area 800 px wide the centre is 399; a
        // window 247 px wide placed at x = 276 has its centre at 399, and placed at 277 at 400.
        QVERIFY(qAbs(dlg.geometry().center().x() - area.center().x()) <= 1);
        QVERIFY(qAbs(dlg.geometry().center().y() - area.center().y()) <= 1);
    }
}

// Checks the layout in its most crowded state, with the controls that start hidden shown as well.
void DialogTest::controlsNeitherOverlapNorHide()
{
    QFETCH(int, templateId);
    RecordingDialog dlg(templateId);
    dlg.Create();
    // Reveals controls without naming them. Unknown ids are ignored, as itemTexts() checks, so
    // trying the whole range does no harm, but a control with an id of 2000 or more would stay
    // hidden here.
    for (int id = 0; id < 2000; ++id)
        dlg.ShowDlgItem(id, true);
    dlg.show();
    const DialogTemplate& tpl = *FindDialogTemplate(templateId);

    // Group boxes are left out because they surround other controls on purpose.
    std::vector<QWidget*> solid;
    for (std::size_t i = 0; i < tpl.controls.size(); ++i) {
        if (tpl.controls[i].kind != ControlKind::GroupBox)
            solid.push_back(dlg.Controls()[i]);
    }
    for (std::size_t i = 0; i < solid.size(); ++i) {
        QVERIFY2(dlg.rect().contains(solid[i]->geometry()), qPrintable(solid[i]->objectName()));
        // Starting at i + 1 compares each pair once and never a control with itself.
        for (std::size_t j = i + 1; j < solid.size(); ++j) {
            QVERIFY2(!solid[i]->geometry().intersects(solid[j]->geometry()),
                qPrintable(solid[i]->objectName() + " / " + solid[j]->objectName()));
        }
        // Group boxes stay behind: the control is what lies at its own centre.
        QWidget* top = dlg.childAt(solid[i]->geometry().center());
        // childAt() returns the innermost widget, which may be an inner part of a compound
        // control, so a descendant counts too. If nothing lies there the result is null, which
        // fails both conditions.
        QVERIFY2(top == solid[i] || solid[i]->isAncestorOf(top), qPrintable(solid[i]->objectName()));
    }
}

// Measures the texts with the font each widget really uses, so a change of font, text or template
// size that cuts off words shows up here.
void DialogTest::textsFitTheirControls()
{
    QFETCH(int, templateId);
    RecordingDialog dlg(templateId);
    dlg.Create();
    for (QWidget* widget : dlg.Controls()) {
        const QString text = ShownText(widget);
        // An edit scrolls its text, so a long one is no layout error.
        if (text.isEmpty() || qobject_cast<QLineEdit*>(widget))
            continue;
        const QFontMetrics metrics(widget->font());
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            const QRect box = label->contentsRect();
            // Wraps the text inside the label's box. Too many lines make the result higher than
            // the box, and a single word that cannot be broken makes it wider, so both directions
            // are compared.
            const QRect needed = metrics.boundingRect(box, Qt::TextWordWrap | label->alignment(), text);
            QVERIFY2(needed.height() <= box.height() && needed.width() <= box.width(),
                qPrintable(widget->objectName() + ": " + text));
        } else {
            // Room for the text and a little frame on either side.
            const QRect needed = metrics.boundingRect(QRect(), Qt::TextShowMnemonic, text);
            // TextShowMnemonic leaves the ampersand of a shortcut out of the measured width. The 8
            // px are 4 on either side: a text 60 px wide needs a control of at least 68 px.
            QVERIFY2(needed.width() + 8 <= widget->width(), qPrintable(widget->objectName() + ": " + text));
            QVERIFY2(needed.height() <= widget->height(), qPrintable(widget->objectName() + ": " + text));
        }
    }
}

void DialogTest::unknownTemplate()
{
    // An id without a template must give null and not some neighbouring entry; 101 is next to 102,
    // which is in use.
    QVERIFY(FindDialogTemplate(0) == nullptr);
    QVERIFY(FindDialogTemplate(101) == nullptr);
    QVERIFY(FindDialogTemplate(IDD_PROPERTIES) != nullptr);
}

// Dialog units worked out by hand for one face, DejaVu Sans (fonts-dejavu-core, which
// scripts/install-deps.sh installs), as the dialog font sets it: 8 points on the offscreen platform's
// 96 dpi, 10.67 px. The face's head table asks for whole pixels per em (flags bit 3), so it is set at
// 11 px for its 2048 units:
//  - character height: ascent 1901 units = 10.21 px, rounded 10; descent 483 units = 2.59 px, rounded
//    3; 13 px in all;
//  - average character width: the advances of A-Z and a-z add up to 65,813 units = 353.49 px, so the
//    52 letters are 353 px wide, and (353 / 26 + 1) / 2 = 7 px.
// So x px = x du * 7 / 4 and y px = y du * 13 / 8, rounded to the nearest pixel, halves away from zero.
// The reminder window (template 102) in pixels, worked out from its template:
void DialogTest::dialogUnitsByHand_data()
{
    QTest::addColumn<int>("controlId"); // 0: the window itself
    QTest::addColumn<QRect>("expected");
    QTest::newRow("window 141 x 135") << 0 << QRect(0, 0, 247, 219); // 246.75, 219.375
    // This row also shows that sizes are rounded by themselves and not derived from rounded edges.
    // The bottom edge at 7 + 31 = 38 units is 61.75 px, rounded 62, which would make the height 62
    // - 11 = 51; the height taken alone is 50.375, rounded 50.
    QTest::newRow("question 6, 7, 128 x 31") << int(IDC_QUESTION) << QRect(11, 11, 224, 50); // 10.5, 11.375, 50.375
    QTest::newRow("answer 1 6, 41, 128 x 18") << int(IDC_ANSWER1) << QRect(11, 67, 224, 29); // 66.625, 29.25
    QTest::newRow("answer 2 6, 66, 128 x 18") << int(IDC_ANSWER2) << QRect(11, 107, 224, 29); // 107.25
    QTest::newRow("answer 3 6, 90, 128 x 18") << int(IDC_ANSWER3) << QRect(11, 146, 224, 29); // 146.25
    QTest::newRow("Hide 9, 113, 63 x 14") << int(IDC_HIDE) << QRect(16, 184, 110, 23); // 15.75, 183.625, 110.25, 22.75
    // 78 * 7 / 4 = 136.5 must become 137. Rounding halves to the even neighbour would give 136.
    QTest::newRow("countdown 78, 113, 56 x 14") << int(IDC_COUNTDOWN) << QRect(137, 184, 98, 23); // 136.5
}

void DialogTest::dialogUnitsByHand()
{
    QFETCH(int, controlId);
    QFETCH(QRect, expected);
    const QFont before = QGuiApplication::font();
    QApplication::setFont(QFont(QStringLiteral("DejaVu Sans")));
    // The guard puts the font back on every way out, including the early return of a failed
    // QCOMPARE; otherwise later tests would measure with the wrong face.
    const auto restore = qScopeGuard([&before] { QApplication::setFont(before); });
    // The figures above hold for this face at this size on this screen only.
    const QFontInfo face(DialogFont());
    // QFontInfo describes the font that was really matched, not the one asked for. If the face is
    // not installed the test stops here with a clear message and not with odd pixel differences
    // further down.
    QCOMPARE(face.family(), QStringLiteral("DejaVu Sans"));
    QCOMPARE(face.pointSize(), 8);
    QCOMPARE(QGuiApplication::primaryScreen()->logicalDotsPerInchY(), 96.0);

    RecordingDialog dlg(IDD_LEXIBELL_DIALOG);
    dlg.Create();
    // For the window just the size is compared, since its position depends on the screen.
    if (controlId == 0)
        QCOMPARE(QRect(QPoint(0, 0), dlg.size()), expected);
    else
        QCOMPARE(dlg.GetDlgItem(controlId)->geometry(), expected);
}

// Clicks the buttons in template order and expects one command per click, in the same order. The
// dialog does not pass commands on, so it stays open after OK or Cancel and the remaining buttons
// can still be clicked.
void DialogTest::buttonClicksCommand()
{
    QFETCH(int, templateId);
    RecordingDialog dlg(templateId);
    dlg.Create();
    // Buttons that start hidden are shown first so that they can be clicked like the rest.
    for (int id = 0; id < 2000; ++id)
        dlg.ShowDlgItem(id, true);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));

    std::vector<int> expected;
    for (const ControlTemplate& c : FindDialogTemplate(templateId)->controls) {
        // Item() gives null when the control is not of the requested class, which skips labels,
        // edits and lists.
        if (auto* button = dlg.Item<QAbstractButton>(c.id)) {
            QTest::mouseClick(button, Qt::LeftButton);
            expected.push_back(c.id);
        }
    }
    QVERIFY(!expected.empty());
    QCOMPARE(dlg.commands, expected);
}

void DialogTest::enterAndEscape_data()
{
    QTest::addColumn<int>("templateId");
    QTest::addColumn<int>("focusId");
    // Keys are stored as int, hence the casts in the rows: QFETCH needs exactly the type that the
    // column was declared with.
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("command");

    QTest::newRow("Enter in an edit goes to the default button")
        << IDD_PROPERTIES << IDC_NOTSHOW << int(Qt::Key_Return) << IDOK;
    QTest::newRow("Enter in a list goes to the default button")
        << IDD_PROPERTIES << IDC_TIMER_MIN << int(Qt::Key_Return) << IDOK;
    // The focused button wins over the default one: in this same dialog Enter gives IDOK from an
    // edit or a list, but IDCANCEL from the Cancel button.
    QTest::newRow("Enter on a button clicks it") << IDD_PROPERTIES << IDCANCEL << int(Qt::Key_Return) << IDCANCEL;
    QTest::newRow("Enter without a default button is OK")
        << IDD_WORKWORD << IDC_SEARCH_TEXT << int(Qt::Key_Return) << IDOK;
    QTest::newRow("keypad Enter") << IDD_WORKWORD << IDC_WORD << int(Qt::Key_Enter) << IDOK;
    QTest::newRow("Enter on a radio button") << IDD_WORKWORD << IDC_BY_MEANING << int(Qt::Key_Return) << IDOK;
    QTest::newRow("Enter on an answer button")
        << IDD_PLAY << IDC_PLAY_ANSWER2 << int(Qt::Key_Return) << IDC_PLAY_ANSWER2;
    QTest::newRow("Enter on the About link") << IDD_ABOUTBOX << IDC_HOMEPAGE << int(Qt::Key_Return) << IDC_HOMEPAGE;
    QTest::newRow("Esc in an edit") << IDD_WORKWORD << IDC_SEARCH_TEXT << int(Qt::Key_Escape) << IDCANCEL;
    QTest::newRow("Esc in a list") << IDD_PROPERTIES << IDC_TIMER_MIN << int(Qt::Key_Escape) << IDCANCEL;
    QTest::newRow("Esc on a button") << IDD_LEXIBELL_DIALOG << IDC_ANSWER1 << int(Qt::Key_Escape) << IDCANCEL;
}

void DialogTest::enterAndEscape()
{
    QFETCH(int, templateId);
    QFETCH(int, focusId);
    QFETCH(int, key);
    QFETCH(int, command);

    RecordingDialog dlg(templateId);
    dlg.Create();
    dlg.show();
    dlg.activateWindow();
    // Keyboard focus can move to a control only in an active window, so the test waits for
    // activation before it sets the focus.
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    QWidget* target = dlg.GetDlgItem(focusId);
    target->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), target);

    // The keypad's Enter is a key code of its own and arrives with the keypad modifier, as from a
    // real keyboard.
    QTest::keyClick(target, Qt::Key(key), key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
    // Exactly one command is allowed; a key handled by both the control and the dialog would log
    // two.
    QCOMPARE(dlg.commands, std::vector<int> { command });
    // The commands are not passed on, so a dialog that vanished here would have been closed by
    // QDialog's own handling of Enter or Esc.
    QVERIFY(dlg.isVisible());
}

void DialogTest::disabledDefaultButtonTakesNoEnter()
{
    RecordingDialog dlg(IDD_PROPERTIES);
    dlg.Create();
    dlg.show();
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    dlg.EnableDlgItem(IDOK, false);
    QWidget* edit = dlg.GetDlgItem(IDC_NOTSHOW);
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_Return);
    // A disabled default button swallows Enter. It must not fall back to a plain IDOK, as happens
    // in a dialog that has no default button at all.
    QVERIFY(dlg.commands.empty());
}

void DialogTest::closeBoxAsksCancel()
{
    // A dialog that ignores Cancel stays, as the reminder window does.
    RecordingDialog stays(IDD_LEXIBELL_DIALOG);
    stays.Create();
    QVERIFY(stays.isVisible());
    // close() returns false when the close event is refused. The close box just sends IDCANCEL,
    // and the command handler decides whether the window goes.
    QVERIFY(!stays.close());
    QCOMPARE(stays.commands, std::vector<int> { IDCANCEL });
    QVERIFY(stays.isVisible());

    // With the default handling in place the same request ends the dialog, and IDCANCEL becomes
    // its result.
    RecordingDialog ends(IDD_PLAY, true);
    ends.Create();
    ends.show();
    ends.close();
    QCOMPARE(ends.commands, std::vector<int> { IDCANCEL });
    QVERIFY(!ends.isVisible());
    QCOMPARE(ends.result(), IDCANCEL);
}

void DialogTest::defaultCommandsEndModalRun_data()
{
    QTest::addColumn<int>("templateId");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("expected");
    QTest::newRow("Esc") << IDD_PLAY << int(Qt::Key_Escape) << IDCANCEL;
    QTest::newRow("Enter") << IDD_PROPERTIES << int(Qt::Key_Return) << IDOK;
    // Key 0 means that no key is sent and EndDialog() is called directly. The value 7 is neither
    // IDOK nor IDCANCEL, so it shows that DoModal() returns what EndDialog() was given.
    QTest::newRow("EndDialog") << IDD_ABOUTBOX << 0 << 7;
}

void DialogTest::defaultCommandsEndModalRun()
{
    QFETCH(int, templateId);
    QFETCH(int, key);
    QFETCH(int, expected);

    RecordingDialog dlg(templateId, true);
    // DoModal() blocks, so the input is queued beforehand; the zero timer fires once the modal
    // event loop is running.
    QTimer::singleShot(0, &dlg, [&] {
        QVERIFY(dlg.isVisible());
        if (key == 0) {
            dlg.EndDialog(expected);
        } else {
            QWidget* target = dlg.focusWidget() ? dlg.focusWidget() : &dlg;
            if (qobject_cast<QPushButton*>(target))
                target = &dlg; // the keys go to the dialog, not to a focused button
            QTest::keyClick(target, Qt::Key(key));
        }
    });
    QCOMPARE(dlg.DoModal(), expected);
    QVERIFY(!dlg.isVisible());
}

void DialogTest::digitsOnlyEdit()
{
    RecordingDialog settings(IDD_PROPERTIES);
    settings.Create();
    // The template makes this edit accept digits: the letters, the minus and the space are dropped
    // one by one, and "12ab-3 4" leaves "1234". The search field below has no such restriction and
    // keeps its input unchanged.
    QTest::keyClicks(settings.GetDlgItem(IDC_NOTSHOW), QStringLiteral("12ab-3 4"));
    QCOMPARE(settings.GetDlgItemText(IDC_NOTSHOW), QStringLiteral("1234"));

    RecordingDialog editor(IDD_WORKWORD);
    editor.Create();
    QTest::keyClicks(editor.GetDlgItem(IDC_SEARCH_TEXT), QStringLiteral("12ab-3 x"));
    QCOMPARE(editor.GetDlgItemText(IDC_SEARCH_TEXT), QStringLiteral("12ab-3 x"));
    QCOMPARE(editor.GetDlgItemText(IDC_SEPARATOR), QStringLiteral(","));
    // alignment() also holds the vertical flags, so they are masked off before the comparison.
    QCOMPARE(editor.Item<QLineEdit>(IDC_SEPARATOR)->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
}

void DialogTest::radioButtonsExcludeEachOther()
{
    RecordingDialog dlg(IDD_WORKWORD);
    dlg.Create();
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    auto* byWord = dlg.Item<QRadioButton>(IDC_BY_WORD);
    auto* byMeaning = dlg.Item<QRadioButton>(IDC_BY_MEANING);
    // One of the pair is chosen as soon as the dialog is created, so there is a selection before
    // the first click.
    QVERIFY(byWord->isChecked());
    QVERIFY(!byMeaning->isChecked());

    QTest::mouseClick(byMeaning, Qt::LeftButton);
    QVERIFY(!byWord->isChecked());
    QVERIFY(byMeaning->isChecked());
    QTest::mouseClick(byWord, Qt::LeftButton);
    QVERIFY(byWord->isChecked());
    QVERIFY(!byMeaning->isChecked());
    // The button that loses its mark sends no command of its own. The parentheses keep the comma
    // inside the braces from splitting the macro's arguments.
    QCOMPARE(dlg.commands, (std::vector<int> { IDC_BY_MEANING, IDC_BY_WORD }));
}

void DialogTest::itemTexts()
{
    RecordingDialog dlg(IDD_WORKWORD);
    dlg.Create();
    for (int id : { IDC_WORD_LABEL, IDC_ADD, IDC_WORD, IDC_ADD_GROUP, IDC_BY_WORD }) {
        // The text mixes Cyrillic, tags and an ampersand entity. It must come back letter for
        // letter, so neither rich text nor mnemonic handling may alter what is stored.
        const QString text = QStringLiteral("Текст %1 <b>&amp;</b>").arg(id);
        dlg.SetDlgItemText(id, text);
        QCOMPARE(dlg.GetDlgItemText(id), text);
    }
    dlg.SetDlgItemInt(IDC_WORD_LABEL, -15);
    QCOMPARE(dlg.GetDlgItemText(IDC_WORD_LABEL), QStringLiteral("-15"));

    QVERIFY(dlg.IsDlgItemEnabled(IDC_ADD));
    dlg.EnableDlgItem(IDC_ADD, false);
    QVERIFY(!dlg.IsDlgItemEnabled(IDC_ADD));
    dlg.ShowDlgItem(IDC_BUSY, false);
    QVERIFY(dlg.GetDlgItem(IDC_BUSY)->isHidden());

    // Unknown ids change nothing and give nothing.
    QVERIFY(dlg.GetDlgItem(4242) == nullptr);
    dlg.SetDlgItemText(4242, QStringLiteral("x"));
    dlg.EnableDlgItem(4242, false);
    dlg.ShowDlgItem(4242, false);
    QVERIFY(dlg.GetDlgItemText(4242).isEmpty());
    QVERIFY(!dlg.IsDlgItemEnabled(4242));

    RecordingDialog settings(IDD_PROPERTIES);
    settings.Create();
    auto* combo = settings.Item<QComboBox>(IDC_TIMER_MIN);
    combo->addItems({ QStringLiteral("5"), QStringLiteral("10") });
    // Adding items to an empty combo box selects the first one, so the selection has to be cleared
    // to reach the state where the text is empty.
    combo->setCurrentIndex(-1);
    QVERIFY(settings.GetDlgItemText(IDC_TIMER_MIN).isEmpty());
    combo->setCurrentIndex(1);
    QCOMPARE(settings.GetDlgItemText(IDC_TIMER_MIN), QStringLiteral("10"));
}

void DialogTest::replaceDlgItemTakesPlaceAndTabOrder()
{
    RecordingDialog dlg(IDD_WORKWORD);
    dlg.Create();
    // The pointer turns null when the widget is destroyed. No event loop runs before the check
    // below, so ReplaceDlgItem() must delete the placeholder at once and not by deleteLater().
    QPointer<QWidget> placeholder = dlg.GetDlgItem(IDC_LIST);
    // Copied now, because the placeholder no longer exists after the exchange.
    const QRect place = placeholder->geometry();

    // Created without a parent; ReplaceDlgItem() makes it a child of the dialog, which then owns
    // and deletes it.
    auto* view = new QTableView;
    dlg.ReplaceDlgItem(IDC_LIST, view);
    QVERIFY(placeholder.isNull());
    QCOMPARE(dlg.GetDlgItem(IDC_LIST), view);
    QCOMPARE(view->parentWidget(), &dlg);
    QCOMPARE(view->geometry(), place);
    QCOMPARE(view->objectName(), QStringLiteral("ctl%1").arg(IDC_LIST));
    QVERIFY(!view->isHidden());
    // Qt appends a newly adopted child at the end of the focus chain, so the view has to be moved
    // into the placeholder's position, between Add and Delete.
    QCOMPARE(NextTabStop(dlg.GetDlgItem(IDC_ADD)), view);
    QCOMPARE(NextTabStop(view), dlg.GetDlgItem(IDC_DELETE));
}

void DialogTest::messageBoxInterceptor()
{
    QStringList seen;
    int finished = 0;
    // Returning true takes the message over, so that no box has to be clicked away.
    SetMessageBoxInterceptor([&](MessageKind, const QString& text) {
        seen << text;
        return true;
    });
    MessageBoxOk(nullptr, QStringLiteral("Не удалось создать таблицу"), [&finished] { ++finished; });
    QCOMPARE(seen, QStringList { QStringLiteral("Не удалось создать таблицу") });
    // An intercepted box counts as answered at once.
    QCOMPARE(finished, 1);

    // An answerer may hold the box open and answer it later.
    std::function<void()> answer;
    SetMessageBoxAnswerer([&](MessageKind, const QString& text, std::function<void(bool)> finish) {
        seen << text;
        // finish is moved into the stored lambda so that it outlives this callback and can be
        // called after MessageBoxOk() has returned.
        answer = [finish = std::move(finish)] { finish(true); };
    });
    MessageBoxOk(nullptr, QStringLiteral("Сообщение"), [&finished] { ++finished; });
    // Two texts for two messages show that the second one reached just one of the callbacks, and
    // the unchanged count shows that it was the answerer: the interceptor would have finished it
    // at once.
    QCOMPARE(seen.size(), 2);
    QCOMPARE(finished, 1);
    QVERIFY(answer);
    answer();
    QCOMPARE(finished, 2);
    // Without a continuation the answer is harmless.
    MessageBoxOk(nullptr, QStringLiteral("Ещё"));
    // answer was assigned anew by the message just sent, so this finishes that one and not the
    // earlier message again.
    answer();
    // The answerer refers to this function's locals, so it is taken out before they go.
    SetMessageBoxAnswerer({});
}

void DialogTest::messageBoxShowsWithoutBlocking()
{
    int finished = 0;
    MessageBoxOk(nullptr, QStringLiteral("Сообщение"), [&finished] { ++finished; });
    // MessageBoxOk() gives no handle to the box, so it is looked for among the top-level windows.
    QMessageBox* box = nullptr;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* candidate = qobject_cast<QMessageBox*>(window))
            box = candidate;
    }
    QVERIFY(box);
    QPointer<QMessageBox> guard = box;
    QVERIFY(box->isVisible());
    QCOMPARE(box->text(), QStringLiteral("Сообщение"));
    QCOMPARE(box->windowTitle(), QString::fromUtf8(kAppName));
    // An OK box carries no warning sign.
    QCOMPARE(box->icon(), QMessageBox::NoIcon);
    QCOMPARE(box->standardButtons(), QMessageBox::StandardButtons(QMessageBox::Ok));
    // The continuation must wait for the click, although MessageBoxOk() has long returned.
    QCOMPARE(finished, 0);

    QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
    // QTRY_VERIFY keeps the event loop turning while it waits, which lets a deferred deletion take
    // place. The box has to delete itself, as the caller holds no pointer to it.
    QTRY_VERIFY(guard.isNull());
    QCOMPARE(finished, 1);
}

void DialogTest::shellOpenUrl_data()
{
    // Static because the rows are used after this function has returned, and QTemporaryDir removes
    // its directory when it is destroyed.
    static QTemporaryDir dir;
    const QString existing = dir.filePath(QStringLiteral("help.chm"));
    QFile file(existing);
    // Opening for writing creates the empty file, which is all that this row needs.
    QVERIFY(file.open(QIODevice::WriteOnly));

    QTest::addColumn<QString>("target");
    QTest::addColumn<QUrl>("url");
    QTest::newRow("existing file") << existing << QUrl::fromLocalFile(existing);
    // An absolute path becomes a file URL even if nothing exists there.
    QTest::newRow("missing file") << QStringLiteral("/no/such/help.chm")
                                  << QUrl::fromLocalFile(QStringLiteral("/no/such/help.chm"));
    QTest::newRow("address") << QStringLiteral("https://lexibell.example/words?a=1&b=2")
                             << QUrl(QStringLiteral("https://lexibell.example/words?a=1&b=2"));
    QTest::newRow("address without scheme")
        << QStringLiteral("www.lexibell.example") << QUrl(QStringLiteral("http://www.lexibell.example"));
    QTest::newRow("mail") << QStringLiteral("mailto:words@lexibell.example")
                          << QUrl(QStringLiteral("mailto:words@lexibell.example"));
    // An empty target gives an empty URL, not one for the current directory.
    QTest::newRow("empty") << QString() << QUrl();
}

void DialogTest::shellOpenUrl()
{
    QFETCH(QString, target);
    QFETCH(QUrl, url);
    QCOMPARE(ShellOpenUrl(target), url);
}

void DialogTest::shellOpenInterceptor()
{
    QStringList seen;
    // The interceptor receives the target as the caller wrote it, and ShellOpen() reports success.
    SetShellOpenInterceptor([&](const QString& target) { seen << target; });
    QVERIFY(ShellOpen(QStringLiteral("https://lexibell.example")));
    QCOMPARE(seen, QStringList { QStringLiteral("https://lexibell.example") });
}

void DialogTest::appIcon()
{
    const QIcon icon = AppIcon();
    for (int size : { 16, 32, 48, 64, 128, 256 }) {
        QVERIFY(icon.availableSizes().contains(QSize(size, size)));
        // QIcon does not enlarge a pixmap beyond the sizes it has, so a missing size would come
        // back smaller than requested.
        QCOMPARE(icon.pixmap(QSize(size, size)).size(), QSize(size, size));
    }
    RecordingDialog dlg(IDD_ABOUTBOX);
    // Compared before Create(), so the constructor must already have set the window icon.
    QCOMPARE(dlg.windowIcon().availableSizes(), icon.availableSizes());
    dlg.Create();
    // Relies on the icon being the first control in the About template.
    auto* label = qobject_cast<QLabel*>(dlg.Controls().front());
    QVERIFY(label && !label->pixmap().isNull());
}

// Supplies a main() with a QApplication, which widgets need. The moc output is included after it
// because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(DialogTest)
#include "DialogTest.moc"
