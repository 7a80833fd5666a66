#pragma once

#include "store/WordTable.h"

#include <optional>

inline constexpr int kSearchByWord = 0;
inline constexpr int kSearchByMeaning = 1;
inline constexpr qsizetype kMaxSearchText = 511;

// The LIKE pattern of a search text: "%" for an empty text, else the text (its first 511
// characters) between two "%". Percent signs and underscores in the text keep their meaning.
QString SearchPattern(const QString& searchText);
// Runs the search on the connection: the rows found, each with word, meaning, score and id (NULL
// columns left out); none when nothing matches or the query fails.
ResultTable SearchWords(CDatabase* db, int mode, const QString& searchText);
// The same, handing each row to onRow as it comes (for results of any size).
void SearchWordRows(
    CDatabase* db, int mode, const QString& searchText, const std::function<bool(ResultRowView)>& onRow);
// The same within one list (none: every list).
void SearchWordRows(CDatabase* db, int mode, const QString& searchText, std::optional<qint64> listId,
    const std::function<bool(ResultRowView)>& onRow);
