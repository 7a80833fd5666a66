#pragma once

#include "JobRunner.h"
#include "WordRowTable.h"
#include "platform/Dialog.h"
#include "quiz/ListChoice.h"

#include <functional>
#include <memory>
#include <vector>

class CTextTable;
class QComboBox;
class QMenu;
class QProgressBar;
class QTableView;
class WordListModel;
class CDatabase;
struct ChangeName;
struct ExportResult;
struct WordFileImport;

// The word editor: adds words, searches them by word or by meaning, deletes the ticked ones and
// imports word lists (CSV, KVTML, the text export of flashcard programs); in its list, a word or meaning is edited in
// place, and a context menu resets the ticked words' scores and exports the ticked or all listed words. It borrows the
// connection and never closes it. It works in one word list, or in all (the chooser above the word list, a
// ListChoice): its search lists that list's words, adds go there (into the first where all are shown), imports
// go there or into a new list, and a menu beside the chooser makes, renames and deletes lists and moves the
// ticked words into another. Searches, deletes, resets, imports, exports and the changes of lists are jobs of its
// CJobRunner, each on a thread of its own, finished on the window's thread, so the window stays usable;
// while one is under way, the commands that would disturb it are disabled (kHeldOff in CWorkWord.cpp).
// Closing hides the window; work under way runs to its end, and the destructor stops the search and
// joins every job.
class CWorkWord : public platform::CDialog {
public:
    CWorkWord(QWidget* owner, CDatabase* db, const CTextTable& texts);
    ~CWorkWord() override;

    // The next import's file dialog answers path at once, without being shown; an empty path
    // answers as a cancelled dialog. For tests.
    static void SetNextOpenFileName(const QString& path);
    // The same for the next export's save dialog.
    static void SetNextSaveFileName(const QString& path);
    // The same for the next prompt for a list's name; an empty name answers as a cancelled prompt.
    static void SetNextListName(const QString& name);

    // For the end of the program: every job is stopped where it can end early (a search adds no more
    // rows, an import ends between two lines or two batches), so that the destructor's wait is short.
    // Every line or batch imported so far stays.
    void StopWork();

    // Is a search, delete, reset, import, export or change of lists under way?
    bool IsBusy() const { return m_jobs.IsBusy(); }
    WordListModel* Model() const { return m_pModel; }
    // The list's context menu for the row at row (-1: none), made for that moment; the caller
    // shows it. It is deleted when it closes.
    QMenu* MakeListMenu(int row);
    // The menu of the list commands, made for that moment as MakeListMenu's is.
    QMenu* MakeListCommandsMenu();
    // The list the editor works in, and the lists it offers.
    const ListChoice& Lists() const { return m_lists; }

protected:
    bool OnInitDialog() override;
    void OnCommand(int id) override;
    void OnOK() override;

private:
    // The editor's background jobs.
    enum Job : int { SearchJob, DeleteJob, ResetJob, ImportJob, ExportJob, ListJob };
    // The commands that a job under way can hold off.
    enum class Command {
        Search,
        Delete,
        SelectAll,
        Import,
        EditCell,
        ResetScores,
        Export,
        ChooseList,
        EditLists,
        DeleteList,
        MoveWords,
    };

    void OnAddWord();
    void OnSearch();
    void OnSelectAll();
    void OnDelete();
    void OnImport();
    void StartImport(const QString& path, const QString& separator, bool newList);
    void OnImportDone(const WordFileImport& import);
    void OnEditCell(int row, int column);
    bool StoreEdit(int row, int column, const QString& text);
    void OnResetScores();
    void OnExport(bool tickedOnly);
    void AskExportFile(std::shared_ptr<const std::vector<int>> rows, const QString& separator);
    void StartExport(const QString& path, std::shared_ptr<const std::vector<int>> rows, const QString& separator);
    void OnExportDone(const QString& path, const ExportResult& result);
    // Is no job under way that holds the command off?
    bool MayRun(Command command) const;

    // Shows the lists the file has now in the chooser.
    void ShowLists();
    void OnListChosen(int position);
    void OnListCommands();
    // Adds the submenu that moves the ticked words into another list.
    void AddMoveMenu(QMenu* menu, bool anyTicked);
    // Asks for a list's name (caption: the command's text) and hands on what was typed; the list job
    // is held meanwhile.
    void AskListName(const QString& command, const QString& name, std::function<void(const QString&)> named);
    void OnNewList();
    void OnRenameList();
    void OnDeleteList();
    void DeleteChosenList(qint64 listId, const QString& name);
    void OnMoveTicked(qint64 listId);
    // Runs a change of lists as the list job; done(committed) on the window's thread. calls as for
    // RunChange.
    void StartListChange(const ChangeName& name, std::function<bool(CDatabase*)> change, std::function<void(bool)> done,
        ChangeCalls calls = ChangeCalls::Several);

    // Whether path is the word file or a file beside it; if so, says so in a notice.
    bool RefuseWordFile(const QString& path);
    // Enables the commands that no job holds off, and shows whether work is under way.
    void UpdateCommands();

    CDatabase* m_db;
    const CTextTable& m_texts;
    int m_nSearchMode = 0;
    bool m_bSelectAll = false;

    ListChoice m_lists;
    QComboBox* m_pChooser = nullptr;

    CWordRowTable m_rows;
    WordListModel* m_pModel = nullptr;
    QTableView* m_pList = nullptr;
    QProgressBar* m_pProgress = nullptr;
    // Last, so that it goes first: its jobs use the rows and are stopped and joined before they go.
    CJobRunner m_jobs { this };
};
