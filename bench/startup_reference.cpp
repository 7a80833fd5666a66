// The yardstick of bench_startup: the least a Qt program must do to sit in the tray as lexibell
// does. It makes the application, the same icon, a tray icon with a menu of five items and a
// tooltip, and a dialog like the reminder window, laid out by Qt's layouts (the question text and
// countdown in the bold quiz font, three answer buttons in the answer font, a Hide button, the
// dialog font of the templates), shows the dialog and hides it at its first paint, as the
// reminder window does, and runs the event loop. It reads no settings, no language file and no
// word file, and looks for no font size: its sizes are those the program finds for DejaVu Sans at
// 96 dpi (17.25 and 12.25 pixels).

#include <QApplication>
#include <QDialog>
#include <QIcon>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QVBoxLayout>

namespace {

class Dialog : public QDialog {
public:
    Dialog()
        : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint)
    {
        QFont dialogFont = QGuiApplication::font();
        dialogFont.setPointSize(8);
        setFont(dialogFont);
        const auto quizFont = [](qreal pixels, bool bold) {
            QFont font(QGuiApplication::font().family());
            font.setStyleHint(QFont::SansSerif);
            font.setWeight(bold ? QFont::Bold : QFont::Normal);
            font.setPointSizeF(pixels * 72.0 / 96.0);
            return font;
        };
        const QFont question = quizFont(17.25, true);
        const QFont answer = quizFont(12.25, false);
        // Laid out as any Qt dialog is: showing it measures every control in its font.
        auto* layout = new QVBoxLayout(this);
        auto* text = new QLabel(QStringLiteral("слово"), this);
        text->setFont(question);
        layout->addWidget(text);
        for (int i = 0; i < 3; ++i) {
            auto* button = new QPushButton(QStringLiteral("значение"), this);
            button->setFont(answer);
            layout->addWidget(button);
        }
        auto* row = new QHBoxLayout;
        auto* countdown = new QLabel(QStringLiteral("10"), this);
        countdown->setFont(question);
        countdown->hide();
        row->addWidget(countdown);
        auto* hide = new QPushButton(QStringLiteral("Скрыть"), this);
        hide->hide();
        row->addWidget(hide);
        layout->addLayout(row);
        setWindowTitle(QStringLiteral("Lexibell"));
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QDialog::paintEvent(event);
        QTimer::singleShot(0, this, &QWidget::hide);
    }
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    QIcon icon;
    for (int size : { 16, 32, 48, 64, 128, 256 })
        icon.addFile(QStringLiteral(":/icons/lexibell-%1.png").arg(size), QSize(size, size));
    app.setWindowIcon(icon);

    Dialog dialog;
    QMenu menu(&dialog);
    for (const char* item : { "Тренажёр", "Редактор слов", "Настройки", "Справка", "О программе" })
        menu.addAction(QString::fromUtf8(item));
    QSystemTrayIcon tray(icon);
    tray.setToolTip(QStringLiteral("Lexicoach"));
    tray.setContextMenu(&menu);
    tray.show();

    dialog.setAttribute(Qt::WA_ShowWithoutActivating);
    dialog.show();
    return app.exec();
}
