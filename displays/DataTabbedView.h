#pragma once

#include <QTabWidget>

namespace platform {
struct LogFont;
}

namespace displays {

// The list view of the tab "Current"; the frame puts its two layout
// switches back after every move of the main window.
class CProfileListView : public QWidget {
    Q_OBJECT
public:
    explicit CProfileListView(QWidget* parent = nullptr);
    void SetLayoutSwitches(int first, int second);

    int m_layoutSwitch1 = 1;
    int m_layoutSwitch2 = 0;
};

// The tab holder of the upper pane: current, sensors, status, system. The
// tabs' contents come with the data views; this holder keeps their entry points.
class CDataTabbedView : public QTabWidget {
    Q_OBJECT
public:
    explicit CDataTabbedView(QWidget* parent = nullptr);

    // Refreshes the active tab only.
    void UpdateActiveView();
    // A new table font for the active tab.
    void SetViewFont(const platform::LogFont* font);
    CProfileListView* ProfileList() const { return m_profileList; }

    int UpdateCount() const { return m_updates; }

private:
    CProfileListView* m_profileList;
    int m_updates = 0;
};

} // namespace displays
