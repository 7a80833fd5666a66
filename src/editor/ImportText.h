#pragma once

#include "EditorText.h"

#include <QByteArrayView>
#include <QString>

// A word or meaning of an imported word file as it is stored: one line, without blanks at either
// end, at most kMaxWordText UTF-16 units. Line breaks (CR LF counts as one) become spaces; with
// Blanks::Collapse every run of blanks and line breaks becomes one space, as a browser shows it.
// A reader hands it the text piece by piece as it reads the file, and nothing beyond the limit is
// kept, so a field of any length takes no more memory than that. A cut never leaves half of a
// surrogate pair. The same text as cutting the whole text, trimmed, to the limit (CutText) and
// dropping the blanks the cut leaves at its end.
class CImportText {
public:
    enum class Blanks { Keep, Collapse };
    explicit CImportText(Blanks blanks = Blanks::Keep, qsizetype limit = kMaxWordText);

    void Append(QStringView piece);
    void Append(QChar c);
    // UTF-8 text, decoded a little at a time; a piece ends between two characters. Bytes that are
    // not UTF-8 become U+FFFD.
    void AppendUtf8(QByteArrayView piece);

    // Was the text cut: is the limit reached and has more than blanks come after it? Nothing that
    // comes after that changes the text, so a reader may stop handing it pieces.
    bool IsCut() const { return m_bCut; }
    QString Text() const;

private:
    void Put(QChar c);

    QString m_text;
    qsizetype m_limit;
    bool m_bCollapse;
    bool m_bCut = false;
    bool m_bAfterCr = false;
    bool m_bBlankPending = false;
};

// The length of the longest beginning of bytes that is whole, well-formed UTF-8 sequences (no
// overlong forms, no surrogates, nothing beyond U+10FFFF, as Qt decodes it). When it is shorter
// than bytes, incomplete tells whether what follows is only the beginning of a sequence that the
// end of bytes cut off (more bytes may complete it), rather than a byte that is not UTF-8.
qsizetype Utf8WholeLength(QByteArrayView bytes, bool* incomplete = nullptr);
