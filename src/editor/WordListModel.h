#pragma once

#include <QAbstractTableModel>
#include <QStringList>

class CWordRowTable;

// The word list's view of the row table: serves each cell's text when the view asks for it
// (the first 127 characters), and the check box of column 0, which is the row's tick state
// however it is changed. It shows the rows the table held at the last Reload; rows a loader
// adds in the meantime stay out of sight until then.
class WordListModel : public QAbstractTableModel {
public:
    static constexpr int kColumns = 5;
    static constexpr qsizetype kMaxCellText = 127;

    explicit WordListModel(CWordRowTable& table, QObject* parent = nullptr);

    // Headings of columns 0 to 4.
    void SetHeadings(const QStringList& headings);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    // Shows every row the table holds now.
    void Reload();
    // Shows no rows until the next Reload; the table keeps them (a load takes them away).
    void ShowNone();
    // 2 ticks every row, 1 unticks every row.
    void SetAllTicks(int state);
    // Takes the ticked rows out of the table and the list; returns their ids joined by ",".
    QString RemoveTicked();

private:
    CWordRowTable& m_table;
    QStringList m_headings;
    int m_nRows = 0;
};
