#pragma once

#include <QString>

// The longest word or meaning the editor stores, in UTF-16 units: what its add command takes from
// an edit, what an edit in the list keeps and what an import of another kind of file keeps.
inline constexpr qsizetype kMaxWordText = 511;

// The first n UTF-16 units of a text typed or read by the user, without splitting a surrogate pair.
inline QString CutText(const QString& text, qsizetype n)
{
    if (text.size() <= n)
        return text;
    if (n > 0 && text.at(n - 1).isHighSurrogate())
        --n;
    return text.left(n);
}
