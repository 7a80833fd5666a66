/*
 * Checks which files in the word folder get opened while the editor's import and export dialogs
 * list it, and while the editor turns down its own database files. A test opens the editor, runs a
 * first search, and only then starts the watch, so the opens made by the search do not count. The
 * comparison row with Qt's plain dialog has to show opens, which proves that the watch sees them.
 * The refusal test hands a path straight to the editor and expects one warning, no open and an
 * unchanged file. An interceptor collects the messages in m_notices.
 */
#include "support/FolderWatch.h"
#include "support/WordBaseFixture.h"

#include "DialogTemplate.h"
#include "editor/CWorkWord.h"
#include "platform/MessageBox.h"
#include "settings/Language.h"
#include "store/Database.h"
#include "store/WordBase.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QMenu>
#include <QTableView>
#include <QTest>

#include <memory>

#include <sys/stat.h>
#include <unistd.h>

// The word editor's file dialogs list the program folder without reading the word file or its
// -wal and -shm files, and the editor refuses those files as an import or export file before it
// opens them. Opens are watched with inotify, which reports every open of a file in the folder,
// this process's own included.
namespace {

const QStringList kWordFiles = { "WordsBase.dtb", "WordsBase.dtb-shm", "WordsBase.dtb-wal" };

QStringList WordFilesAmong(const QStringList& names)
{
    QStringList found;
    for (const QString& name : names)
        if (kWordFiles.contains(name))
            found << name;
    return found;
}

} // namespace

class TestEditorFileDialogs : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void dialogsListTheWordFolderWithoutReadingItsFiles_data();
    void dialogsListTheWordFolderWithoutReadingItsFiles();
    void wordFileIsRefusedBeforeItIsOpened_data();
    void wordFileIsRefusedBeforeItIsOpened();

private:
    std::unique_ptr<CWorkWord> OpenEditor();
    // Fills the list (the first search opens the store's reading connection, which opens the word
    // file and its log).
    static void Fill(CWorkWord* editor);
    // Chooses "Export the whole list..." from the list's menu.
    void StartExport(CWorkWord* editor);
    // The dialog goes to the folder with every file shown, lists it and gives each file its icon
    // and type, as its view shows them.
    void Browse(QFileDialog* dialog);

    std::unique_ptr<WordBaseFixture> m_base;
    CTextTable m_texts;
    QList<std::pair<platform::MessageKind, QString>> m_notices;
};

void TestEditorFileDialogs::init()
{
    for (int i = 0; i < CTextTable::kSize; ++i)
        m_texts.m_strTexts[static_cast<size_t>(i)] = BuiltInText(i);
    m_base = std::make_unique<WordBaseFixture>();
    QVERIFY(m_base->db());
    QVERIFY(m_base->AddWord(QStringLiteral("cat"), QStringLiteral("chat")));
    QVERIFY(m_base->AddWord(QStringLiteral("dog"), QStringLiteral("chien")));
    // Were the -wal and -shm files missing here, a later finding that nobody opened them would
    // prove nothing.
    QVERIFY(QFile::exists(m_base->DatabasePath() + QStringLiteral("-wal")));
    QVERIFY(QFile::exists(m_base->DatabasePath() + QStringLiteral("-shm")));
    // A file of a kind no name tells: Qt's own provider reads it to find out.
    QFile mystery(m_base->m_home.file(QStringLiteral("mystery")));
    QVERIFY(mystery.open(QIODevice::WriteOnly));
    // The length 16 is given because the header ends in a zero byte, at which a plain C string
    // would stop: 15 characters and the zero, then 100 filler bytes, 116 in all.
    mystery.write(QByteArray("SQLite format 3\0", 16) + QByteArray(100, '\1'));
    mystery.close();
    m_notices.clear();
    platform::SetMessageBoxInterceptor([this](platform::MessageKind kind, const QString& text) {
        m_notices.append({ kind, text });
        return true;
    });
}

void TestEditorFileDialogs::cleanup()
{
    platform::SetMessageBoxInterceptor({});
    m_base.reset();
}

std::unique_ptr<CWorkWord> TestEditorFileDialogs::OpenEditor()
{
    auto editor = std::make_unique<CWorkWord>(nullptr, m_base->db(), m_texts);
    editor->Create();
    editor->show();
    return editor;
}

// Has to run before a FolderWatch is made, or the opens of this search would be counted. The two
// rows are the words that init stored.
void TestEditorFileDialogs::Fill(CWorkWord* editor)
{
    QTest::mouseClick(editor->GetDlgItem(IDC_SEARCH), Qt::LeftButton);
    QTRY_VERIFY(!editor->IsBusy());
    QCOMPARE(editor->Item<QTableView>(IDC_LIST)->model()->rowCount(), 2);
}

void TestEditorFileDialogs::StartExport(CWorkWord* editor)
{
    auto* view = editor->Item<QTableView>(IDC_LIST);
    emit view->customContextMenuRequested(view->visualRect(view->model()->index(0, 1)).center());
    QAction* exportList = nullptr;
    for (QMenu* menu : editor->findChildren<QMenu*>()) {
        for (QAction* action : menu->actions()) {
            if (menu->isVisible() && action->text() == m_texts[UiText::ExportListCommand])
                exportList = action;
        }
    }
    QVERIFY(exportList);
    exportList->trigger();
}

void TestEditorFileDialogs::Browse(QFileDialog* dialog)
{
    auto* model = dialog->findChild<QFileSystemModel*>();
    QVERIFY(model);
    const QString folder = m_base->m_home.path();
    bool listed = false;
    // Connected before the folder is set, so that a quick listing is not missed. QFileInfo
    // compares the files meant, not the spelling of the paths.
    connect(model, &QFileSystemModel::directoryLoaded, this,
        [&listed, folder](const QString& path) { listed = listed || QFileInfo(path) == QFileInfo(folder); });
    dialog->setNameFilter(QStringLiteral("*"));
    dialog->setDirectory(folder);
    QTRY_VERIFY(listed);
    const QModelIndex root = model->index(folder);
    // Four files: the word file, its -wal and -shm, and mystery.
    QTRY_COMPARE(model->rowCount(root), 4);
    for (int row = 0; row < model->rowCount(root); ++row) {
        const QModelIndex file = model->index(row, 0, root);
        // The icon and the type in column 2 are what a provider may read a file's content for, so
        // both are asked for on each row.
        model->data(file, Qt::DecorationRole);
        QVERIFY(!model->data(file.siblingAtColumn(2)).toString().isEmpty());
    }
    // The view draws the rows with their icons.
    QTest::qWait(0);
}

void TestEditorFileDialogs::dialogsListTheWordFolderWithoutReadingItsFiles_data()
{
    QTest::addColumn<int>("which");
    QTest::newRow("Import") << 0;
    QTest::newRow("Export") << 1;
    // Qt's dialog as it comes reads them: the watch sees what the editor's dialogs must not do.
    QTest::newRow("Qt's own dialog, for comparison") << 2;
}

void TestEditorFileDialogs::dialogsListTheWordFolderWithoutReadingItsFiles()
{
    QFETCH(int, which);
    auto editor = OpenEditor();
    Fill(editor.get());
    FolderWatch watch(m_base->m_home.path(), IN_OPEN);
    QVERIFY(watch.Ok());
    if (which == 1) {
        StartExport(editor.get());
        // A failed QVERIFY in a helper leaves only the helper, so the caller has to ask and stop
        // by itself.
        if (QTest::currentTestFailed())
            return;
    }
    QFileDialog* dialog = nullptr;
    std::unique_ptr<QFileDialog> plain;
    if (which == 2) {
        plain = std::make_unique<QFileDialog>(editor.get());
        plain->setOption(QFileDialog::DontUseNativeDialog);
        plain->open();
        dialog = plain.get();
    } else {
        if (which == 0)
            QTest::mouseClick(editor->GetDlgItem(IDC_IMPORT), Qt::LeftButton);
        dialog = editor->findChild<QFileDialog*>();
        QVERIFY(dialog);
        QVERIFY(dialog->testOption(QFileDialog::DontUseNativeDialog));
    }
    QTRY_VERIFY(dialog->isVisible());
    Browse(dialog);
    if (QTest::currentTestFailed())
        return;
    QStringList opened = watch.Names();
    opened.removeDuplicates();
    opened.sort();
    if (which == 2) {
        // If the plain dialog's reads do not show up here, the watch misses opens, and the empty
        // results of the other rows mean nothing.
        QVERIFY2(opened.contains(QStringLiteral("mystery")), qPrintable(opened.join(u' ')));
        QVERIFY2(opened.contains(QStringLiteral("WordsBase.dtb")), qPrintable(opened.join(u' ')));
    } else {
        QCOMPARE(WordFilesAmong(opened), QStringList());
        QVERIFY2(!opened.contains(QStringLiteral("mystery")), qPrintable(opened.join(u' ')));
    }
    dialog->reject();
    QTRY_VERIFY(!editor->IsBusy());
}

void TestEditorFileDialogs::wordFileIsRefusedBeforeItIsOpened_data()
{
    QTest::addColumn<bool>("import");
    QTest::addColumn<QString>("file");
    QTest::newRow("import the word file") << true << QStringLiteral("WordsBase.dtb");
    QTest::newRow("import its -wal file") << true << QStringLiteral("WordsBase.dtb-wal");
    QTest::newRow("import its -shm file") << true << QStringLiteral("WordsBase.dtb-shm");
    QTest::newRow("import it through a folder link") << true << QStringLiteral("link/WordsBase.dtb");
    QTest::newRow("export over the word file") << false << QStringLiteral("WordsBase.dtb");
    QTest::newRow("export over its -wal file") << false << QStringLiteral("WordsBase.dtb-wal");
    QTest::newRow("export to its -journal file") << false << QStringLiteral("WordsBase.dtb-journal");
}

void TestEditorFileDialogs::wordFileIsRefusedBeforeItIsOpened()
{
    QFETCH(bool, import);
    QFETCH(QString, file);
    const QString home = m_base->m_home.path();
    // The link points at the folder it lies in, so link/WordsBase.dtb is the word file under a
    // second path, which a comparison of path texts would not recognise.
    QVERIFY(QFile::link(home, m_base->m_home.file(QStringLiteral("link"))));
    const QString path = m_base->m_home.file(file);
    struct stat before { };
    // The inode is kept for the end: a file written beside the word file and renamed over it would
    // have the same name but another inode.
    QCOMPARE(::stat(QFile::encodeName(m_base->DatabasePath()).constData(), &before), 0);
    auto editor = OpenEditor();
    Fill(editor.get());
    FolderWatch watch(home, IN_OPEN);
    QVERIFY(watch.Ok());
    if (import) {
        CWorkWord::SetNextOpenFileName(path);
        QTest::mouseClick(editor->GetDlgItem(IDC_IMPORT), Qt::LeftButton);
    } else {
        CWorkWord::SetNextSaveFileName(path);
        StartExport(editor.get());
        if (QTest::currentTestFailed())
            return;
    }
    QTRY_COMPARE(m_notices.size(), 1);
    QCOMPARE(m_notices[0].first, platform::MessageKind::Warning);
    QCOMPARE(m_notices[0].second, m_texts[UiText::WordFileRefused].arg(QDir::toNativeSeparators(path)));
    // With no place marker in the text, arg would leave it unchanged and the comparison above
    // would still hold, so the path is looked for by itself.
    QVERIFY(m_notices[0].second.contains(QDir::toNativeSeparators(path)));
    QCOMPARE(watch.Names(), QStringList());
    QVERIFY(!editor->IsBusy());
    QVERIFY(editor->IsDlgItemEnabled(IDC_IMPORT));
    QVERIFY(editor->IsDlgItemEnabled(IDC_SEARCH));
    struct stat after { };
    QCOMPARE(::stat(QFile::encodeName(m_base->DatabasePath()).constData(), &after), 0);
    QCOMPARE(after.st_ino, before.st_ino);
    QVERIFY(!QFile::exists(m_base->DatabasePath() + QStringLiteral("-journal")));
    QCOMPARE(m_base->Rows().size(), 2);
}

QTEST_MAIN(TestEditorFileDialogs)
#include "TestEditorFileDialogs.moc"
