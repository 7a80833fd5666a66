#pragma once

#include <QDialog>
#include <QHash>

struct DialogTemplate;
class QAbstractButton;

namespace platform {

// A dialog built from a template of res/: one widget per control, placed in dialog units
// converted with the dialog font's metrics, found again by control id.
//  - A button click calls OnCommand(id). Enter (when the focused widget does not take it)
//    calls OnCommand(IDOK), Esc and the close box OnCommand(IDCANCEL). The default OnCommand
//    runs OnOK for IDOK and OnCancel for IDCANCEL; OnOK and OnCancel end the dialog by hiding it.
//  - The window is created hidden; Create() builds it and runs OnInitDialog once.
class CDialog : public QDialog {
public:
    CDialog(int templateId, QWidget* parent = nullptr);
    ~CDialog() override;

    // Builds the controls (once) and runs OnInitDialog.
    void Create();
    // Create(), then a modal run; returns the code passed to EndDialog.
    int DoModal();

    QWidget* GetDlgItem(int id) const;
    template <class T> T* Item(int id) const { return qobject_cast<T*>(GetDlgItem(id)); }
    void SetDlgItemText(int id, const QString& text);
    QString GetDlgItemText(int id) const;
    void SetDlgItemInt(int id, int value);
    void EnableDlgItem(int id, bool enable);
    bool IsDlgItemEnabled(int id) const;
    void ShowDlgItem(int id, bool show);
    void SetWindowText(const QString& caption) { setWindowTitle(caption); }
    void EndDialog(int result);

    // Dialog units to pixels, by the dialog font.
    QRect MapDialogRect(int x, int y, int cx, int cy) const;
    const DialogTemplate& Template() const { return *m_template; }

protected:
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

    const DialogTemplate* m_template;
    QHash<int, QWidget*> m_items;
    bool m_created = false;
};

// The dialog font: the system's default face at 8 points, as "MS Shell Dlg" 8 stands for.
QFont DialogFont();

} // namespace platform
