#pragma once

class CTextTable;
class QWidget;
class SettingsGroupBox;

// The further settings' group "Learning": how the reminder chooses its words (LearningMode) and
// which way the reminder and the trainer ask (Direction), each a list whose item number is the
// value stored.
SettingsGroupBox* MakeLearningGroup(const CTextTable& texts, QWidget* parent);
