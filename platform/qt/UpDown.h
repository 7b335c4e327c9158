#pragma once

#include <QWidget>

class QLineEdit;
class QToolButton;

namespace platform {

// A pair of arrow buttons that steps the number in its buddy edit within
// its own range. The edit itself takes any text; the dialog checks it on OK,
// so the edit can hold more than the arrows reach.
class CUpDown final : public QWidget {
    Q_OBJECT
public:
    CUpDown(QLineEdit* buddy, QWidget* parent = nullptr);

    void SetRange(int minimum, int maximum);
    int Minimum() const { return m_minimum; }
    int Maximum() const { return m_maximum; }
    // The position is what the buddy shows, kept within the range.
    void SetPos(int position);
    int Pos() const;
    // One step up (+1) or down (-1) from the buddy's number.
    void Step(int steps);

private:
    QLineEdit* m_buddy;
    QToolButton* m_up;
    QToolButton* m_down;
    int m_minimum = 0;
    int m_maximum = 100;
};

} // namespace platform
