// The program as main.cpp runs it, with a driver that puts it into one state from inside, the way a
// user would (tray commands, buttons), and then writes "ready" to its standard output. The
// process-level tests start it, wait for that line and end it from outside. Built with the tests
// only; the program itself has no such way in.
//
//   lexibell_probe <state> [import file] [--session-end | --tray-quit] [--report-shown] [--report-windows] [--tray]
//                  [program options]
//
// States: hidden, started (the reminder hidden, its timer running or stopped), asking, counting, message, trainer,
// settings, about, editor, search, import, import-read, import-started, browse-import, browse-export, paused, held.
// An import is ready once 1000 words of it are in the word file: for "import" while the import has read no more than
// half of its file (a file read as a whole before the import runs, such as a CSV file, counts as unread; a package
// while its collection is being read), for "import-read" once it has read its file to the end. "import-started" is
// ready as soon as the import has begun, whatever it makes of its file.
// --session-end: once ready, the probe sends the application the quit request that a session
// manager sends when the session ends.
// --tray-quit: once ready, the probe chooses Quit in the tray menu.
//
// paused: once the reminder window has hidden, the probe chooses "For 1 hour" in the tray's pause
// submenu; ready when the tray shows the pause. held: ready when a reminder has fallen due and waits
// for the end of a pause, the window hidden; then the probe lets the next reminder fall due at once,
// and writes "held again" once the pause holds that one as well; should the window show after ready,
// the probe writes "shown".
// --report-shown: once ready, the probe writes "shown" each time the reminder window comes up and
// "hidden" each time it goes.
// --tray: the desktop has a tray (the offscreen platform has none).
// --report-windows: from the start, the probe writes "window <kind>" each time a window of a kind comes
// up (home, trainer, editor, statistics, settings).
// Every other argument that starts with "-" (--ask-now, --trainer, --autostart ...) is the program's
// own: it reaches the application as it reaches the program.
//
// browse-import and browse-export open the word editor's Import or Export file dialog, go to the
// program folder (the word file's), let the dialog list every file there with its icon and type,
// as it shows them to a user, and cancel it. Then the probe takes commands, one a line, on its
// standard input, and answers each with one line:
//   add <word> <meaning>   types them into the editor and presses Add; answers "added"
//   answer                 brings the reminder up now, answers it rightly and leaves it counting
//                          down; answers "answered <id of the word asked>"
//   import <file>          presses the editor's Import, picks the file in the file dialog and
//                          waits for the import's end; answers "imported <words in the word file>"
//   start-import <file>    presses Import, the file chosen without the dialog; answers "importing"
//                          once the import runs, and "imported" when it has ended
// The state commands: the word editor open, the probe takes the same commands at once; from then on
// it writes "message <text>" (line breaks as \n) for each message box that comes up.

#include "app/CAboutDlg.h"
#include "app/CLexibellApp.h"
#include "app/CLexibellDlg.h"
#include "app/HomeDlg.h"
#include "app/ReminderGate.h"
#include "app/ReminderSchedule.h"
#include "app/TrayIcon.h"
#include "editor/CWorkWord.h"
#include "platform/ProgramFolder.h"
#include "resource.h"
#include "settings/CPropertiesDlg.h"
#include "settings/Language.h"
#include "stats/StatisticsDlg.h"
#include "store/WordBase.h"
#include "trainer/CPlayDlg.h"

#include <QAbstractButton>
#include <QAction>
#include <QContextMenuEvent>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QSet>
#include <QSocketNotifier>
#include <QTableView>
#include <QTimer>

#include <unistd.h>

#include <sqlite3.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

// The words in the word file, through a connection of the probe's own.
int CountWords()
{
    sqlite3* db = nullptr;
    int count = -1;
    const QByteArray path = platform::ProgramFilePath(QString::fromLatin1(kWordBaseFileName)).toUtf8();
    if (sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT count(*) FROM table_words", -1, &stmt, nullptr) == SQLITE_OK
            && sqlite3_step(stmt) == SQLITE_ROW)
            count = sqlite3_column_int(stmt, 0);
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return count;
}

// How far this process has read a file: the offset of a descriptor open on it (the import's reading
// device), from /proc; -1 while none is open.
qint64 ReadOffset(const QString& path)
{
    const QString target = QFileInfo(path).canonicalFilePath();
    const QDir descriptors(QStringLiteral("/proc/self/fd"));
    for (const QString& fd : descriptors.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        if (QFileInfo(descriptors.filePath(fd)).symLinkTarget() != target)
            continue;
        QFile info(QStringLiteral("/proc/self/fdinfo/") + fd);
        if (!info.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& line : info.readAll().split('\n')) {
            if (line.startsWith("pos:"))
                return line.mid(4).trimmed().toLongLong();
        }
    }
    return -1;
}

template <class T> T* VisibleChild(QObject* parent)
{
    for (QObject* child : parent->children()) {
        auto* window = dynamic_cast<T*>(child);
        if (window && window->isVisible())
            return window;
    }
    return nullptr;
}

class Driver : public QObject {
public:
    Driver(QString state, QString importFile, bool sessionEnd, bool trayQuit, bool reportShown)
        : m_state(std::move(state))
        , m_importFile(std::move(importFile))
        , m_bSessionEnd(sessionEnd)
        , m_bTrayQuit(trayQuit)
        , m_bReportShown(reportShown)
    {
        connect(&m_timer, &QTimer::timeout, this, &Driver::Tick);
        m_timer.start(5);
    }

private:
    static CLexibellDlg* ReminderWindow()
    {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* dlg = dynamic_cast<CLexibellDlg*>(widget);
            if (dlg && !dlg->parent())
                return dlg;
        }
        return nullptr;
    }

    // The tray menu's item, in a submenu or not.
    static void Command(CLexibellDlg* dlg, int id)
    {
        QList<QAction*> actions = dlg->Tray()->Menu()->actions();
        for (int i = 0; i < actions.size(); ++i) {
            if (actions[i]->menu())
                actions += actions[i]->menu()->actions();
            if (actions[i]->data().toInt() == id) {
                actions[i]->trigger();
                return;
            }
        }
    }

    // Opens the window of a tray command once, as a user does once the program has started and
    // its reminder window has hidden; the window when it shows.
    template <class T> T* Opened(CLexibellDlg* dlg, int command)
    {
        if (!m_bCommanded) {
            if (dlg->isVisible())
                return nullptr;
            m_bCommanded = true;
            Command(dlg, command);
        }
        return VisibleChild<T>(dlg);
    }

    bool Reached(CLexibellDlg* dlg)
    {
        const ReminderSchedule::State state = dlg->Schedule()->GetState();
        if (m_state == QLatin1String("hidden"))
            return !dlg->isVisible() && state == ReminderSchedule::Waiting;
        if (m_state == QLatin1String("started"))
            return !dlg->isVisible() && (state == ReminderSchedule::Waiting || state == ReminderSchedule::Stopped);
        if (m_state == QLatin1String("asking"))
            return dlg->isVisible() && dlg->m_quiz.m_nRightIndex >= 0 && state == ReminderSchedule::Asking;
        if (m_state == QLatin1String("counting"))
            return dlg->isVisible() && state == ReminderSchedule::Counting;
        if (m_state == QLatin1String("message")) {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                if (qobject_cast<QMessageBox*>(widget) && widget->isVisible())
                    return true;
            }
            return false;
        }
        if (m_state == QLatin1String("paused")) {
            if (!m_bCommanded && !dlg->isVisible()) {
                m_bCommanded = true;
                Command(dlg, ID_PAUSE_HOUR);
            }
            return m_bCommanded && !dlg->Tray()->PauseText().isEmpty();
        }
        if (m_state == QLatin1String("held")) {
            return !dlg->isVisible() && dlg->Schedule()->HeldFor() == ReminderGate::Reason::Paused
                && !dlg->Tray()->PauseText().isEmpty();
        }
        if (m_state == QLatin1String("trainer"))
            return Opened<CPlayDlg>(dlg, ID_TRAINER);
        if (m_state == QLatin1String("settings"))
            return Opened<CPropertiesDlg>(dlg, ID_SETTINGS);
        if (m_state == QLatin1String("about"))
            return Opened<CAboutDlg>(dlg, ID_ABOUT);
        if (m_state == QLatin1String("editor"))
            return Opened<CWorkWord>(dlg, ID_WORDEDITOR);
        if (m_state == QLatin1String("commands")) {
            m_pEditor = Opened<CWorkWord>(dlg, ID_WORDEDITOR);
            if (!m_pEditor)
                return false;
            ListenToCommands();
            ReportMessages();
            return true;
        }
        CWorkWord* editor = Opened<CWorkWord>(dlg, ID_WORDEDITOR);
        if (!editor)
            return false;
        if (m_state.startsWith(QLatin1String("browse-")))
            return Browsed(editor);
        const bool import = m_state.startsWith(QLatin1String("import"));
        if (!m_bStarted) {
            m_bStarted = true;
            if (import)
                CWorkWord::SetNextOpenFileName(m_importFile);
            editor->Item<QAbstractButton>(import ? IDC_IMPORT : IDC_SEARCH)->click();
        }
        if (!editor->IsBusy())
            return false;
        if (!import || m_state == QLatin1String("import-started"))
            return true;
        // An import is ended once some of its lines are in the file, at a known point of its reading.
        if (CountWords() < 1000)
            return false;
        if (m_importFile.endsWith(QLatin1String(".apkg"))) {
            // A package is read from its collection, unpacked into a temporary folder of the reader's
            // own that goes when the reader ends.
            const bool reading
                = !QDir(QDir::tempPath()).entryList({ QStringLiteral("lexibell-package-*") }, QDir::Dirs).isEmpty();
            return m_state == QLatin1String("import-read") ? !reading : reading;
        }
        const qint64 offset = ReadOffset(m_importFile);
        const qint64 size = QFileInfo(m_importFile).size();
        if (m_state == QLatin1String("import-read"))
            return offset >= size;
        return offset <= size / 2;
    }

    // The browse states, a step at each tick: the file dialog of the editor's Import button or of
    // its list's "Export the whole list" (after a search has filled the list) goes to the program
    // folder with every file shown; once its model has listed the folder and given each file its
    // icon and type, the dialog is cancelled.
    bool Browsed(CWorkWord* editor)
    {
        const bool import = m_state == QLatin1String("browse-import");
        if (!m_bStarted) {
            m_bStarted = true;
            m_pEditor = editor;
            editor->Item<QAbstractButton>(import ? IDC_IMPORT : IDC_SEARCH)->click();
            return false;
        }
        auto* dialog = VisibleChild<QFileDialog>(editor);
        if (!dialog) {
            if (!import && !m_bExportAsked && !editor->IsBusy()) {
                auto* list = editor->findChild<QTableView*>();
                if (!list || list->model()->rowCount() == 0)
                    return false;
                m_bExportAsked = true;
                const QPoint where = list->visualRect(list->model()->index(0, 1)).center();
                QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, where, list->viewport()->mapToGlobal(where));
                QCoreApplication::sendEvent(list->viewport(), &menuEvent);
                for (QMenu* menu : editor->findChildren<QMenu*>()) {
                    for (QAction* action : menu->actions()) {
                        if (action->text() == dlg()->Texts()[UiText::ExportListCommand]) {
                            menu->close();
                            action->trigger();
                        }
                    }
                }
            }
            return false;
        }
        if (!m_pModel) {
            m_pModel = dialog->findChild<QFileSystemModel*>();
            if (!m_pModel)
                return false;
            const QString folder = platform::ProgramFolder();
            connect(m_pModel, &QFileSystemModel::directoryLoaded, this, [this, folder](const QString& path) {
                if (QFileInfo(path) == QFileInfo(folder))
                    m_bListed = true;
            });
            // Every file, as a user looking for one shows them.
            dialog->setNameFilter(QStringLiteral("*"));
            dialog->setDirectory(folder);
            return false;
        }
        if (!m_bListed)
            return false;
        // What the view shows of each file: its icon and its type.
        const QModelIndex root = m_pModel->index(platform::ProgramFolder());
        const QModelIndex wordFile = m_pModel->index(platform::ProgramFilePath(QString::fromLatin1(kWordBaseFileName)));
        if (!wordFile.isValid() || m_pModel->rowCount(root) < 2)
            return false;
        for (int row = 0; row < m_pModel->rowCount(root); ++row) {
            const QModelIndex file = m_pModel->index(row, 0, root);
            m_pModel->data(file, Qt::DecorationRole);
            m_pModel->data(file.siblingAtColumn(2), Qt::DisplayRole);
        }
        if (m_pModel->data(wordFile.siblingAtColumn(2), Qt::DisplayRole).toString().isEmpty())
            return false;
        dialog->reject();
        m_pModel = nullptr;
        ListenToCommands();
        return true;
    }

    static CLexibellDlg* dlg() { return ReminderWindow(); }

    void ListenToCommands()
    {
        m_pCommands = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, this);
        connect(m_pCommands, &QSocketNotifier::activated, this, [this] {
            char buffer[512];
            const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
            if (n <= 0) {
                m_pCommands->setEnabled(false);
                return;
            }
            m_input.append(buffer, static_cast<qsizetype>(n));
            qsizetype end = 0;
            while ((end = m_input.indexOf('\n')) >= 0) {
                const QString line = QString::fromUtf8(m_input.left(end)).trimmed();
                m_input.remove(0, end + 1);
                RunCommand(line);
            }
        });
    }

    void RunCommand(const QString& line)
    {
        const QStringList words = line.split(u' ', Qt::SkipEmptyParts);
        if (words.value(0) == QLatin1String("add") && words.size() == 3) {
            m_pEditor->SetDlgItemText(IDC_WORD, words[1]);
            m_pEditor->SetDlgItemText(IDC_MEANING, words[2]);
            m_pEditor->Item<QAbstractButton>(IDC_ADD)->click();
            Answer("added");
        } else if (words.value(0) == QLatin1String("answer")) {
            CLexibellDlg* window = dlg();
            // Now, and with a countdown long enough that the window does not hide meanwhile.
            window->m_nTimerMin = 0;
            window->m_nTimerMax = 0;
            window->m_nTAutoClose = 6000;
            window->StartReminderTimer();
            auto* wait = new QTimer(this);
            connect(wait, &QTimer::timeout, this, [this, window, wait] {
                const ReminderSchedule::State state = window->Schedule()->GetState();
                if (state == ReminderSchedule::Asking && window->isVisible() && window->m_quiz.m_nRightIndex >= 0) {
                    m_strAsked = window->m_quiz.m_strWordId;
                    window->Item<QAbstractButton>(window->GetAnswerButtonId(window->m_quiz.m_nRightIndex))->click();
                } else if (state == ReminderSchedule::Counting && !m_strAsked.isEmpty()) {
                    wait->deleteLater();
                    wait->stop();
                    Answer("answered " + m_strAsked.toUtf8());
                }
            });
            wait->start(5);
        } else if (words.value(0) == QLatin1String("import") && words.size() == 2) {
            Import(words[1]);
        } else if (words.value(0) == QLatin1String("start-import") && words.size() == 2) {
            CWorkWord::SetNextOpenFileName(words[1]);
            m_pEditor->Item<QAbstractButton>(IDC_IMPORT)->click();
            if (!m_pEditor->IsBusy()) {
                Answer("not importing");
                return;
            }
            Answer("importing");
            auto* wait = new QTimer(this);
            connect(wait, &QTimer::timeout, this, [this, wait] {
                if (m_pEditor->IsBusy())
                    return;
                wait->deleteLater();
                wait->stop();
                Answer("imported");
            });
            wait->start(5);
        } else {
            Answer("unknown command");
        }
    }

    // As a user imports: the Import button, the file chosen in its dialog, the end awaited.
    void Import(const QString& file)
    {
        m_pEditor->Item<QAbstractButton>(IDC_IMPORT)->click();
        auto* wait = new QTimer(this);
        connect(wait, &QTimer::timeout, this, [this, file, wait, chosen = false]() mutable {
            if (!chosen) {
                auto* dialog = VisibleChild<QFileDialog>(m_pEditor);
                if (!dialog)
                    return;
                // Typed into the file name box, as a user may.
                auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                if (!name)
                    return;
                name->setText(file);
                chosen = true;
                static_cast<QDialog*>(dialog)->accept();
                return;
            }
            if (m_pEditor->IsBusy())
                return;
            wait->deleteLater();
            wait->stop();
            Answer("imported " + QByteArray::number(CountWords()));
        });
        wait->start(5);
    }

    // Writes "message <text>" once for each message box that shows.
    void ReportMessages()
    {
        auto* watch = new QTimer(this);
        connect(watch, &QTimer::timeout, this, [this] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<QMessageBox*>(widget);
                if (!box || !box->isVisible() || m_reported.contains(box))
                    continue;
                m_reported.append(box);
                Answer("message " + box->text().replace(u'\n', QStringLiteral("\\n")).toUtf8());
            }
        });
        watch->start(5);
    }

    static void Answer(const QByteArray& text)
    {
        std::fputs((text + '\n').constData(), stdout);
        std::fflush(stdout);
    }

    void Tick()
    {
        CLexibellDlg* dlg = ReminderWindow();
        if (!dlg || !Reached(dlg))
            return;
        m_timer.stop();
        std::fputs("ready\n", stdout);
        std::fflush(stdout);
        if (m_state == QLatin1String("held")) {
            WatchForShowing(dlg);
            FallDueAgain(dlg);
        }
        if (m_state == QLatin1String("editor")) {
            m_pEditor = VisibleChild<CWorkWord>(dlg);
            ListenToCommands();
        }
        if (m_bTrayQuit)
            QTimer::singleShot(0, dlg, [dlg] { Command(dlg, ID_QUIT); });
        if (m_bReportShown)
            ReportShown(dlg);
        if (m_bSessionEnd) {
            QTimer::singleShot(0, qApp, [] {
                QEvent quit(QEvent::Quit);
                QCoreApplication::sendEvent(qApp, &quit);
            });
        }
    }

    // Writes "shown" or "hidden" whenever the reminder window's visibility changes.
    void ReportShown(CLexibellDlg* dlg)
    {
        auto* watch = new QTimer(this);
        connect(watch, &QTimer::timeout, this, [dlg, shown = dlg->isVisible()]() mutable {
            if (dlg->isVisible() == shown)
                return;
            shown = !shown;
            Answer(shown ? "shown" : "hidden");
        });
        watch->start(5);
    }

    void WatchForShowing(CLexibellDlg* dlg)
    {
        auto* watch = new QTimer(this);
        connect(watch, &QTimer::timeout, this, [dlg, watch] {
            if (!dlg->isVisible())
                return;
            watch->stop();
            Answer("shown");
        });
        watch->start(5);
    }

    // The reminder timer starts again, and runs out at once with the settings' 0 0; once the gate has
    // held that reminder for the pause as well, "held again".
    void FallDueAgain(CLexibellDlg* dlg)
    {
        dlg->StartReminderTimer();
        auto* watch = new QTimer(this);
        connect(watch, &QTimer::timeout, this, [dlg, watch] {
            const ReminderSchedule* schedule = dlg->Schedule();
            if (!schedule->IsHeld() || schedule->HeldFor() != ReminderGate::Reason::Paused)
                return;
            watch->stop();
            Answer("held again");
        });
        watch->start(5);
    }

    QString m_state;
    QString m_importFile;
    bool m_bSessionEnd;
    bool m_bTrayQuit;
    bool m_bReportShown;
    bool m_bCommanded = false;
    bool m_bStarted = false;
    QTimer m_timer;
    CWorkWord* m_pEditor = nullptr;
    QFileSystemModel* m_pModel = nullptr;
    bool m_bExportAsked = false;
    bool m_bListed = false;
    QSocketNotifier* m_pCommands = nullptr;
    QList<QPointer<QMessageBox>> m_reported;
    QByteArray m_input;
    QString m_strAsked;
};

// Writes "window <kind>" each time a window of that kind comes up: home, trainer, editor,
// statistics, settings.
void ReportWindows(QObject* owner)
{
    auto* watch = new QTimer(owner);
    auto shown = std::make_shared<QSet<QWidget*>>();
    QObject::connect(watch, &QTimer::timeout, owner, [shown] {
        QSet<QWidget*> now;
        for (QWidget* widget : QApplication::allWidgets()) {
            if (!widget->isWindow() || !widget->isVisible())
                continue;
            const char* kind = nullptr;
            if (qobject_cast<HomeDlg*>(widget))
                kind = "home";
            else if (dynamic_cast<CPlayDlg*>(widget))
                kind = "trainer";
            else if (dynamic_cast<CWorkWord*>(widget))
                kind = "editor";
            else if (dynamic_cast<StatisticsDlg*>(widget))
                kind = "statistics";
            else if (dynamic_cast<CPropertiesDlg*>(widget))
                kind = "settings";
            if (!kind)
                continue;
            now.insert(widget);
            if (!shown->contains(widget)) {
                std::fputs((QByteArray("window ") + kind + '\n').constData(), stdout);
                std::fflush(stdout);
            }
        }
        *shown = now;
    });
    watch->start(5);
}

} // namespace

int main(int argc, char* argv[])
{
    // The probe's own arguments are taken out; the program's options go on to the application as
    // they reach the program.
    const QStringList probeFlags = { QStringLiteral("--session-end"), QStringLiteral("--tray-quit"),
        QStringLiteral("--report-shown"), QStringLiteral("--report-windows"), QStringLiteral("--tray") };
    QStringList own;
    std::vector<char*> programArgv { argv[0] };
    for (int i = 1; i < argc; ++i) {
        const QString argument = QString::fromLocal8Bit(argv[i]);
        if (probeFlags.contains(argument) || !argument.startsWith(u'-'))
            own << argument;
        else
            programArgv.push_back(argv[i]);
    }
    int programArgc = static_cast<int>(programArgv.size());
    programArgv.push_back(nullptr);
    CLexibellApp app(programArgc, programArgv.data());
    const bool sessionEnd = own.removeAll(QStringLiteral("--session-end")) > 0;
    const bool trayQuit = own.removeAll(QStringLiteral("--tray-quit")) > 0;
    const bool reportShown = own.removeAll(QStringLiteral("--report-shown")) > 0;
    const bool reportWindows = own.removeAll(QStringLiteral("--report-windows")) > 0;
    // The offscreen platform has no tray; the probe may answer for the desktop that it has one.
    if (own.removeAll(QStringLiteral("--tray")) > 0)
        TrayIcon::SetTrayAvailableForTesting([] { return true; });
    Driver driver(own.value(0), own.value(1), sessionEnd, trayQuit, reportShown);
    if (reportWindows)
        ReportWindows(&driver);
    app.InitInstance();
    return app.ExitStatus();
}
