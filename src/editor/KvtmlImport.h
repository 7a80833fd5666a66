#pragma once

#include "ParsedWords.h"

#include <QByteArray>

class QIODevice;

// Reads the word pairs of a KVTML 2 file: translation 0 of each entry is the word, translation 1
// the meaning; an entry without translation 1 takes the first comment of translation 0 as its
// meaning, and an entry still lacking a word or a meaning is skipped and counted. Each text is cut
// to the editor's limit as it is read (see CImportText). A learner's grade goes with the pair: the
// first <grade> of translation 1 (from translation 0, or without fromid), else that of
// translation 0 (from 1, or without fromid), with a <currentgrade> of 1 or more and its <date>
// where readable. Streams through the file without building a document tree and loads no DTD or
// external entity. ReadKvtml hands each pair to the sink as it is read; a problem found later
// leaves the pairs handed on so far to the caller to take back. It reads the device as it goes, a
// few kilobytes at a time; a device that fails or ends early gives a malformed file, and a byte that
// is not UTF-8 in a UTF-8 document refuses the file on its line. The head (the first <title> of
// <information>, the first <locale> of the identifiers 0 and 1, as written) goes to head once the
// entries begin, before their first pair; a file without entries gives none.
ReadOutcome ReadKvtml(QIODevice& file, const WordPairSink& sink, const WordFileHeadSink& head = {});
ParsedWords ParseKvtml(const QByteArray& bytes);
