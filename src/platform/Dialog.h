#pragma once

#include <QDialog>

#include <vector>

struct DialogTemplate;
class QGroupBox;

namespace platform {

// The dialog units of a font: across, a quarter of its average character width; down, an
// eighth of its character height. Dialogs from templates and dialogs built with layouts scale
// by them alike.
class DialogUnits {
public:
    explicit DialogUnits(const QFont& font);
    // Dialog units to pixels, rounded to the nearest pixel.
    int X(int du) const;
    int Y(int du) const;
    QRect Map(int x, int y, int cx, int cy) const { return QRect(X(x), Y(y), X(cx), Y(cy)); }

private:
    int m_baseX;
    int m_baseY;
};

// A group box drawn as the templates draw theirs: a plain frame with the title on its top line.
void StyleGroupBox(QGroupBox* group, const DialogUnits& units);

// A dialog built from a template of res/: one widget per control, placed in dialog units
// converted with the dialog font's metrics, found again by control id (object name "ctl<id>").
//  - A button click calls OnCommand(id). Enter on a focused push button clicks it; elsewhere it
//    calls OnCommand with the default push button's id (nothing while that button is disabled),
//    or OnCommand(IDOK) when there is none. Esc and the close box call OnCommand(IDCANCEL).
//    The default OnCommand runs OnOK for IDOK and OnCancel for IDCANCEL; both end the dialog.
//  - The window is created hidden unless its template says otherwise; Create() builds it and
//    runs OnInitDialog once.
//  - Hiding the dialog while DoModal runs ends the modal run, as EndDialog does.
class CDialog : public QDialog {
public:
    explicit CDialog(int templateId, QWidget* parent = nullptr);
    ~CDialog() override;

    // Builds the controls, runs OnInitDialog and shows the window when its template asks to be
    // visible at creation. Only the first call does anything.
    void Create();
    // Create(), then a modal run; returns the code passed to EndDialog.
    int DoModal();

    // The control with this id (the first one when ids repeat), or nullptr.
    QWidget* GetDlgItem(int id) const;
    template <class T> T* Item(int id) const { return qobject_cast<T*>(GetDlgItem(id)); }
    // Every control in template order (which is tab order); empty before Create().
    const std::vector<QWidget*>& Controls() const { return m_controls; }

    // Texts of labels, buttons, edits and group boxes; a drop-down list gives its selected item.
    void SetDlgItemText(int id, const QString& text);
    QString GetDlgItemText(int id) const;
    void SetDlgItemInt(int id, int value);
    void EnableDlgItem(int id, bool enable);
    bool IsDlgItemEnabled(int id) const;
    void ShowDlgItem(int id, bool show);
    void SetWindowText(const QString& caption) { setWindowTitle(caption); }
    // Puts widget in the place of control id: its geometry, visibility, tab place and object
    // name. The dialog takes widget over and deletes the control it replaces; without such a
    // control nothing happens and widget stays the caller's.
    void ReplaceDlgItem(int id, QWidget* widget);

    // Hides the dialog, ending a modal run with result.
    void EndDialog(int result);

    // Dialog units to pixels, by the dialog font.
    QRect MapDialogRect(int x, int y, int cx, int cy) const;
    const DialogTemplate& Template() const { return *m_template; }

protected:
    // Returning true gives the focus to the first enabled tab stop.
    virtual bool OnInitDialog() { return true; }
    virtual void OnCommand(int id);
    virtual void OnOK() { EndDialog(1); }
    virtual void OnCancel() { EndDialog(2); }

    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;
    void accept() override;

private:
    void BuildControls();
    QWidget* MakeControl(int index);
    void ApplyTabOrder();
    void OnEnter();

    const DialogTemplate* m_template;
    std::vector<QWidget*> m_controls;
    DialogUnits m_units;
    bool m_created = false;
};

// The dialog font: the application's default face at the point size that stands for
// "MS Shell Dlg" 8 on this platform.
QFont DialogFont();

} // namespace platform
