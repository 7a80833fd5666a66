#include "WordSearch.h"

#include "EditorText.h"

namespace {

constexpr char kByWord[] = "SELECT Word,Meaning,CountRight,id FROM table_words WHERE Word LIKE ?";
constexpr char kByMeaning[] = "SELECT Word,Meaning,CountRight,id FROM table_words WHERE Meaning LIKE ?";

} // namespace

QString SearchPattern(const QString& searchText)
{
    const QString text = CutText(searchText, kMaxSearchText);
    if (text.isEmpty())
        return QStringLiteral("%");
    return u'%' + text + u'%';
}

QString SearchStatement(int mode)
{
    return QString::fromLatin1(mode == kSearchByMeaning ? kByMeaning : kByWord);
}

ResultTable SearchWords(CDatabase* db, int mode, const QString& searchText)
{
    ResultTable table;
    QuerySql(db, SearchStatement(mode), 4, table, { SearchPattern(searchText) });
    return table;
}

void SearchWordRows(CDatabase* db, int mode, const QString& searchText, const std::function<bool(ResultRowView)>& onRow)
{
    QueryRows(db, SearchStatement(mode), 4, onRow, { SearchPattern(searchText) });
}
