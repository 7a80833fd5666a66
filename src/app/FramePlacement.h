#pragma once

#include <QRect>

class QWidget;

// Puts a window's frame, title bar and borders included, at a place of the screen's work area
// (the screen less the panels), its size kept. The place is decided once. X11 window managers
// add the frame only after a window has shown, so where the frame is not known yet the window
// is placed once more the first time it is; after that it stays where it is, also where the
// user has moved it.
class FramePlacement {
public:
    enum class Where { BottomRight, Centre };

    FramePlacement(QWidget& window, Where where);

    // Decides the place and moves the frame there; creates the native window to learn its frame.
    void Place();
    // From the window's showEvent.
    void Shown();

private:
    void MoveFrame();

    QWidget& m_window;
    Where m_where;
    QRect m_area;
    bool m_bPending = false;
};
