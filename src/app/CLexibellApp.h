#pragma once

#include "settings/Language.h"

#include <QApplication>
#include <QString>

#include <optional>

// The application object: owns the UI text table and runs the reminder window for the life
// of the process.
class CLexibellApp : public QApplication {
public:
    CLexibellApp(int& argc, char** argv);

    // Runs the reminder window for the life of the process; returns false when that run ends. A
    // start beside a program running for the same data folder hands its request over and ends.
    bool InitInstance();
    // The status the process ends with: 0, or 2 for a command line that was refused.
    int ExitStatus() const { return m_nExitStatus; }

    // --help and --version need no display: their text, where the command line asks for one.
    static std::optional<QString> PrintedWithoutDisplay(int argc, char** argv);

    CTextTable m_strTexts;

protected:
    bool event(QEvent* event) override;

private:
    int m_nExitStatus = 0;
};
