/*
 * Settles which list an import writes to and what a new list is called. Resolve runs inside a
 * change and may create the list there; Committed must follow once that change is stored, and only
 * then is the new id kept for later words.
 */
#include "ImportList.h"

#include "EditorText.h"
#include "ParsedWords.h"

#include <QFileInfo>
#include <QLocale>

#include <algorithm>

namespace {

// A locale's name is a few letters and digits; anything longer names none.
constexpr qsizetype kMaxLocaleText = 32;

} // namespace

ImportTarget ImportTarget::IntoList(qint64 listId, const QString& name)
{
    return ImportTarget { listId, name };
}

ImportTarget ImportTarget::IntoNewList(const QString& filePath)
{
    const QFileInfo file(filePath);
    // "animals.v2.csv" gives "animals.v2"; a name such as ".csv" has an empty base, so the whole
    // file name serves.
    const QString name = file.completeBaseName().isEmpty() ? file.fileName() : file.completeBaseName();
    return ImportTarget { std::nullopt, CutText(name, kMaxWordText) };
}

ImportList::ImportList(ImportTarget target)
    : m_target(std::move(target))
{
}

std::optional<qint64> ImportList::Resolve(CDatabase* store, const WordFileHead& head)
{
    if (m_target.listId)
        return m_target.listId;
    if (m_made)
        return m_made;
    // The id is only provisional: if the change is not committed, m_made stays empty and the next
    // call creates the list afresh, overwriting m_tried.
    m_triedName = NewListName(head.title, m_target.name, ListNames(store));
    m_tried = CreateList(store, m_triedName, ListLocale(head.wordLocale), ListLocale(head.meaningLocale));
    return m_tried;
}

void ImportList::Committed()
{
    // Later commits find m_made set and leave the id and name alone.
    if (m_tried && !m_made) {
        m_made = m_tried;
        m_madeName = m_triedName;
    }
    m_tried.reset();
}

qint64 ImportList::Id() const
{
    // 0 means that no new list has been committed.
    return m_target.listId ? *m_target.listId : m_made.value_or(0);
}

QString ImportList::Name() const
{
    return m_target.listId ? m_target.name : m_madeName;
}

QString NewListName(const QString& title, const QString& fallback, const std::vector<WordList>& lists)
{
    QString name = CutText(title.trimmed(), kMaxWordText);
    if (name.isEmpty())
        name = CutText(fallback.trimmed(), kMaxWordText);
    const auto taken = [&lists](const QString& candidate) {
        return std::any_of(lists.begin(), lists.end(),
            [&candidate](const WordList& list) { return list.name.compare(candidate, Qt::CaseInsensitive) == 0; });
    };
    if (!taken(name))
        return name;
    // Counting starts at 2: with "animals" present, "Animals" becomes "Animals (2)", or "Animals
    // (3)" if that is taken too. The list count is finite, so a free number turns up.
    for (size_t n = 2;; ++n) {
        const QString candidate = name + QStringLiteral(" (%1)").arg(n);
        if (!taken(candidate))
            return candidate;
    }
}

QString ListLocale(const QString& named)
{
    const QString text = named.trimmed();
    if (text.isEmpty() || text.size() > kMaxLocaleText)
        return QString();
    const QLocale locale(text);
    // QLocale falls back to the C locale for names it does not know, so C is treated as no locale.
    // A known name is returned in Qt's form, "de-DE" as "de_DE".
    if (locale.language() == QLocale::C || locale.language() == QLocale::AnyLanguage)
        return QString();
    return locale.name();
}
