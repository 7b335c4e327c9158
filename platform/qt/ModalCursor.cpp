/*
 * Watches the whole application for modal windows being shown and hidden, and pushes one arrow
 * onto Qt's override cursor stack for each. The list of windows and the pushed cursors must stay
 * equal in number, so every entry removed is matched by one restore.
 */
#include "platform/qt/ModalCursor.h"

#include <QApplication>
#include <QEvent>

#include <algorithm>

namespace platform {

CModalCursor::CModalCursor(QObject* parent) : QObject(parent)
{
    qApp->installEventFilter(this);
}

CModalCursor::~CModalCursor()
{
    qApp->removeEventFilter(this);
    for (size_t i = 0; i < m_windows.size(); ++i)
        QApplication::restoreOverrideCursor();
}

bool CModalCursor::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Show || event->type() == QEvent::Hide) {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget && widget->isWindow()) {
            const bool held = std::find(m_windows.begin(), m_windows.end(), watched) != m_windows.end();
            // A window already in the list is skipped, or a repeated Show would push a second
            // arrow.
            if (event->type() == QEvent::Show && widget->isModal() && !held) {
                m_windows.push_back(watched);
                // Covers a window deleted without a Hide; Release only uses its address and its
                // connections.
                connect(watched, &QObject::destroyed, this, [this](QObject* gone) { Release(gone); });
                QApplication::setOverrideCursor(Qt::ArrowCursor);
            } else if (event->type() == QEvent::Hide && held) {
                Release(watched);
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

void CModalCursor::Release(QObject* window)
{
    const auto it = std::find(m_windows.begin(), m_windows.end(), window);
    if (it == m_windows.end())
        return;
    m_windows.erase(it);
    // Without this, each new showing of the same window would add another connection.
    disconnect(window, &QObject::destroyed, this, nullptr);
    QApplication::restoreOverrideCursor();
}

} // namespace platform
