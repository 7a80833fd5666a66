#pragma once

#include "ParsedWords.h"

#include <QByteArray>

class CImportText;

// Reads the word pairs of the plain-text export of flashcard programs: UTF-8 text whose first lines
// are headers such as "#separator:tab", "#html:true" or "#guid column:1", then one card a line.
// Fields may be quoted with '"' and then hold separators, doubled quotes and line breaks. The guid,
// note type, deck and tags columns are left out; the first two other fields are the word and the
// meaning, each cut to the editor's limit as it is read. A card without both is skipped and counted;
// an empty line is passed over. ReadTextExport hands each pair to the sink as it is read; a problem
// found later leaves the pairs handed on so far to the caller to take back.
ReadOutcome ReadTextExport(const QByteArray& bytes, const WordPairSink& sink);
ParsedWords ParseTextExport(const QByteArray& bytes);

// A field of a file with "#html:true" as plain text: tags removed (<br> and <div> become spaces),
// entities decoded, runs of blanks and line breaks made one space, blanks at both ends dropped.
// AppendHtmlText hands the text of UTF-8 HTML to out (made with CImportText::Blanks::Collapse) as
// it goes, and stops once out is cut; HtmlToText gives all of it.
void AppendHtmlText(QByteArrayView html, CImportText& out);
QString HtmlToText(QStringView html);
