#pragma once

#include <QWidget>

#include <map>

class QFormLayout;
class QGroupBox;
class QLabel;

namespace planning {

class CPlanningPage;
struct PageControl;

// Shows one planning page: a widget per control, named by its id, and every
// user action handed to the page model; after each the widgets show the
// model again.
class CPlanningPageWidget final : public QWidget {
    Q_OBJECT
public:
    explicit CPlanningPageWidget(CPlanningPage& page, QWidget* parent = nullptr);

    CPlanningPage& Page() { return m_page; }
    // The model's controls into the widgets.
    void Refresh();
    // Puts the focus on a control, its text selected for typing over.
    void FocusControl(int id);

signals:
    void Changed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* Create(PageControl& control);
    QWidget* CreateSpin(const PageControl& control);
    void Place(PageControl& control, QWidget* widget);
    void Show(const PageControl& control);
    void Done();

    CPlanningPage& m_page;
    QFormLayout* m_settings = nullptr;
    QFormLayout* m_figures = nullptr;
    std::map<int, QGroupBox*> m_radioGroups;
    std::map<int, QWidget*> m_widgets;
    std::map<int, QLabel*> m_labels;
    QWidget* m_lastRow = nullptr;
    bool m_refreshing = false;
};

} // namespace planning
