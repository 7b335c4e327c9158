#pragma once

#include <QTabWidget>

class QPrinter;

namespace platform {
struct LogFont;
}

namespace displays {

class CDataSource;
class CDataScrollView;
class CProfileListView;
class CSensorView;
class CStatusView;
class CSystemView;

// The tab holder of the upper pane: current, sensors, status, system. The
// document refreshes these views through it, and it prints the deployment
// summary.
class CDataTabbedView : public QTabWidget {
    Q_OBJECT
public:
    enum class PrintMode { kDialog, kDirect, kPreview };

    explicit CDataTabbedView(CDataSource* source, QWidget* parent = nullptr);

    // Refreshes the active tab only; the others draw the document's data
    // when they are next shown.
    void UpdateActiveView();
    // A new table font for the active tab; the others take the document's
    // font when they next get the focus.
    void SetViewFont(const platform::LogFont* font);
    // The document's notice to all its views: a hint above 0 is the plan's
    // number of cells, which rebuilds the list's rows.
    void UpdateAllViews(int hint);

    void Print(PrintMode mode);
    // The deployment summary on the printer; the number of pages.
    int PrintTo(QPrinter& printer);

    CProfileListView* ProfileList() const { return m_profileList; }
    CSensorView* SensorTable() const { return m_sensor; }
    CStatusView* StatusTable() const { return m_status; }
    CSystemView* SystemTable() const { return m_system; }

private:
    CDataSource* m_source;
    CProfileListView* m_profileList;
    CSensorView* m_sensor;
    CStatusView* m_status;
    CSystemView* m_system;
};

} // namespace displays
