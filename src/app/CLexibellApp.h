#pragma once

#include "settings/Language.h"

#include <QApplication>

// The application object: owns the UI text table and runs the reminder window for the life
// of the process.
class CLexibellApp : public QApplication {
public:
    CLexibellApp(int& argc, char** argv);

    // Runs the reminder window for the life of the process; returns false when that run ends.
    bool InitInstance();

    CTextTable m_strTexts;

protected:
    bool event(QEvent* event) override;
};
