#pragma once

#include "editor/ParsedWords.h"

#include <QStringList>

// The pairs as "word|meaning", for readable comparisons.
inline QStringList PairRows(const std::vector<WordPair>& pairs)
{
    QStringList rows;
    for (const WordPair& pair : pairs)
        rows << pair.word + u'|' + pair.meaning;
    return rows;
}

// A readable name for a test case.
inline const char* ProblemName(ImportProblem problem)
{
    switch (problem) {
    case ImportProblem::None:
        return "none";
    case ImportProblem::XmlNotWellFormed:
        return "XML not well-formed";
    case ImportProblem::NotKvtml2:
        return "not KVTML 2";
    case ImportProblem::NotUtf8Text:
        return "not UTF-8 text";
    case ImportProblem::UnknownSeparator:
        return "unknown separator";
    case ImportProblem::UnclosedQuote:
        return "unclosed quote";
    }
    return "?";
}
