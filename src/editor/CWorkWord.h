#pragma once

#include "WordRowTable.h"
#include "WorkerThread.h"
#include "platform/Dialog.h"

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class CTextTable;
class QMenu;
class QProgressBar;
class QTableView;
class WordListModel;
class CDatabase;
struct WordFileImport;

// The word editor: adds words, searches them by word or by meaning, deletes the ticked ones and
// imports word lists (CSV, KVTML, the text export of flashcard programs); in its list, a word or meaning is edited in
// place, and a context menu resets the ticked words' scores and exports the ticked or all listed words. It borrows the
// connection and never closes it. Searches, deletes, resets, imports and exports run on threads of
// their own and report back through queued calls, so the window stays usable; while one runs, the
// commands that would touch the same rows or import are disabled.
// Closing hides the window; work under way runs to its end, and the destructor waits for it.
class CWorkWord : public platform::CDialog {
public:
    CWorkWord(QWidget* owner, CDatabase* db, const CTextTable& texts);
    ~CWorkWord() override;

    // The next import's file dialog answers path at once, without being shown; an empty path
    // answers as a cancelled dialog. For tests.
    static void SetNextOpenFileName(const QString& path);
    // The same for the next export's save dialog.
    static void SetNextSaveFileName(const QString& path);

    // For the end of the program: a running search adds no more rows and a running import ends
    // between two lines, so that the destructor's wait is short. Every line imported so far stays.
    void StopWork();

    // Is a search, delete or import under way?
    bool IsBusy() const { return m_nBusy > 0; }
    WordListModel* Model() const { return m_pModel; }
    // The list's context menu for the row at row (-1: none), made for that moment; the caller
    // shows it. It is deleted when it closes.
    QMenu* MakeListMenu(int row);

protected:
    bool OnInitDialog() override;
    void OnCommand(int id) override;
    void OnOK() override;

private:
    void OnAddWord();
    void OnSearch();
    void OnSearchDone();
    void OnSelectAll();
    void OnDelete();
    void OnDeleteDone();
    void OnImport();
    void StartImport(const QString& path, const QString& separator);
    void OnImportDone(const WordFileImport& import);
    void OnEditCell(int row, int column);
    bool StoreEdit(int row, int column, const QString& text);
    void OnResetScores();
    void OnResetDone(const std::vector<int>& rows, bool committed);
    void OnExport(bool tickedOnly);
    void AskExportFile(std::shared_ptr<const std::vector<int>> rows, const QString& separator);
    void StartExport(const QString& path, std::shared_ptr<const std::vector<int>> rows, const QString& separator);
    void OnExportDone(const QString& path, bool ok, qint64 words, const QString& error);
    // May the rows' texts and scores be changed or written out now?
    bool RowsAreIdle() const { return !m_bLoading && !m_bDeleting && !m_bResetting && !m_bExporting; }

    // Whether path is the word file or a file beside it; if so, says so in a notice.
    bool RefuseWordFile(const QString& path);
    void BeginBusy();
    void EndBusy();
    void UpdateCommands();
    // Runs call on the user-interface thread later; safe from any thread while the editor lives.
    void PostToWindow(std::function<void()> call);

    CDatabase* m_db;
    const CTextTable& m_texts;
    int m_nSearchMode = 0;
    bool m_bSelectAll = false;

    CWordRowTable m_rows;
    WordListModel* m_pModel = nullptr;
    QTableView* m_pList = nullptr;
    QProgressBar* m_pProgress = nullptr;
    int m_nBusy = 0;

    bool m_bLoading = false;
    bool m_bDeleting = false;
    bool m_bImporting = false; // from the file dialog to the end of the worker
    // Raised by StopWork: a running import ends between two lines.
    std::atomic<bool> m_bStopImport = false;
    bool m_bResetting = false;
    bool m_bExporting = false; // from the first question to the end of the worker
    CWorkerThread m_deleteWorker;
    CWorkerThread m_importWorker;
    CWorkerThread m_resetWorker;
    CWorkerThread m_exportWorker;
};
