#pragma once

#include "Statistics.h"
#include "quiz/ListChoice.h"

#include <QDialog>

#include <array>
#include <functional>
#include <optional>

class BarChart;
class CTextTable;
class QComboBox;
class QLabel;
class QPushButton;

// The statistics window: the answers of the last 30 days as a bar chart, the share of right
// answers of this week against the last, the words by box or by score, and in learning mode 2
// what the model of memory expects. It only shows what
// the gather function hands it (stats::GatherStatistics); the texts come from
// stats::StatisticsTexts. Modeless; the reminder window keeps one and shows it again, gathered
// anew, when it is asked for while open. It deletes itself once closed.
// Above the figures a chooser offers all word lists or one of them (the figures of its words).
class StatisticsDlg : public QDialog {
public:
    // The figures of one list (store/ListTable.h), or of all for none.
    using Gather = std::function<stats::Snapshot(std::optional<qint64> list)>;
    // The lists to choose from (ListNames), read each time the figures are.
    using ReadLists = std::function<std::vector<WordList>()>;

    // Without a choice of lists: the figures of all.
    StatisticsDlg(const CTextTable& texts, std::function<stats::Snapshot()> gather, QWidget* parent = nullptr);
    StatisticsDlg(const CTextTable& texts, Gather gather, ReadLists lists, QWidget* parent = nullptr);
    ~StatisticsDlg() override;

    // Gathers the figures again and shows them, with the texts the UI text table holds now; the
    // list chosen stays chosen while the file has it.
    void Refresh();

    const stats::Snapshot& Shown() const { return m_snapshot; }
    BarChart* DaysChart() const { return m_pDays; }
    BarChart* WordsChart() const { return m_pWords; }
    QLabel* WeeksLabel() const { return m_pWeeks; }
    QLabel* PracticeLabel() const { return m_pPractice; }
    QLabel* WordsTitle() const { return m_pWordsTitle; }
    QLabel* LearnedLabel() const { return m_pLearned; }
    // In learning mode 2: the title of what the model of memory expects, and its three lines.
    QLabel* MemoryTitle() const { return m_pMemoryTitle; }
    const std::array<QLabel*, 3>& MemoryLines() const { return m_memoryLines; }
    QPushButton* CloseButton() const { return m_pClose; }
    // All lists first, then each list; hidden without a choice of lists.
    QComboBox* ListChooser() const { return m_pListChooser; }
    const ListChoice& Lists() const { return m_lists; }

    // The colours of right and wrong answers, of words still asked and of learned words.
    static const QColor kRight;
    static const QColor kWrong;
    static const QColor kAsked;
    static const QColor kLearned;

private:
    void ShowLists();

    const CTextTable& m_texts;
    Gather m_gather;
    ReadLists m_readLists;
    ListChoice m_lists;
    stats::Snapshot m_snapshot;
    QLabel* m_pListLabel = nullptr;
    QComboBox* m_pListChooser = nullptr;
    QLabel* m_pDaysTitle = nullptr;
    BarChart* m_pDays = nullptr;
    QLabel* m_pWeeks = nullptr;
    QLabel* m_pPractice = nullptr;
    QLabel* m_pWordsTitle = nullptr;
    BarChart* m_pWords = nullptr;
    QLabel* m_pLearned = nullptr;
    QLabel* m_pMemoryTitle = nullptr;
    std::array<QLabel*, 3> m_memoryLines {};
    QPushButton* m_pClose = nullptr;
};
