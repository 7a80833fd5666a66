#pragma once

#include <QString>

// The first n UTF-16 units of a text typed or read by the user, without splitting a surrogate pair.
inline QString CutText(const QString& text, qsizetype n)
{
    if (text.size() <= n)
        return text;
    if (n > 0 && text.at(n - 1).isHighSurrogate())
        --n;
    return text.left(n);
}
