#include "CWorkWord.h"

#include "CsvImport.h"
#include "EditorText.h"
#include "WordFileImport.h"
#include "WordListModel.h"
#include "WordSearch.h"
#include "DialogTemplate.h"
#include "platform/MessageBox.h"
#include "settings/Language.h"
#include "store/Database.h"

#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QKeyEvent>
#include <QProgressBar>
#include <QRadioButton>
#include <QTableView>

#include <optional>

namespace {

constexpr qsizetype kMaxWordText = 511;

// (control id, UI text) in the order they are set.
constexpr int kControlTexts[][2] = { { 1030, 12 }, { 1031, 13 }, { 1032, 17 }, { 1033, 11 }, { 1034, 15 }, { 1035, 18 },
    { 1007, 14 }, { 1015, 16 }, { 1013, 19 }, { 1017, 20 }, { 1018, 21 }, { 1014, 22 }, { 1012, 24 } };
constexpr int kCaptionText = 3;
constexpr int kSelectAllText = 22;
constexpr int kUnselectAllText = 23;
constexpr int kHeadingTexts[] = { 25, 26, 27, 28 };
constexpr int kColumnWidths[] = { 30, 100, 170, 100 };

std::optional<QString> g_nextOpenFileName;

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

CWorkWord::CWorkWord(QWidget* owner, sqlite3* db, const CTextTable& texts)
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
}

void CWorkWord::SetNextOpenFileName(const QString& path)
{
    g_nextOpenFileName = path;
}

bool CWorkWord::OnInitDialog()
{
    platform::CDialog::OnInitDialog();
    for (const auto& [id, text] : kControlTexts)
        SetDlgItemText(id, m_texts[text]);
    SetWindowText(m_texts[kCaptionText]);

    m_pModel = new WordListModel(m_rows, this);
    QStringList headings { QString() };
    for (int text : kHeadingTexts)
        headings << m_texts[text];
    m_pModel->SetHeadings(headings);

    m_pList = new CWordListView(this);
    m_pList->setModel(m_pModel);
    m_pList->setShowGrid(true);
    m_pList->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_pList->setEditTriggers(QAbstractItemView::NoEditTriggers);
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
    ExecSql(m_db, QString::fromLatin1(kInsertWordStatement), { word, meaning });
}

void CWorkWord::OnSearch()
{
    if (m_bLoading || m_bDeleting)
        return;
    const QString text = GetDlgItemText(IDC_SEARCH_TEXT);
    const int mode = m_nSearchMode;
    // The old result leaves the list before the query runs; the loader releases its rows.
    m_pModel->ShowNone();
    m_bLoading = true;
    BeginBusy();
    sqlite3* db = m_db;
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
    SetDlgItemText(IDC_SELECT_ALL, m_texts[m_bSelectAll ? kUnselectAllText : kSelectAllText]);
}

void CWorkWord::OnDelete()
{
    if (m_bLoading || m_bDeleting)
        return;
    const QString statement = QStringLiteral("DELETE FROM table_words WHERE id in (%1)").arg(m_pModel->RemoveTicked());
    // A long list of ids takes SQLite a while; the search waits for it so that it cannot show
    // words that are about to go.
    m_bDeleting = true;
    BeginBusy();
    sqlite3* db = m_db;
    const bool started = m_deleteWorker.Start([this, db, statement] {
        ExecSql(db, statement);
        PostToWindow([this] { OnDeleteDone(); });
    });
    if (!started) {
        ExecSql(db, statement);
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
        = QStringLiteral("*.csv;;*.kvtml;;*.txt;;") + m_texts[UiText::ImportAllFiles] + QStringLiteral(" (*)");
    auto* dialog = new QFileDialog(this, QString(), QString(), filters);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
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
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        m_bImporting = false;
        UpdateCommands();
        return;
    }
    BeginBusy();
    const QByteArray bytes = file.readAll();
    file.close();

    sqlite3* db = m_db;
    const bool started = m_importWorker.Start([this, db, bytes, separator] {
        const WordFileImport import = ImportWordFile(db, bytes, separator, nullptr);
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
    EnableDlgItem(IDC_SEARCH, !m_bLoading && !m_bDeleting);
    EnableDlgItem(IDC_DELETE, !m_bLoading && !m_bDeleting);
    EnableDlgItem(IDC_SELECT_ALL, !m_bLoading);
    EnableDlgItem(IDC_IMPORT, !m_bImporting);
}

void CWorkWord::PostToWindow(std::function<void()> call)
{
    QMetaObject::invokeMethod(this, std::move(call), Qt::QueuedConnection);
}
