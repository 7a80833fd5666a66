#include "LostChangesNotice.h"

#include "platform/MessageBox.h"
#include "settings/Language.h"

#include <QPointer>

#include <algorithm>
#include <cstdio>

namespace {

// How many changes of one reason the message names; the rest are counted.
constexpr size_t kNamedChanges = 20;

QByteArray EnglishName(const ChangeName& change)
{
    const QByteArray text = change.text.toUtf8();
    switch (change.kind) {
    case ChangeName::Kind::Answer:
        return "the answer to \"" + text + '"';
    case ChangeName::Kind::NewWord:
        return "the new word \"" + text + '"';
    case ChangeName::Kind::WordEdit:
        break;
    case ChangeName::Kind::Deletion:
        return "the deletion of " + text + " words";
    case ChangeName::Kind::ScoreReset:
        return "the score reset of " + text + " words";
    case ChangeName::Kind::ListMade:
        return "the new list \"" + text + '"';
    case ChangeName::Kind::ListRenamed:
        return "the list's new name \"" + text + '"';
    case ChangeName::Kind::ListDeleted:
        return "the deletion of the list \"" + text + '"';
    case ChangeName::Kind::WordsMoved:
        return "the move of " + text + " words to another list";
    }
    return "the change to \"" + text + '"';
}

// The changes of word lists have a group of names of their own.
QString ChangeText(const ChangeName& change, const CTextTable& texts)
{
    const int kind = static_cast<int>(change.kind);
    constexpr int firstListKind = static_cast<int>(ChangeName::Kind::ListMade);
    const QString name = kind < firstListKind ? TextLine(texts, UiText::LostChangeNames, kind)
                                              : TextLine(texts, UiText::ListChangeNames, kind - firstListKind);
    return name.arg(change.text);
}

} // namespace

QString LostChangesText(const std::vector<LostChanges>& lost, const CTextTable& texts)
{
    // Reports of one reason (and, for a refusal, one error) go into one section, in the order they came.
    std::vector<LostChanges> sections;
    for (const LostChanges& report : lost) {
        if (report.why == LostChanges::Why::Ending)
            continue;
        auto section = std::find_if(sections.begin(), sections.end(),
            [&report](const LostChanges& s) { return s.why == report.why && s.error == report.error; });
        if (section == sections.end())
            section = sections.insert(sections.end(), LostChanges { report.why, report.error, {} });
        for (const ChangeName& change : report.changes) {
            // An answer is one change however many of its parts were refused.
            if (std::find(section->changes.begin(), section->changes.end(), change) == section->changes.end())
                section->changes.push_back(change);
        }
    }
    QStringList parts;
    for (const LostChanges& section : sections) {
        QStringList names;
        for (size_t i = 0; i < section.changes.size() && i < kNamedChanges; ++i)
            names << ChangeText(section.changes[i], texts);
        if (section.changes.size() > kNamedChanges)
            names << texts[UiText::MoreWords].arg(section.changes.size() - kNamedChanges);
        const QString named = names.join(u'\n');
        parts << (section.why == LostChanges::Why::Busy ? texts[UiText::ChangesLostBusy].arg(named)
                                                        : texts[UiText::ChangesLostRefused].arg(named, section.error));
    }
    return parts.join(QStringLiteral("\n\n"));
}

QByteArray LostChangesLine(const LostChanges& lost)
{
    QByteArray line = "lexibell: not kept in the word file (";
    switch (lost.why) {
    case LostChanges::Why::Busy:
        line += "another program kept it busy too long";
        break;
    case LostChanges::Why::Refused:
        line += "it refused the change: " + lost.error.toUtf8();
        break;
    case LostChanges::Why::Ending:
        line += "the program ended before it was free";
        break;
    }
    line += "):";
    for (size_t i = 0; i < lost.changes.size(); ++i)
        line += QByteArray(i == 0 ? " " : ", ") + EnglishName(lost.changes[i]);
    return line + '\n';
}

LostChangesNotice::LostChangesNotice(const CTextTable& texts, QObject* parent)
    : QObject(parent)
    , m_texts(texts)
{
}

std::function<void(const LostChanges&)> LostChangesNotice::Handler()
{
    return [notice = QPointer<LostChangesNotice>(this)](const LostChanges& lost) {
        // Also what is lost at the end, when no message can show any more: the run does not end as
        // though everything had been kept.
        std::fputs(LostChangesLine(lost).constData(), stderr);
        std::fflush(stderr);
        if (lost.why == LostChanges::Why::Ending || !notice)
            return;
        QMetaObject::invokeMethod(
            notice,
            [notice, lost] {
                if (notice)
                    notice->Add(lost);
            },
            Qt::QueuedConnection);
    };
}

void LostChangesNotice::Add(const LostChanges& lost)
{
    m_waiting.push_back(lost);
    if (!m_bShowing)
        ShowNext();
}

void LostChangesNotice::ShowNext()
{
    const QString text = LostChangesText(m_waiting, m_texts);
    m_waiting.clear();
    if (text.isEmpty())
        return;
    m_bShowing = true;
    // The plain box: above the windows of the program, which stay on top, and modal to all of them.
    QPointer<LostChangesNotice> self(this);
    platform::MessageBoxOk(nullptr, text, [self] {
        if (!self)
            return;
        self->m_bShowing = false;
        if (!self->m_waiting.empty())
            self->ShowNext();
    });
}
