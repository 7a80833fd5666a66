#include "CWorkWord.h"

#include "CsvImport.h"
#include "EditorLists.h"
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
#include "store/ListTable.h"
#include "store/WordBase.h"
#include "store/WordFileIdentity.h"
#include "store/WordTable.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QComboBox>
#include <QHeaderView>
#include <QInputDialog>
#include <QKeyEvent>
#include <QMenu>
#include <QProgressBar>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTableView>

#include <array>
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
// These head columns 1 to 4. OnInitDialog puts an empty heading in front for column 0, which holds
// the check boxes.
constexpr int kHeadingTexts[] = { UiText::WordColumn, UiText::MeaningColumn, UiText::ScoreColumn, UiText::IdColumn };
// Widths of columns 0 to 3. The id column, 4, has none because the last section stretches over the
// space that is left.
constexpr int kColumnWidths[] = { 30, 100, 170, 100 };

std::optional<QString> g_nextOpenFileName;
std::optional<QString> g_nextSaveFileName;
std::optional<QString> g_nextListName;

// The lines of the list commands' entry, and of the import's targets.
enum ListCommandLine { kNewListLine, kRenameListLine, kDeleteListLine, kMoveWordsLine };
enum ImportTargetLine { kIntoChosenList, kIntoNewList };

// A named change on a job's thread: what the file does not take is told to the user. Whether it was
// committed.
bool RunNamedChange(CDatabase* db, const ChangeName& name, const std::function<bool(CDatabase*)>& change,
    ChangeCalls calls = ChangeCalls::Several)
{
    QString error;
    const WriteOutcome outcome = RunChange(db, change, &error, calls);
    ReportUnkept(db, name, outcome, error);
    return outcome == WriteOutcome::Committed;
}

// A list's name as a menu's item shows it: an ampersand is no shortcut.
QString MenuText(const QString& name)
{
    return QString(name).replace(u'&', QStringLiteral("&&"));
}

// The chooser of the list the editor works in: it looks at the file's lists before it opens, so a
// list made or renamed in another window is there to choose.
class CListChooser : public QComboBox {
public:
    using QComboBox::QComboBox;
    std::function<void()> m_beforePopup;

protected:
    void showPopup() override
    {
        if (m_beforePopup)
            m_beforePopup();
        QComboBox::showPopup();
    }
};

// How many of the words that cannot come back the question names; the rest are counted.
constexpr qsizetype kNamedWords = 20;

// The list: the space bar flips the check box of the current row, whichever cell has the focus.
class CWordListView : public QTableView {
public:
    using QTableView::QTableView;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        // A space with a modifier, or with no current row, goes on to QTableView like other keys.
        // The plain space must not, since the base class would treat it as a selection command.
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
    // A search adds no more rows; an import, a delete, a reset or an export runs to its end (unless
    // StopWork came first). m_jobs joins them as it goes, before the rows they use.
    m_jobs.Stop(SearchJob);
    m_rows.Stop();
}

void CWorkWord::StopWork()
{
    m_jobs.StopAll();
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

void CWorkWord::SetNextListName(const QString& name)
{
    g_nextListName = name;
}

bool CWorkWord::OnInitDialog()
{
    platform::CDialog::OnInitDialog();
    for (const auto& [id, text] : kControlTexts)
        SetDlgItemText(id, m_texts[text]);
    SetWindowText(m_texts[UiText::WordEditor]);

    m_jobs.SetChanged([this] { UpdateCommands(); });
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

    SetDlgItemText(IDC_LIST_LABEL, m_texts[UiText::ListLabel]);
    auto* chooser = new CListChooser(this);
    chooser->m_beforePopup = [this] { ShowLists(); };
    ReplaceDlgItem(IDC_LIST_CHOICE, chooser);
    m_pChooser = chooser;
    connect(m_pChooser, &QComboBox::activated, this, &CWorkWord::OnListChosen);
    ShowLists();
    if (auto* target = Item<QComboBox>(IDC_IMPORT_TARGET)) {
        target->addItem(TextLine(m_texts, UiText::ImportTargets, kIntoChosenList));
        target->addItem(TextLine(m_texts, UiText::ImportTargets, kIntoNewList));
    }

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
    case IDC_LIST_COMMANDS:
        OnListCommands();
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
    // Into the list shown, or the first: a list deleted elsewhere meanwhile is no longer offered.
    ShowLists();
    const qint64 list = AddingList(m_lists);
    // Written now, or as soon as a busy file lets it; a search shows it once it is written.
    SubmitChange(m_db, ChangeName { ChangeName::Kind::NewWord, word },
        [list, word, meaning](CDatabase* db) { return AddWordToList(db, list, word, meaning); });
}

bool CWorkWord::MayRun(Command command) const
{
    constexpr auto bit = [](Job job) { return 1u << job; };
    // The jobs that read or change the list's rows, which must stay as they are while one runs; a
    // change of lists moves or deletes listed words.
    constexpr unsigned kRowJobs = bit(SearchJob) | bit(DeleteJob) | bit(ResetJob) | bit(ExportJob) | bit(ListJob);
    // Which jobs, while held, hold each command off. Add stays enabled throughout: it touches neither
    // the rows nor an import. A list is not deleted under an import, which may be filling it, nor
    // an import started while lists change. Choosing a list, and the list commands that choose one,
    // search.
    static constexpr struct {
        Command command;
        unsigned jobs;
    } kHeldOff[] = {
        { Command::Search, kRowJobs },
        { Command::Delete, kRowJobs },
        { Command::ResetScores, kRowJobs },
        { Command::Export, kRowJobs },
        { Command::SelectAll, bit(SearchJob) },
        { Command::Import, bit(ImportJob) | bit(ListJob) },
        { Command::EditCell, kRowJobs | bit(ImportJob) },
        { Command::ChooseList, kRowJobs },
        { Command::EditLists, kRowJobs },
        { Command::DeleteList, kRowJobs | bit(ImportJob) },
        { Command::MoveWords, kRowJobs },
    };
    for (const auto& [held, jobs] : kHeldOff) {
        if (held != command)
            continue;
        for (const Job job : { SearchJob, DeleteJob, ResetJob, ImportJob, ExportJob, ListJob })
            if ((jobs & bit(job)) != 0 && m_jobs.IsHeld(job))
                return false;
    }
    return true;
}

void CWorkWord::OnSearch()
{
    if (!MayRun(Command::Search))
        return;
    const QString text = GetDlgItemText(IDC_SEARCH_TEXT);
    const int mode = m_nSearchMode;
    const std::optional<qint64> list = m_lists.Chosen();
    // The old result leaves the list before the query runs; its rows go with the load, on the job's thread.
    m_pModel->ShowNone();
    auto load = std::make_shared<CWordRowTable::PendingLoad>(m_rows.BeginLoad());
    CDatabase* db = m_db;
    m_jobs.Start(
        SearchJob,
        [this, load, db, mode, text, list](const CJobRunner::StopFlag& stop) {
            m_rows.Load(*load, [&](const CWordRowTable::RowSink& sink) {
                SearchWordRows(db, mode, text, list, [&](ResultRowView row) { return !stop && sink(row); });
            });
        },
        [this] { m_pModel->Reload(); });
}

void CWorkWord::OnSelectAll()
{
    if (!MayRun(Command::SelectAll))
        return;
    m_bSelectAll = !m_bSelectAll;
    m_pModel->SetAllTicks(m_bSelectAll ? 2 : 1);
    SetDlgItemText(IDC_SELECT_ALL, m_texts[m_bSelectAll ? UiText::UnselectAll : UiText::SelectAll]);
}

void CWorkWord::OnDelete()
{
    if (!MayRun(Command::Delete))
        return;
    auto ids = std::make_shared<const std::vector<qint64>>(m_pModel->RemoveTicked());
    // A long list of ids takes SQLite a while; the search waits for it so that it cannot show
    // words that are about to go.
    CDatabase* db = m_db;
    const ChangeName name { ChangeName::Kind::Deletion, QString::number(ids->size()) };
    const auto change = [ids](CDatabase* store) { return DeleteWords(store, *ids); };
    const bool started = m_jobs.Start(
        DeleteJob,
        [db, name, change](const CJobRunner::StopFlag&) {
            // The rows have left the list: should the file not take the delete, the user is told.
            RunNamedChange(db, name, change);
        },
        [] {});
    if (!started)
        SubmitChange(db, name, change);
}

void CWorkWord::OnImport()
{
    if (!MayRun(Command::Import))
        return;
    const QString separator = ImportSeparator(GetDlgItemText(IDC_SEPARATOR));
    const bool newList = Item<QComboBox>(IDC_IMPORT_TARGET)->currentIndex() == kIntoNewList;
    // From the click until the import has ended.
    m_jobs.Hold(ImportJob);

    if (g_nextOpenFileName) {
        const QString path = *g_nextOpenFileName;
        g_nextOpenFileName.reset();
        StartImport(path, separator, newList);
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
    connect(dialog, &QDialog::finished, this, [this, dialog, separator, newList](int result) {
        const QStringList files = dialog->selectedFiles();
        StartImport(result == QDialog::Accepted && !files.isEmpty() ? files.first() : QString(), separator, newList);
    });
    dialog->open();
}

void CWorkWord::StartImport(const QString& path, const QString& separator, bool newList)
{
    // Checked before the file is opened: a descriptor of the word file closed here would once have
    // dropped SQLite's locks on it, and reading the file the program is writing makes no sense. A
    // file that cannot be read is passed over as before, without the busy indicator (access(2) opens
    // nothing); neither is anything but a plain file opened, which could keep the job waiting in
    // open() (a FIFO).
    const QFileInfo info(path);
    if (path.isEmpty() || RefuseWordFile(path) || !info.isFile() || !info.isReadable()) {
        m_jobs.Release(ImportJob);
        return;
    }
    CDatabase* db = m_db;
    ShowLists();
    const ImportTarget target = ImportTargetOf(m_lists, newList, path);
    const bool started = m_jobs.Start(
        ImportJob,
        [db, path, separator, target](const CJobRunner::StopFlag& stop) {
            // Opened once, here: the import tells the file's kind from what it reads through it.
            WordFileImport import;
            if (QFile file(path); file.open(QIODevice::ReadOnly))
                import = ImportWordFile(db, file, separator, &stop, target);
            // Carry the new words from the write-ahead log into the file people copy.
            CheckpointDatabase(db);
            return import;
        },
        [this](const WordFileImport& import) { OnImportDone(import); });
    if (!started) {
        m_jobs.Release(ImportJob);
        OnImportDone(WordFileImport {});
    }
}

void CWorkWord::OnImportDone(const WordFileImport& import)
{
    // A new list is there to choose.
    ShowLists();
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
    reset->setEnabled(anyTicked && MayRun(Command::ResetScores));
    menu->addSeparator();
    QAction* exportTicked = menu->addAction(m_texts[UiText::ExportTickedCommand], this, [this] { OnExport(true); });
    exportTicked->setEnabled(anyTicked && MayRun(Command::Export));
    QAction* exportList = menu->addAction(m_texts[UiText::ExportListCommand], this, [this] { OnExport(false); });
    exportList->setEnabled(m_pModel->rowCount() > 0 && MayRun(Command::Export));
    menu->addSeparator();
    AddMoveMenu(menu, anyTicked);
    return menu;
}

void CWorkWord::ShowLists()
{
    // A list made, renamed or deleted elsewhere shows here too; a list chosen that has gone leaves
    // all chosen.
    const bool changed = m_lists.SetLists(ListNames(m_db));
    if (!m_pChooser || (!changed && m_pChooser->count() > 0))
        return;
    const QSignalBlocker quiet(m_pChooser);
    m_pChooser->clear();
    m_pChooser->addItem(m_texts[UiText::AllLists]);
    for (const WordList& list : m_lists.Lists())
        m_pChooser->addItem(list.name);
    m_pChooser->setCurrentIndex(m_lists.Position());
    UpdateCommands();
}

void CWorkWord::OnListChosen(int position)
{
    if (!MayRun(Command::ChooseList)) {
        m_pChooser->setCurrentIndex(m_lists.Position());
        return;
    }
    m_lists.Choose(position);
    // What is listed is always of the list chosen: an export of the whole list writes that list.
    OnSearch();
}

void CWorkWord::OnListCommands()
{
    QWidget* button = GetDlgItem(IDC_LIST_COMMANDS);
    MakeListCommandsMenu()->popup(button->mapToGlobal(QPoint(0, button->height())));
}

QMenu* CWorkWord::MakeListCommandsMenu()
{
    ShowLists();
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const bool anyTicked = !m_rows.TickedRows().empty();
    const ListCommands allowed = AllowedListCommands(m_lists, anyTicked);
    QAction* make
        = menu->addAction(TextLine(m_texts, UiText::ListCommands, kNewListLine), this, [this] { OnNewList(); });
    make->setEnabled(allowed.make && MayRun(Command::EditLists));
    QAction* rename
        = menu->addAction(TextLine(m_texts, UiText::ListCommands, kRenameListLine), this, [this] { OnRenameList(); });
    rename->setEnabled(allowed.rename && MayRun(Command::EditLists));
    QAction* remove
        = menu->addAction(TextLine(m_texts, UiText::ListCommands, kDeleteListLine), this, [this] { OnDeleteList(); });
    remove->setEnabled(allowed.remove && MayRun(Command::DeleteList));
    menu->addSeparator();
    AddMoveMenu(menu, anyTicked);
    return menu;
}

void CWorkWord::AddMoveMenu(QMenu* menu, bool anyTicked)
{
    QMenu* move = menu->addMenu(TextLine(m_texts, UiText::ListCommands, kMoveWordsLine));
    for (const WordList& list : MoveTargets(m_lists)) {
        const qint64 id = list.id;
        move->addAction(MenuText(list.name), this, [this, id] { OnMoveTicked(id); });
    }
    move->setEnabled(AllowedListCommands(m_lists, anyTicked).move && MayRun(Command::MoveWords));
}

void CWorkWord::AskListName(const QString& command, const QString& name, std::function<void(const QString&)> named)
{
    // Until the list is changed, or the prompt cancelled.
    m_jobs.Hold(ListJob);
    const auto answered = [this, named = std::move(named)](const QString& typed) {
        const QString listName = TypedListName(typed);
        if (listName.isEmpty())
            m_jobs.Release(ListJob);
        else
            named(listName);
    };
    if (g_nextListName) {
        const QString typed = *g_nextListName;
        g_nextListName.reset();
        answered(typed);
        return;
    }
    // Shown window-modal, without a nested event loop, as the file dialogs are.
    auto* prompt = new QInputDialog(this);
    prompt->setAttribute(Qt::WA_DeleteOnClose);
    prompt->setWindowTitle(CommandCaption(command));
    prompt->setLabelText(m_texts[UiText::ListLabel]);
    prompt->setTextValue(name);
    prompt->setOkButtonText(QStringLiteral("OK"));
    prompt->setCancelButtonText(m_texts[UiText::Cancel]);
    connect(prompt, &QDialog::finished, this,
        [prompt, answered](int result) { answered(result == QDialog::Accepted ? prompt->textValue() : QString()); });
    prompt->open();
}

void CWorkWord::OnNewList()
{
    if (!MayRun(Command::EditLists) || !AllowedListCommands(m_lists, false).make)
        return;
    AskListName(TextLine(m_texts, UiText::ListCommands, kNewListLine), QString(), [this](const QString& name) {
        auto made = std::make_shared<qint64>(0);
        StartListChange(
            ChangeName { ChangeName::Kind::ListMade, name },
            [name, made](CDatabase* store) {
                const std::optional<qint64> id = CreateList(store, name);
                *made = id.value_or(0);
                return id.has_value();
            },
            [this, made](bool committed) {
                ShowLists();
                // The new list is the one to fill: it is chosen, and its (empty) list shown.
                const auto& lists = m_lists.Lists();
                for (size_t i = 0; committed && i < lists.size(); ++i)
                    if (lists[i].id == *made)
                        OnListChosen(static_cast<int>(i) + 1);
                m_pChooser->setCurrentIndex(m_lists.Position());
            });
    });
}

void CWorkWord::OnRenameList()
{
    const std::optional<qint64> chosen = m_lists.Chosen();
    if (!MayRun(Command::EditLists) || !chosen)
        return;
    const qint64 id = *chosen;
    AskListName(TextLine(m_texts, UiText::ListCommands, kRenameListLine), m_pChooser->currentText(),
        [this, id](const QString& name) {
            StartListChange(
                ChangeName { ChangeName::Kind::ListRenamed, name },
                [id, name](CDatabase* store) { return RenameList(store, id, name); }, [this](bool) { ShowLists(); });
        });
}

void CWorkWord::OnDeleteList()
{
    const std::optional<qint64> chosen = m_lists.Chosen();
    if (!MayRun(Command::DeleteList) || !AllowedListCommands(m_lists, false).remove)
        return;
    const qint64 id = *chosen;
    const QString name = m_pChooser->currentText();
    // Counted on the job's thread: the shared connection may be held a while. Until the list is
    // deleted, or the question answered no.
    m_jobs.Hold(ListJob);
    CDatabase* db = m_db;
    const bool started = m_jobs.Start(
        ListJob,
        [db, id](const CJobRunner::StopFlag&) {
            ResultTable scratch;
            return CountListWords(scratch, db, std::array { id });
        },
        [this, id, name](int words) {
            if (words == 0) {
                DeleteChosenList(id, name);
                return;
            }
            m_jobs.Hold(ListJob);
            platform::ShowMessageBox(this, platform::MessageKind::Question,
                m_texts[UiText::DeleteListQuestion].arg(name, QString::number(words)), [this, id, name](bool yes) {
                    if (yes)
                        DeleteChosenList(id, name);
                    else
                        m_jobs.Release(ListJob);
                });
        });
    if (!started)
        m_jobs.Release(ListJob);
}

void CWorkWord::DeleteChosenList(qint64 listId, const QString& name)
{
    // The list's words go with it, their progress too, by the file's triggers; the answer log keeps
    // its rows.
    StartListChange(
        ChangeName { ChangeName::Kind::ListDeleted, name },
        [listId](CDatabase* store) { return DeleteList(store, listId); },
        [this](bool deleted) {
            ShowLists();
            // Every listed word was the list's.
            if (deleted && !m_lists.Chosen()) {
                m_rows.Clear();
                m_pModel->Reload();
            }
        });
}

void CWorkWord::OnMoveTicked(qint64 listId)
{
    if (!MayRun(Command::MoveWords))
        return;
    auto rows = std::make_shared<const std::vector<int>>(m_rows.TickedRows());
    if (rows->empty())
        return;
    auto ids = std::make_shared<const std::vector<qint64>>(m_rows.Ids(*rows));
    const std::optional<qint64> shown = m_lists.Chosen();
    StartListChange(
        ChangeName { ChangeName::Kind::WordsMoved, QString::number(ids->size()) },
        [ids, listId](CDatabase* store) { return MoveWordsToList(store, *ids, listId); },
        [this, rows, shown, listId](bool moved) {
            // Words moved out of the list shown leave its rows; where all are shown they stay.
            if (moved && shown && *shown != listId)
                m_pModel->RemoveRows(*rows);
        },
        ChangeCalls::One);
}

void CWorkWord::StartListChange(
    const ChangeName& name, std::function<bool(CDatabase*)> change, std::function<void(bool)> done, ChangeCalls calls)
{
    CDatabase* db = m_db;
    const bool started = m_jobs.Start(
        ListJob,
        [db, name, change, calls](const CJobRunner::StopFlag&) { return RunNamedChange(db, name, change, calls); },
        done);
    if (!started) {
        m_jobs.Release(ListJob);
        done(SubmitChange(db, name, change) == Submitted::Written);
    }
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
    if (!MayRun(Command::ResetScores))
        return;
    auto rows = std::make_shared<const std::vector<int>>(m_rows.TickedRows());
    if (rows->empty())
        return;
    auto ids = std::make_shared<const std::vector<qint64>>(m_rows.Ids(*rows));
    // A million ids take SQLite a while, as a delete does; the rows keep their places meanwhile,
    // since search and delete wait for the reset. Only a reset the file took shows.
    CDatabase* db = m_db;
    const ChangeName name { ChangeName::Kind::ScoreReset, QString::number(ids->size()) };
    const auto change = [ids](CDatabase* store) { return ResetWordScores(store, *ids); };
    const auto done = [this, rows](bool committed) {
        if (committed)
            m_pModel->ResetScores(*rows);
    };
    const bool started = m_jobs.Start(
        ResetJob, [db, name, change](const CJobRunner::StopFlag&) { return RunNamedChange(db, name, change); }, done);
    if (!started)
        done(SubmitChange(db, name, change) != Submitted::Refused);
}

void CWorkWord::OnExport(bool tickedOnly)
{
    if (!MayRun(Command::Export))
        return;
    auto rows
        = std::make_shared<const std::vector<int>>(tickedOnly ? m_rows.TickedRows() : AllRows(m_pModel->rowCount()));
    if (rows->empty())
        return;
    const QString separator = ImportSeparator(GetDlgItemText(IDC_SEPARATOR));
    // From here until the file is written the rows stay as they are.
    m_jobs.Hold(ExportJob);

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
            if (yes)
                AskExportFile(rows, separator);
            else
                m_jobs.Release(ExportJob);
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
        m_jobs.Release(ExportJob);
        return;
    }
    const bool started = m_jobs.Start(
        ExportJob,
        [this, path, rows, separator](
            const CJobRunner::StopFlag&) { return ExportWords(m_rows, *rows, separator, path); },
        [this, path](const ExportResult& result) { OnExportDone(path, result); });
    if (!started) {
        const ExportResult result = ExportWords(m_rows, *rows, separator, path);
        m_jobs.Release(ExportJob);
        OnExportDone(path, result);
    }
}

void CWorkWord::OnExportDone(const QString& path, const ExportResult& result)
{
    if (result.ok)
        platform::ShowMessageBox(this, platform::MessageKind::Information,
            m_texts[UiText::ExportWritten].arg(QString::number(result.words)));
    else
        platform::ShowMessageBox(this, platform::MessageKind::Warning,
            m_texts[UiText::ExportFailed].arg(QDir::toNativeSeparators(path), result.error));
}

bool CWorkWord::RefuseWordFile(const QString& path)
{
    // Without an open database, the path is built from the word file's usual name, so the file is
    // protected even then.
    const QString wordFile = m_db ? m_db->Path() : GetProgramFilePath(QString::fromLatin1(kWordBaseFileName));
    if (!IsWordFileOrLog(path, wordFile))
        return false;
    platform::ShowMessageBox(
        this, platform::MessageKind::Warning, m_texts[UiText::WordFileRefused].arg(QDir::toNativeSeparators(path)));
    return true;
}

void CWorkWord::UpdateCommands()
{
    EnableDlgItem(IDC_SEARCH, MayRun(Command::Search));
    EnableDlgItem(IDC_DELETE, MayRun(Command::Delete));
    EnableDlgItem(IDC_SELECT_ALL, MayRun(Command::SelectAll));
    EnableDlgItem(IDC_IMPORT, MayRun(Command::Import));
    // A file without lists has only its one list to import into.
    EnableDlgItem(IDC_IMPORT_TARGET, MayRun(Command::Import) && !m_lists.Lists().empty());
    EnableDlgItem(IDC_LIST_CHOICE, MayRun(Command::ChooseList));
    EnableDlgItem(IDC_LIST_COMMANDS, MayRun(Command::EditLists));
    if (m_pModel)
        m_pModel->SetEditable(MayRun(Command::EditCell));
    if (!m_pProgress)
        return;
    // Moving while work is under way, without a position; empty otherwise.
    if (m_jobs.IsBusy()) {
        m_pProgress->setRange(0, 0);
    } else {
        m_pProgress->setRange(0, 100);
        m_pProgress->setValue(0);
    }
}
