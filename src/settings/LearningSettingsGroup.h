#pragma once

class CTextTable;
class QWidget;
class SettingsGroupBox;

// The further settings' group "Learning": how the reminder chooses its words (LearningMode), with
// the new words a day and the target of recall of the mode by the model of memory, and which way
// the reminder and the trainer ask (Direction); each list's item number is the value stored.
SettingsGroupBox* MakeLearningGroup(const CTextTable& texts, QWidget* parent);
