/*
 * Builds a stored text from pieces of any size, and measures how much of a byte buffer is whole
 * UTF-8. Bytes are decoded in chunks and passed on as UTF-16; a character then either joins a run
 * copied at once or goes singly through the blank and line-break rules to Put. The flags for a CR
 * or a blank just seen outlive a call, so the result does not depend on where the input is
 * divided. Text() trims the end and leaves the object unchanged.
 */
#include "ImportText.h"

#include <algorithm>

CImportText::CImportText(Blanks blanks, qsizetype limit)
    : m_limit(limit)
    , m_bCollapse(blanks == Blanks::Collapse)
{
}

void CImportText::Put(QChar c)
{
    // A blank past the limit is dropped without marking a cut, as it would be trimmed anyway: with
    // a limit of 3, "abc " is whole but "abc d" is cut.
    if (m_text.size() < m_limit)
        m_text += c;
    else if (!c.isSpace())
        m_bCut = true;
}

void CImportText::Append(QChar c)
{
    if (m_bCut)
        return;
    if (m_bCollapse) {
        if (c.isSpace()) {
            // The space is only owed until another character follows, so blanks at either end
            // never reach the text.
            m_bBlankPending = !m_text.isEmpty();
            return;
        }
        if (m_bBlankPending) {
            m_bBlankPending = false;
            Put(QChar(u' '));
        }
        Put(c);
        return;
    }
    const bool lf = c == u'\n';
    if (lf && m_bAfterCr) {
        // Cleared so that only one LF is swallowed: CR LF LF gives two spaces.
        m_bAfterCr = false;
        return; // the CR before it gave the space
    }
    m_bAfterCr = c == u'\r';
    if (m_bAfterCr || lf)
        c = QChar(u' ');
    if (m_text.isEmpty() && c.isSpace())
        return;
    Put(c);
}

void CImportText::Append(QStringView piece)
{
    qsizetype i = 0;
    while (i < piece.size() && !m_bCut) {
        // Where a character goes in as it is, a run of them goes in at once.
        qsizetype end = i;
        if (!m_bCollapse && !m_text.isEmpty() && !m_bAfterCr) {
            // With a limit of 5 and "abc" stored, "defg" adds "de" as a run; then room is 0, and
            // 'f' goes singly and marks the cut.
            const qsizetype room = m_limit - m_text.size();
            const qsizetype last = room < piece.size() - i ? i + room : piece.size();
            while (end < last && piece[end] != u'\r' && piece[end] != u'\n')
                ++end;
        }
        if (end > i) {
            m_text.append(piece.sliced(i, end - i));
            i = end;
        } else {
            Append(piece[i++]);
        }
    }
}

void CImportText::AppendUtf8(QByteArrayView piece)
{
    // A few kilobytes at a time, so a long field never becomes one long string.
    constexpr qsizetype kChunk = 4096;
    while (!piece.isEmpty() && !m_bCut) {
        // A three-byte character starting at byte 4095 makes this chunk 4095 bytes long. The step
        // back ends at 4092 at the latest, so malformed bytes cannot stall the loop.
        qsizetype n = std::min(piece.size(), kChunk);
        // End the chunk before a character, not inside one.
        while (n < piece.size() && n > kChunk - 4 && (static_cast<unsigned char>(piece[n]) & 0xC0) == 0x80)
            --n;
        Append(QString::fromUtf8(piece.first(n)));
        piece = piece.sliced(n);
    }
}

QString CImportText::Text() const
{
    qsizetype end = m_text.size();
    // Dropped before the trimming, because a blank may stand in front of the half pair.
    if (m_bCut && end > 0 && m_text.at(end - 1).isHighSurrogate())
        --end;
    while (end > 0 && m_text.at(end - 1).isSpace())
        --end;
    return end == m_text.size() ? m_text : m_text.left(end);
}

qsizetype Utf8WholeLength(QByteArrayView bytes, bool* incomplete)
{
    const auto at = [&bytes](qsizetype i) { return static_cast<unsigned char>(bytes[i]); };
    const qsizetype size = bytes.size();
    qsizetype i = 0;
    while (i < size) {
        const unsigned char lead = at(i);
        if (lead < 0x80) {
            ++i;
            continue;
        }
        // The length of the sequence and the range its second byte must lie in.
        qsizetype length = 0;
        unsigned char low = 0x80, high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            if (lead == 0xE0)
                low = 0xA0; // overlong below
            else if (lead == 0xED)
                high = 0x9F; // surrogates above
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0)
                low = 0x90;
            else if (lead == 0xF4)
                high = 0x8F; // beyond U+10FFFF above
        }
        // A byte that cannot begin a sequence, such as 0x80, 0xC1 or 0xF5, still has length 0
        // here.
        bool whole = length > 0;
        qsizetype k = 1;
        for (; whole && k < length && i + k < size; ++k) {
            const unsigned char next = at(i + k);
            whole = k == 1 ? (next >= low && next <= high) : (next >= 0x80 && next <= 0xBF);
        }
        if (whole && k == length) {
            i += length;
            continue;
        }
        // E2 82 at the very end is incomplete; E2 41 is not, as 41 cannot continue the sequence.
        if (incomplete)
            *incomplete = whole && i + k == size;
        return i;
    }
    if (incomplete)
        *incomplete = false;
    return size;
}
