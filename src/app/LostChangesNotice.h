#pragma once

#include "store/ChangeQueue.h"

#include <QObject>

#include <functional>
#include <vector>

class CTextTable;

// The message that names changes the word file did not keep: one section per reason, the changes
// one a line, the first 20 of each named and the rest counted. Empty for changes lost at the end,
// which nobody is there to read.
QString LostChangesText(const std::vector<LostChanges>& lost, const CTextTable& texts);

// The same in plain English for the program's standard error, for every reason, the end included.
QByteArray LostChangesLine(const LostChanges& lost);

// Tells the user, in one message at a time, which changes the word file did not keep. Reports may
// come from any thread (Handler); while a message is open, the next ones wait and come together in
// the message after it. The reminder window owns one for its connection.
class LostChangesNotice : public QObject {
public:
    LostChangesNotice(const CTextTable& texts, QObject* parent);

    // For SetLostChangeHandler: writes each report to standard error at once and hands it to the
    // notice on its own thread. The notice must outlive the connection it is set on.
    std::function<void(const LostChanges&)> Handler();

private:
    void Add(const LostChanges& lost);
    void ShowNext();

    const CTextTable& m_texts;
    std::vector<LostChanges> m_waiting;
    bool m_bShowing = false;
};
