#pragma once

#include "EditorText.h"

#include <QAbstractTableModel>
#include <QStringList>

#include <functional>
#include <span>
#include <vector>

class CWordRowTable;

// The word list's view of the row table: serves each cell's text when the view asks for it
// (the first 127 characters), and the check box of column 0, which is the row's tick state
// however it is changed. It shows the rows the table held at the last Reload; rows a loader
// adds in the meantime stay out of sight until then. While editing is allowed, the word and the
// meaning of a row can be edited in place: the store is asked first, and only a text it took is
// shown.
class WordListModel : public QAbstractTableModel {
public:
    static constexpr int kColumns = 5;
    static constexpr qsizetype kMaxCellText = 127;
    static constexpr qsizetype kMaxEditText = kMaxWordText;
    // Stores the new text of a row's word (column 1) or meaning (column 2); false when it was not stored.
    using StoreEdit = std::function<bool(int row, int column, const QString& text)>;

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
    // Whether the word and meaning cells can be edited now, and what stores an edit.
    void SetEditable(bool editable) { m_bEditable = editable; }
    bool IsEditable() const { return m_bEditable; }
    void SetStoreEdit(StoreEdit store) { m_storeEdit = std::move(store); }
    // Shows "0" as the score of the rows named.
    void ResetScores(std::span<const int> rows);
    // Takes the ticked rows out of the table and the list; returns their ids in order.
    std::vector<qint64> RemoveTicked();
    // Takes the rows named (in ascending order) out of the table and the list.
    void RemoveRows(std::span<const int> rows);

private:
    CWordRowTable& m_table;
    QStringList m_headings;
    int m_nRows = 0;
    bool m_bEditable = false;
    StoreEdit m_storeEdit;
};
