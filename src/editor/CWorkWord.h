#pragma once

#include "WordRowTable.h"
#include "WorkerThread.h"
#include "platform/Dialog.h"

#include <functional>

class CTextTable;
class QProgressBar;
class QTableView;
class WordListModel;
struct WordFileImport;
struct sqlite3;

// The word editor: adds words, searches them by word or by meaning, deletes the ticked ones and
// imports word lists (CSV, KVTML, the text export of flashcard programs). It borrows the connection
// and never closes it. Searches, deletes and imports run on threads of their own and report back
// through queued calls, so the window stays usable; while one runs, the commands that would touch
// the same rows or import are disabled. Closing hides the window; work under way runs to its end,
// and the destructor waits for it.
class CWorkWord : public platform::CDialog {
public:
    CWorkWord(QWidget* owner, sqlite3* db, const CTextTable& texts);
    ~CWorkWord() override;

    // The next import's file dialog answers path at once, without being shown; an empty path
    // answers as a cancelled dialog. For tests.
    static void SetNextOpenFileName(const QString& path);

    // Is a search, delete or import under way?
    bool IsBusy() const { return m_nBusy > 0; }
    WordListModel* Model() const { return m_pModel; }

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

    void BeginBusy();
    void EndBusy();
    void UpdateCommands();
    // Runs call on the user-interface thread later; safe from any thread while the editor lives.
    void PostToWindow(std::function<void()> call);

    sqlite3* m_db;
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
    CWorkerThread m_deleteWorker;
    CWorkerThread m_importWorker;
};
