#pragma once

class CDatabase;
class CTextTable;
class QWidget;
class SettingsGroupBox;

// The further settings' group of the word lists the reminders ask from: each list of the word file
// with a tick, written to the file (table_lists.Asked) when changed, not to properties.ini, since
// the lists live in the word file. The last ticked list cannot be unticked; a file whose lists are
// all unticked (by another program, or the ticked ones deleted) shows them all ticked, as the
// reminders then ask from every list. No group without a word file that has lists.
SettingsGroupBox* MakeRemindedListsGroup(const CTextTable& texts, CDatabase* db, QWidget* parent);
