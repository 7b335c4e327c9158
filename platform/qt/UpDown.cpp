/*
 * Steps the number in a line edit with two auto-repeating arrow buttons. The edit's text is the
 * only store of the position: each step reads it, adds one or takes one away, and writes it back
 * within the range.
 */
#include "platform/qt/UpDown.h"

#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace platform {

CUpDown::CUpDown(QLineEdit* buddy, QWidget* parent)
    : QWidget(parent), m_buddy(buddy), m_up(new QToolButton(this)), m_down(new QToolButton(this))
{
    m_up->setArrowType(Qt::UpArrow);
    m_down->setArrowType(Qt::DownArrow);
    for (QToolButton* button : {m_up, m_down}) {
        button->setAutoRepeat(true);
        button->setFixedSize(16, 11);
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_up);
    layout->addWidget(m_down);
    connect(m_up, &QToolButton::clicked, this, [this] { Step(1); });
    connect(m_down, &QToolButton::clicked, this, [this] { Step(-1); });
}

void CUpDown::SetRange(int minimum, int maximum)
{
    // Bounds may come in either order; std::clamp needs the lower one first.
    m_minimum = std::min(minimum, maximum);
    m_maximum = std::max(minimum, maximum);
}

void CUpDown::SetPos(int position)
{
    m_buddy->setText(QString::number(std::clamp(position, m_minimum, m_maximum)));
}

int CUpDown::Pos() const
{
    bool ok = false;
    const int shown = m_buddy->text().trimmed().toInt(&ok);
    // With the range 0 to 100, "250" counts as 100, so a step down shows 99; text that is no
    // integer counts as 0.
    return ok ? std::clamp(shown, m_minimum, m_maximum) : m_minimum;
}

void CUpDown::Step(int steps)
{
    SetPos(Pos() + steps);
}

} // namespace platform
