/*
 * Turns a search mode and a typed text into a field and a LIKE pattern, then runs the word query
 * with them, either collecting the rows in a table or streaming them to a callback.
 */
#include "WordSearch.h"

#include "EditorText.h"
#include "store/ListTable.h"

namespace {

WordField FieldOf(int mode)
{
    // Any mode other than kSearchByMeaning searches the words.
    return mode == kSearchByMeaning ? WordField::Meaning : WordField::Word;
}

} // namespace

QString SearchPattern(const QString& searchText)
{
    // Cut before the percent signs are added, so the closing one is never lost.
    const QString text = CutText(searchText, kMaxSearchText);
    if (text.isEmpty())
        return QStringLiteral("%");
    return u'%' + text + u'%';
}

ResultTable SearchWords(CDatabase* db, int mode, const QString& searchText)
{
    ResultTable table;
    SearchWords(db, FieldOf(mode), SearchPattern(searchText), table);
    return table;
}

void SearchWordRows(CDatabase* db, int mode, const QString& searchText, const std::function<bool(ResultRowView)>& onRow)
{
    SearchWords(db, FieldOf(mode), SearchPattern(searchText), onRow);
}

void SearchWordRows(CDatabase* db, int mode, const QString& searchText, std::optional<qint64> listId,
    const std::function<bool(ResultRowView)>& onRow)
{
    if (!listId)
        SearchWordRows(db, mode, searchText, onRow);
    else
        SearchWords(db, FieldOf(mode), SearchPattern(searchText), *listId, onRow);
}
