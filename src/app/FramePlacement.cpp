#include "FramePlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

FramePlacement::FramePlacement(QWidget& window, Where where)
    : m_window(window)
    , m_where(where)
{
}

void FramePlacement::Place()
{
    const QScreen* screen
        = m_where == Where::Centre && m_window.screen() ? m_window.screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    m_area = screen->availableGeometry();
    // The frame, where the platform knows it before the window shows.
    m_window.winId();
    MoveFrame();
    m_bPending = m_window.frameGeometry() == m_window.geometry();
}

void FramePlacement::Shown()
{
    if (m_bPending && m_window.frameGeometry() != m_window.geometry()) {
        m_bPending = false;
        MoveFrame();
    }
}

void FramePlacement::MoveFrame()
{
    const QRect frame = m_window.frameGeometry();
    const QPoint topLeft = m_where == Where::BottomRight
        ? m_area.bottomRight() - QPoint(frame.width() - 1, frame.height() - 1)
        : m_area.topLeft() + QPoint((m_area.width() - frame.width()) / 2, (m_area.height() - frame.height()) / 2);
    // The frame's place set through the inner geometry: a move() of a window that was moved
    // before it had a frame can still be taken for the inner area's place.
    const QPoint inset = m_window.geometry().topLeft() - frame.topLeft();
    m_window.setGeometry(QRect(topLeft + inset, m_window.size()));
}
