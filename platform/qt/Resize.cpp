/*
 * Moves a dialog's controls when its size changes. AddControl stores a control's edges in the
 * dialog's coordinates, Init records the size those edges belong to and sets the size limits and
 * the grip, and OnSize shifts the edges by the change since the last size, scaled by their
 * anchors. CResizeDialog drives this: its first show event leads to Init, and its resize events
 * lead to OnSize.
 */
#include "platform/qt/Resize.h"

#include "resources/DialogIds.h"

#include <QResizeEvent>
#include <QSizeGrip>

namespace platform {

namespace {
constexpr int kGripSize = 16;
}

CResize::CResize(QWidget* parent, int flags) : m_parent(parent), m_flags(flags)
{
}

CResize::~CResize() = default;

void CResize::AddControl(int id, Anchors anchors)
{
    // Controls are found by object name, which is the decimal id; an id without a widget is
    // ignored.
    const QString name = QString::number(id);
    for (auto& item : m_items) {
        if (item->control && item->control->objectName() == name) {
            item->anchors.left += anchors.left;
            item->anchors.top += anchors.top;
            item->anchors.right += anchors.right;
            item->anchors.bottom += anchors.bottom;
            return;
        }
    }
    QWidget* control = m_parent->findChild<QWidget*>(name);
    if (!control)
        return;
    // pos() counts from the direct parent. A control at (5, 8) in a group box at (20, 30) is
    // stored as (25, 38).
    const QPoint origin =
        control->parentWidget() == m_parent ? control->pos() : control->parentWidget()->mapTo(m_parent, control->pos());
    const QRect rect(origin, control->size());
    // QRect::right() is one less than left plus width, so the edges are summed here: left 10 and
    // width 80 give 90, and OnSize gets the width 80 back.
    m_items.push_back(
        std::make_unique<CItem>(CItem{control, anchors, float(rect.left()), float(rect.top()),
                                      float(rect.left() + rect.width()), float(rect.top() + rect.height())}));
}

void CResize::Init()
{
    m_lastSize = m_parent->size();
    if (!(m_flags & kNoMinimumSize))
        m_minTrack = m_lastSize;
    if (m_flags & kMaxWidthIsInitial)
        m_maxTrack.setWidth(m_lastSize.width());
    if (m_flags & kMaxHeightIsInitial)
        m_maxTrack.setHeight(m_lastSize.height());
    ApplyTrackSizes();
    if (!(m_flags & kNoGrip)) {
        m_grip = new QSizeGrip(m_parent);
        m_grip->setObjectName(QString::number(resources::IDC_SIZE_GRIP));
        m_grip->setGeometry(m_lastSize.width() - kGripSize, m_lastSize.height() - kGripSize, kGripSize, kGripSize);
        m_grip->raise();
        m_grip->show();
        AddControl(resources::IDC_SIZE_GRIP, 1, 1, 1, 1);
    }
}

// Runs from Init alone, so track sizes must be set before it. An unset dimension is -1 and leaves
// Qt's own limit alone.
void CResize::ApplyTrackSizes()
{
    if (m_minTrack.width() > 0)
        m_parent->setMinimumWidth(m_minTrack.width());
    if (m_minTrack.height() > 0)
        m_parent->setMinimumHeight(m_minTrack.height());
    if (m_maxTrack.width() > 0)
        m_parent->setMaximumWidth(m_maxTrack.width());
    if (m_maxTrack.height() > 0)
        m_parent->setMaximumHeight(m_maxTrack.height());
}

void CResize::OnSize()
{
    // m_lastSize is invalid until Init, so resize events that come earlier move nothing.
    if (m_items.empty() || !m_lastSize.isValid())
        return;
    const QSize size = m_parent->size();
    const float dx = float(size.width() - m_lastSize.width());
    const float dy = float(size.height() - m_lastSize.height());
    for (auto& item : m_items) {
        // With an anchor of 0.5, three steps of one pixel take an edge from 10 to 10.5, 11 and
        // 11.5. Only the geometry set below is cut to whole pixels, so no fraction is lost.
        const float left = item->left + dx * item->anchors.left;
        const float top = item->top + dy * item->anchors.top;
        const float right = item->right + dx * item->anchors.right;
        const float bottom = item->bottom + dy * item->anchors.bottom;
        if (left == item->left && top == item->top && right == item->right && bottom == item->bottom)
            continue;
        item->left = left;
        item->top = top;
        item->right = right;
        item->bottom = bottom;
        if (!item->control)
            continue;
        QPoint origin{int(left), int(top)};
        if (item->control->parentWidget() != m_parent)
            origin = item->control->parentWidget()->mapFrom(m_parent, origin);
        item->control->setGeometry(QRect(origin, QSize(int(right) - int(left), int(bottom) - int(top))));
    }
    m_lastSize = size;
}

CResizeDialog::CResizeDialog(int dialogId, QWidget* parent, int resizeFlags)
    : QDialog(parent), CResize(this, resizeFlags)
{
    setObjectName(QString::number(dialogId));
}

void CResizeDialog::InitDialog()
{
    if (m_initialised)
        return;
    // Set before the call, so showing the dialog from within OnInitDialog does not run it again.
    m_initialised = true;
    OnInitDialog();
}

bool CResizeDialog::OnInitDialog()
{
    Init();
    return true;
}

void CResizeDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    InitDialog();
}

void CResizeDialog::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    OnSize();
}

} // namespace platform
