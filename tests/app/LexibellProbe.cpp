// The program as main.cpp runs it, with a driver that puts it into one state from inside, the way a
// user would (tray commands, buttons), and then writes "ready" to its standard output. The
// process-level tests start it, wait for that line and end it from outside. Built with the tests
// only; the program itself has no such way in.
//
//   lexibell_probe <state> [import file] [--session-end]
//
// States: hidden, asking, counting, message, trainer, settings, about, editor, search, import,
// import-read. An import is ready once 1000 words of it are in the word file: for "import" while the
// import has read no more than half of its file (a file read as a whole before the import runs, such
// as a CSV file, counts as unread), for "import-read" once it has read its file to the end.
// --session-end: once ready, the probe sends the application the quit request that a session
// manager sends when the session ends.

#include "app/CAboutDlg.h"
#include "app/CLexibellApp.h"
#include "app/CLexibellDlg.h"
#include "app/ReminderSchedule.h"
#include "app/TrayIcon.h"
#include "editor/CWorkWord.h"
#include "platform/ProgramFolder.h"
#include "resource.h"
#include "settings/CPropertiesDlg.h"
#include "store/WordBase.h"
#include "trainer/CPlayDlg.h"

#include <QAbstractButton>
#include <QAction>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QTimer>

#include <sqlite3.h>

#include <cstdio>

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
    Driver(QString state, QString importFile, bool sessionEnd)
        : m_state(std::move(state))
        , m_importFile(std::move(importFile))
        , m_bSessionEnd(sessionEnd)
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

    static void Command(CLexibellDlg* dlg, int id)
    {
        for (QAction* action : dlg->Tray()->Menu()->actions()) {
            if (action->data().toInt() == id)
                action->trigger();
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
        if (m_state == QLatin1String("trainer"))
            return Opened<CPlayDlg>(dlg, ID_TRAINER);
        if (m_state == QLatin1String("settings"))
            return Opened<CPropertiesDlg>(dlg, ID_SETTINGS);
        if (m_state == QLatin1String("about"))
            return Opened<CAboutDlg>(dlg, ID_ABOUT);
        if (m_state == QLatin1String("editor"))
            return Opened<CWorkWord>(dlg, ID_WORDEDITOR);
        CWorkWord* editor = Opened<CWorkWord>(dlg, ID_WORDEDITOR);
        if (!editor)
            return false;
        const bool import = m_state.startsWith(QLatin1String("import"));
        if (!m_bStarted) {
            m_bStarted = true;
            if (import)
                CWorkWord::SetNextOpenFileName(m_importFile);
            editor->Item<QAbstractButton>(import ? IDC_IMPORT : IDC_SEARCH)->click();
        }
        if (!editor->IsBusy())
            return false;
        if (!import)
            return true;
        // An import is ended once some of its lines are in the file, at a known point of its reading.
        if (CountWords() < 1000)
            return false;
        const qint64 offset = ReadOffset(m_importFile);
        const qint64 size = QFileInfo(m_importFile).size();
        if (m_state == QLatin1String("import-read"))
            return offset >= size;
        return offset <= size / 2;
    }

    void Tick()
    {
        CLexibellDlg* dlg = ReminderWindow();
        if (!dlg || !Reached(dlg))
            return;
        m_timer.stop();
        std::fputs("ready\n", stdout);
        std::fflush(stdout);
        if (m_bSessionEnd) {
            QTimer::singleShot(0, qApp, [] {
                QEvent quit(QEvent::Quit);
                QCoreApplication::sendEvent(qApp, &quit);
            });
        }
    }

    QString m_state;
    QString m_importFile;
    bool m_bSessionEnd;
    bool m_bCommanded = false;
    bool m_bStarted = false;
    QTimer m_timer;
};

} // namespace

int main(int argc, char* argv[])
{
    CLexibellApp app(argc, argv);
    QStringList args = QCoreApplication::arguments().mid(1);
    const bool sessionEnd = args.removeAll(QStringLiteral("--session-end")) > 0;
    Driver driver(args.value(0), args.value(1), sessionEnd);
    app.InitInstance();
    return 0;
}
