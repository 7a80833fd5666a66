#pragma once

#include "Statistics.h"

#include <QDialog>

#include <array>
#include <functional>

class BarChart;
class CTextTable;
class QLabel;
class QPushButton;

// The statistics window: the answers of the last 30 days as a bar chart, the share of right
// answers of this week against the last, the words by box or by score, and in learning mode 2
// what the model of memory expects. It only shows what
// the gather function hands it (stats::GatherStatistics); the texts come from
// stats::StatisticsTexts. Modeless; the reminder window keeps one and shows it again, gathered
// anew, when it is asked for while open. It deletes itself once closed.
class StatisticsDlg : public QDialog {
public:
    StatisticsDlg(const CTextTable& texts, std::function<stats::Snapshot()> gather, QWidget* parent = nullptr);
    ~StatisticsDlg() override;

    // Gathers the figures again and shows them, with the texts the UI text table holds now.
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

    // The colours of right and wrong answers, of words still asked and of learned words.
    static const QColor kRight;
    static const QColor kWrong;
    static const QColor kAsked;
    static const QColor kLearned;

private:
    const CTextTable& m_texts;
    std::function<stats::Snapshot()> m_gather;
    stats::Snapshot m_snapshot;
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
