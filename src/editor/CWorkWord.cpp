#include "CWorkWord.h"

#include "CsvImport.h"
#include "EditorText.h"
#include "FileDialog.h"
#include "WordExport.h"
#include "WordFileImport.h"
#include "WordListModel.h"
#include "WordSearch.h"
#include "DialogTemplate.h"
#include "platform/MessageBox.h"
#include "settings/Language.h"
#include "store/ChangeQueue.h"
#include "store/WordBase.h"
#include "store/WordFileIdentity.h"
#include "store/WordTable.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QProgressBar>
#include <QRadioButton>
#include <QTableView>

#include <optional>

namespace {

// (control id, UI text) in the order they are set.
constexpr int kControlTexts[][2] = {
    { IDC_WORD_LABEL, UiText::WordLabel },
    { IDC_MEANING_LABEL, UiText::MeaningLabel },
    { IDC_SEPARATOR_LABEL, UiText::Separator },
    { IDC_ADD_GROUP, UiText::AddWordsGroup },
    { IDC_IMPORT_GROUP, UiText::ImportGroup },
    { IDC_SEARCH_GROUP, UiText::SearchGroup },
    { IDC_ADD, UiText::Add },
    { IDC_IMPORT, UiText::Import },
    { IDC_SEARCH, UiText::Search },
    { IDC_BY_WORD, UiText::SearchByWord },
    { IDC_BY_MEANING, UiText::SearchByMeaning },
    { IDC_SELECT_ALL, UiText::SelectAll },
    { IDC_DELETE, UiText::Delete },
};
constexpr int kHeadingTexts[] = { UiText::WordColumn, UiText::MeaningColumn, UiText::ScoreColumn, UiText::IdColumn };
constexpr int kColumnWidths[] = { 30, 100, 170, 100 };

std::optional<QString> g_nextOpenFileName;
std::optional<QString> g_nextSaveFileName;

// How many of the words that cannot come back the question names; the rest are counted.
constexpr qsizetype kNamedWords = 20;

// The list: the space bar flips the check box of the current row, whichever cell has the focus.
class CWordListView : public QTableView {
public:
    using QTableView::QTableView;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier && currentIndex().isValid()) {
            const QModelIndex check = model()->index(currentIndex().row(), 0);
            const bool ticked = model()->data(check, Qt::CheckStateRole).toInt() == Qt::Checked;
            model()->setData(check, ticked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
            event->accept();
            return;
        }
        QTableView::keyPressEvent(event);
    }
};

} // namespace

CWorkWord::CWorkWord(QWidget* owner, CDatabase* db, const CTextTable& texts)
    : platform::CDialog(IDD_WORKWORD, owner)
    , m_db(db)
    , m_texts(texts)
{
}

CWorkWord::~CWorkWord()
{
    // The workers post to this window; they must end while it still exists.
    m_rows.Stop();
    m_rows.JoinLoader();
    m_deleteWorker.Join();
    m_importWorker.Join();
    m_resetWorker.Join();
    m_exportWorker.Join();
}

void CWorkWord::StopWork()
{
    m_bStopImport = true;
    m_rows.Stop();
}

void CWorkWord::SetNextOpenFileName(const QString& path)
{
    g_nextOpenFileName = path;
}

void CWorkWord::SetNextSaveFileName(const QString& path)
{
    g_nextSaveFileName = path;
}

bool CWorkWord::OnInitDialog()
{
    platform::CDialog::OnInitDialog();
    for (const auto& [id, text] : kControlTexts)
        SetDlgItemText(id, m_texts[text]);
    SetWindowText(m_texts[UiText::WordEditor]);

    m_pModel = new WordListModel(m_rows, this);
    QStringList headings { QString() };
    for (int text : kHeadingTexts)
        headings << m_texts[text];
    m_pModel->SetHeadings(headings);
    m_pModel->SetStoreEdit([this](int row, int column, const QString& text) { return StoreEdit(row, column, text); });

    m_pList = new CWordListView(this);
    m_pList->setModel(m_pModel);
    m_pList->setShowGrid(true);
    m_pList->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Only the word and meaning cells take an editor, and only while the model allows it.
    m_pList->setEditTriggers(QAbstractItemView::DoubleClicked);
    m_pList->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_pList, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        MakeListMenu(m_pList->indexAt(pos).row())->popup(m_pList->viewport()->mapToGlobal(pos));
    });
    m_pList->setSortingEnabled(false);
    m_pList->setWordWrap(false);
    m_pList->setTabKeyNavigation(false); // Tab leaves the list for the next control
    m_pList->setFocusPolicy(Qt::StrongFocus);
    m_pList->verticalHeader()->hide();
    // Every row is one line high, so the view never measures rows: a million cost nothing.
    m_pList->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_pList->verticalHeader()->setDefaultSectionSize(m_pList->fontMetrics().height() + 4);
    m_pList->horizontalHeader()->setHighlightSections(false);
    m_pList->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    for (int column = 0; column < static_cast<int>(std::size(kColumnWidths)); ++column)
        m_pList->setColumnWidth(column, kColumnWidths[column]);
    m_pList->horizontalHeader()->setStretchLastSection(true);
    ReplaceDlgItem(IDC_LIST, m_pList);

    m_pProgress = Item<QProgressBar>(IDC_BUSY);
    m_pProgress->setTextVisible(false);

    m_nSearchMode = 0;
    Item<QRadioButton>(IDC_BY_WORD)->setChecked(true);
    m_bSelectAll = false;
    SetDlgItemText(IDC_SEPARATOR, QStringLiteral(","));
    UpdateCommands();
    return true;
}

void CWorkWord::OnCommand(int id)
{
    switch (id) {
    case IDC_ADD:
        OnAddWord();
        break;
    case IDC_SEARCH:
        OnSearch();
        break;
    case IDC_BY_WORD:
        m_nSearchMode = kSearchByWord;
        break;
    case IDC_BY_MEANING:
        m_nSearchMode = kSearchByMeaning;
        break;
    case IDC_SELECT_ALL:
        OnSelectAll();
        break;
    case IDC_DELETE:
        OnDelete();
        break;
    case IDC_IMPORT:
        OnImport();
        break;
    default:
        platform::CDialog::OnCommand(id);
        break;
    }
}

void CWorkWord::OnOK()
{
    m_nSearchMode = Item<QRadioButton>(IDC_BY_MEANING)->isChecked() ? kSearchByMeaning : kSearchByWord;
    platform::CDialog::OnOK();
}

void CWorkWord::OnAddWord()
{
    const QString word = CutText(GetDlgItemText(IDC_WORD), kMaxWordText);
    const QString meaning = CutText(GetDlgItemText(IDC_MEANING), kMaxWordText);
    if (word.isEmpty() || meaning.isEmpty())
        return;
    // Written now, or as soon as a busy file lets it; a search shows it once it is written.
    SubmitChange(m_db, ChangeName { ChangeName::Kind::NewWord, word },
        [word, meaning](CDatabase* db) { return AddWord(db, word, meaning); });
}

void CWorkWord::OnSearch()
{
    if (!RowsAreIdle())
        return;
    const QString text = GetDlgItemText(IDC_SEARCH_TEXT);
    const int mode = m_nSearchMode;
    // The old result leaves the list before the query runs; the loader releases its rows.
    m_pModel->ShowNone();
    m_bLoading = true;
    BeginBusy();
    CDatabase* db = m_db;
    const bool started
        = m_rows.Load([db, mode, text](const CWordRowTable::RowSink& sink) { SearchWordRows(db, mode, text, sink); },
            [this] { PostToWindow([this] { OnSearchDone(); }); });
    if (!started) {
        m_bLoading = false;
        EndBusy();
    }
}

void CWorkWord::OnSearchDone()
{
    // The loader may still be releasing the query's result; the next search waits for it.
    m_pModel->Reload();
    m_bLoading = false;
    EndBusy();
}

void CWorkWord::OnSelectAll()
{
    if (m_bLoading)
        return;
    m_bSelectAll = !m_bSelectAll;
    m_pModel->SetAllTicks(m_bSelectAll ? 2 : 1);
    SetDlgItemText(IDC_SELECT_ALL, m_texts[m_bSelectAll ? UiText::UnselectAll : UiText::SelectAll]);
}

void CWorkWord::OnDelete()
{
    if (!RowsAreIdle())
        return;
    auto ids = std::make_shared<const std::vector<qint64>>(m_pModel->RemoveTicked());
    // A long list of ids takes SQLite a while; the search waits for it so that it cannot show
    // words that are about to go.
    m_bDeleting = true;
    BeginBusy();
    CDatabase* db = m_db;
    const ChangeName name { ChangeName::Kind::Deletion, QString::number(ids->size()) };
    const auto change = [ids](CDatabase* store) { return DeleteWords(store, *ids); };
    const bool started = m_deleteWorker.Start([this, db, name, change] {
        // The rows have left the list: should the file not take the delete, the user is told.
        QString error;
        ReportUnkept(db, name, RunChange(db, change, &error), error);
        PostToWindow([this] { OnDeleteDone(); });
    });
    if (!started) {
        SubmitChange(db, name, change);
        OnDeleteDone();
    }
}

void CWorkWord::OnDeleteDone()
{
    m_deleteWorker.Join();
    m_bDeleting = false;
    EndBusy();
}

void CWorkWord::OnImport()
{
    if (m_bImporting)
        return;
    const QString separator = ImportSeparator(GetDlgItemText(IDC_SEPARATOR));
    m_bImporting = true;
    UpdateCommands();

    if (g_nextOpenFileName) {
        const QString path = *g_nextOpenFileName;
        g_nextOpenFileName.reset();
        StartImport(path, separator);
        return;
    }
    // Shown window-modal, without a nested event loop: the import goes on when it is answered.
    // CSV first, as the default; the kind of the file chosen is told by its content.
    const QString filters
        = QStringLiteral("*.csv;;*.kvtml;;*.txt;;*.apkg;;") + m_texts[UiText::ImportAllFiles] + QStringLiteral(" (*)");
    QFileDialog* dialog = NewFileDialog(this, QString(), filters);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setDefaultSuffix(QStringLiteral("csv"));
    connect(dialog, &QDialog::finished, this, [this, dialog, separator](int result) {
        const QStringList files = dialog->selectedFiles();
        StartImport(result == QDialog::Accepted && !files.isEmpty() ? files.first() : QString(), separator);
    });
    dialog->open();
}

void CWorkWord::StartImport(const QString& path, const QString& separator)
{
    // Checked before the file is opened: a descriptor of the word file closed here would once have
    // dropped SQLite's locks on it, and reading the file the program is writing makes no sense.
    if (RefuseWordFile(path)) {
        m_bImporting = false;
        UpdateCommands();
        return;
    }
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        m_bImporting = false;
        UpdateCommands();
        return;
    }
    BeginBusy();
    // A CSV file or text export is read here, as a whole; a KVTML file or a package is read by the
    // import as it needs it, so that it is never all in memory.
    const ImportFormat format = DetectImportFormat(file.peek(kImportHeadBytes));
    const bool streamed = format == ImportFormat::Kvtml || format == ImportFormat::Apkg;
    const QByteArray bytes = streamed ? QByteArray() : file.readAll();
    file.close();

    CDatabase* db = m_db;
    const bool started = m_importWorker.Start([this, db, path, format, streamed, bytes, separator] {
        WordFileImport import;
        if (!streamed) {
            import = ImportWordFile(db, bytes, separator, &m_bStopImport);
        } else if (QFile device(path); device.open(QIODevice::ReadOnly)) {
            import = format == ImportFormat::Apkg ? ImportApkg(db, device, &m_bStopImport)
                                                  : ImportKvtml(db, device, &m_bStopImport);
        }
        // Carry the new words from the write-ahead log into the file people copy.
        CheckpointDatabase(db);
        PostToWindow([this, import] { OnImportDone(import); });
    });
    if (!started)
        OnImportDone(WordFileImport {});
}

void CWorkWord::OnImportDone(const WordFileImport& import)
{
    m_importWorker.Join();
    m_bImporting = false;
    EndBusy();
    const QString message = ImportMessage(import, m_texts);
    if (!message.isEmpty())
        platform::MessageBoxOk(this, message);
}

QMenu* CWorkWord::MakeListMenu(int row)
{
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const bool rowHit = row >= 0 && row < m_pModel->rowCount();
    const bool anyTicked = !m_rows.TickedRows().empty();

    QAction* editWord = menu->addAction(m_texts[UiText::EditWordCommand], this, [this, row] { OnEditCell(row, 1); });
    editWord->setEnabled(rowHit && m_pModel->IsEditable());
    QAction* editMeaning
        = menu->addAction(m_texts[UiText::EditMeaningCommand], this, [this, row] { OnEditCell(row, 2); });
    editMeaning->setEnabled(rowHit && m_pModel->IsEditable());
    menu->addSeparator();
    QAction* reset = menu->addAction(m_texts[UiText::ResetScoresCommand], this, [this] { OnResetScores(); });
    reset->setEnabled(anyTicked && RowsAreIdle());
    menu->addSeparator();
    QAction* exportTicked = menu->addAction(m_texts[UiText::ExportTickedCommand], this, [this] { OnExport(true); });
    exportTicked->setEnabled(anyTicked && RowsAreIdle());
    QAction* exportList = menu->addAction(m_texts[UiText::ExportListCommand], this, [this] { OnExport(false); });
    exportList->setEnabled(m_pModel->rowCount() > 0 && RowsAreIdle());
    return menu;
}

void CWorkWord::OnEditCell(int row, int column)
{
    const QModelIndex cell = m_pModel->index(row, column);
    if (!cell.isValid() || !m_pModel->IsEditable())
        return;
    m_pList->setCurrentIndex(cell);
    m_pList->edit(cell);
}

bool CWorkWord::StoreEdit(int row, int column, const QString& text)
{
    const std::optional<qint64> id = ParseWordId(m_rows.Text(row, 4));
    if (!id)
        return false;
    // The row shows the edit while a busy file keeps it waiting: it will be written, or the user
    // told that it was not. A refusal now leaves the row as it was.
    return SubmitChange(m_db, ChangeName { ChangeName::Kind::WordEdit, text }, [id = *id, column, text](CDatabase* db) {
        return column == 1 ? UpdateWordText(db, id, text) : UpdateWordMeaning(db, id, text);
    }) != Submitted::Refused;
}

void CWorkWord::OnResetScores()
{
    if (!RowsAreIdle())
        return;
    auto rows = std::make_shared<const std::vector<int>>(m_rows.TickedRows());
    if (rows->empty())
        return;
    auto ids = std::make_shared<const std::vector<qint64>>(m_rows.Ids(*rows));
    // A million ids take SQLite a while, as a delete does; the rows keep their places meanwhile,
    // since search and delete wait for the reset.
    m_bResetting = true;
    BeginBusy();
    CDatabase* db = m_db;
    const ChangeName name { ChangeName::Kind::ScoreReset, QString::number(ids->size()) };
    const auto change = [ids](CDatabase* store) { return ResetWordScores(store, *ids); };
    const bool started = m_resetWorker.Start([this, db, name, change, rows] {
        QString error;
        const WriteOutcome outcome = RunChange(db, change, &error);
        ReportUnkept(db, name, outcome, error);
        const bool committed = outcome == WriteOutcome::Committed;
        PostToWindow([this, rows, committed] { OnResetDone(*rows, committed); });
    });
    if (!started)
        OnResetDone(*rows, SubmitChange(db, name, change) != Submitted::Refused);
}

void CWorkWord::OnResetDone(const std::vector<int>& rows, bool committed)
{
    m_resetWorker.Join();
    if (committed)
        m_pModel->ResetScores(rows);
    m_bResetting = false;
    EndBusy();
}

void CWorkWord::OnExport(bool tickedOnly)
{
    if (!RowsAreIdle())
        return;
    auto rows
        = std::make_shared<const std::vector<int>>(tickedOnly ? m_rows.TickedRows() : AllRows(m_pModel->rowCount()));
    if (rows->empty())
        return;
    const QString separator = ImportSeparator(GetDlgItemText(IDC_SEPARATOR));
    // From here until the file is written the rows stay as they are.
    m_bExporting = true;
    UpdateCommands();

    const QStringList lost = WordsThatCannotComeBack(m_rows, *rows, separator);
    if (lost.isEmpty()) {
        AskExportFile(rows, separator);
        return;
    }
    QString named = lost.mid(0, kNamedWords).join(u'\n');
    if (lost.size() > kNamedWords)
        named += u'\n' + m_texts[UiText::MoreWords].arg(lost.size() - kNamedWords);
    platform::ShowMessageBox(this, platform::MessageKind::Question,
        m_texts[UiText::ExportCannotComeBack].arg(separator, named), [this, rows, separator](bool yes) {
            if (yes) {
                AskExportFile(rows, separator);
            } else {
                m_bExporting = false;
                UpdateCommands();
            }
        });
}

void CWorkWord::AskExportFile(std::shared_ptr<const std::vector<int>> rows, const QString& separator)
{
    if (g_nextSaveFileName) {
        const QString path = *g_nextSaveFileName;
        g_nextSaveFileName.reset();
        StartExport(path, rows, separator);
        return;
    }
    QFileDialog* dialog = NewFileDialog(this, m_texts[UiText::ExportCaption], QStringLiteral("*.csv"));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setDefaultSuffix(QStringLiteral("csv"));
    connect(dialog, &QDialog::finished, this, [this, dialog, rows, separator](int result) {
        const QStringList files = dialog->selectedFiles();
        StartExport(result == QDialog::Accepted && !files.isEmpty() ? files.first() : QString(), rows, separator);
    });
    dialog->open();
}

void CWorkWord::StartExport(const QString& path, std::shared_ptr<const std::vector<int>> rows, const QString& separator)
{
    // Written over, the word file (or its log) would be replaced under the program by a CSV file.
    if (path.isEmpty() || RefuseWordFile(path)) {
        m_bExporting = false;
        UpdateCommands();
        return;
    }
    BeginBusy();
    const bool started = m_exportWorker.Start([this, path, rows, separator] {
        const ExportResult result = ExportWords(m_rows, *rows, separator, path);
        PostToWindow([this, path, result] { OnExportDone(path, result.ok, result.words, result.error); });
    });
    if (!started) {
        const ExportResult result = ExportWords(m_rows, *rows, separator, path);
        OnExportDone(path, result.ok, result.words, result.error);
    }
}

void CWorkWord::OnExportDone(const QString& path, bool ok, qint64 words, const QString& error)
{
    m_exportWorker.Join();
    m_bExporting = false;
    EndBusy();
    if (ok)
        platform::ShowMessageBox(
            this, platform::MessageKind::Information, m_texts[UiText::ExportWritten].arg(QString::number(words)));
    else
        platform::ShowMessageBox(this, platform::MessageKind::Warning,
            m_texts[UiText::ExportFailed].arg(QDir::toNativeSeparators(path), error));
}

bool CWorkWord::RefuseWordFile(const QString& path)
{
    const QString wordFile = m_db ? m_db->Path() : GetProgramFilePath(QString::fromLatin1(kWordBaseFileName));
    if (!IsWordFileOrLog(path, wordFile))
        return false;
    platform::ShowMessageBox(
        this, platform::MessageKind::Warning, m_texts[UiText::WordFileRefused].arg(QDir::toNativeSeparators(path)));
    return true;
}

void CWorkWord::BeginBusy()
{
    if (m_nBusy++ == 0)
        m_pProgress->setRange(0, 0); // moving: work under way, no position
    UpdateCommands();
}

void CWorkWord::EndBusy()
{
    if (m_nBusy > 0 && --m_nBusy == 0) {
        m_pProgress->setRange(0, 100);
        m_pProgress->setValue(0);
    }
    UpdateCommands();
}

void CWorkWord::UpdateCommands()
{
    EnableDlgItem(IDC_SEARCH, RowsAreIdle());
    EnableDlgItem(IDC_DELETE, RowsAreIdle());
    EnableDlgItem(IDC_SELECT_ALL, !m_bLoading);
    EnableDlgItem(IDC_IMPORT, !m_bImporting);
    if (m_pModel)
        m_pModel->SetEditable(RowsAreIdle() && !m_bImporting);
}

void CWorkWord::PostToWindow(std::function<void()> call)
{
    QMetaObject::invokeMethod(this, std::move(call), Qt::QueuedConnection);
}
