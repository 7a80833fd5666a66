#pragma once

#include <QFile>
#include <QString>
#include <QStringList>

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

// Watches a folder with inotify for the events of mask (IN_OPEN, IN_DELETE, ...), which it reports
// for every process, this one included.
class FolderWatch {
public:
    FolderWatch(const QString& folder, uint32_t mask)
        : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        if (m_fd >= 0)
            inotify_add_watch(m_fd, QFile::encodeName(folder).constData(), mask);
    }
    ~FolderWatch()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;

    bool Ok() const { return m_fd >= 0; }

    // Waits up to ms for an event that Names has not returned yet; false when none came.
    bool Wait(int ms) const
    {
        pollfd ready { m_fd, POLLIN, 0 };
        return ::poll(&ready, 1, ms) > 0;
    }

    // The names of the files the events since the last call were about, in their order.
    QStringList Names()
    {
        QStringList names;
        alignas(inotify_event) char buffer[4096];
        ssize_t n = 0;
        while ((n = ::read(m_fd, buffer, sizeof buffer)) > 0) {
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if (event->len > 0)
                    names << QString::fromUtf8(event->name);
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        return names;
    }

private:
    int m_fd;
};
