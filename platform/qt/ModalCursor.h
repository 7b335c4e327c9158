#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <vector>

namespace platform {

// The user's turn: while a modal window (a message box, a dialog run with
// exec) waits for the user, the arrow stands over any wait cursor of the
// work around it, which comes back when the window goes.
class CModalCursor final : public QObject {
    Q_OBJECT
public:
    explicit CModalCursor(QObject* parent = nullptr);
    ~CModalCursor() override;

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Release(QObject* window);

    std::vector<QObject*> m_windows; // modal windows that hold an arrow
};

} // namespace platform
