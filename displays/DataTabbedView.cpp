#include "displays/DataTabbedView.h"

namespace displays {

CProfileListView::CProfileListView(QWidget* parent) : QWidget(parent)
{
}

void CProfileListView::SetLayoutSwitches(int first, int second)
{
    m_layoutSwitch1 = first;
    m_layoutSwitch2 = second;
}

CDataTabbedView::CDataTabbedView(QWidget* parent) : QTabWidget(parent), m_profileList(new CProfileListView(this))
{
    addTab(m_profileList, QStringLiteral("Current"));
    addTab(new QWidget(this), QStringLiteral("Sensors"));
    addTab(new QWidget(this), QStringLiteral("Status"));
    addTab(new QWidget(this), QStringLiteral("System"));
}

void CDataTabbedView::UpdateActiveView()
{
    ++m_updates;
    if (QWidget* active = currentWidget())
        active->update();
}

void CDataTabbedView::SetViewFont(const platform::LogFont* font)
{
    (void)font;
}

} // namespace displays
