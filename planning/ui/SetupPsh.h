#pragma once

#include "planning/Config.h"
#include "planning/ui/PlanningPage.h"

#include <QDialog>

#include <memory>
#include <vector>

class QPushButton;
class QStackedWidget;
class QTabBar;

namespace planning {

class CIModemPpg;
class CPlanningPageWidget;

// The modal "Deployment Planning" sheet: the pages over one copy of the plan,
// OK, Cancel, Apply and Update. Its result is 1 for OK, 110 for Update and 0
// when cancelled; the caller takes the plan copy back on 1 and 110.
class CSetupPsh final : public QDialog {
    Q_OBJECT
public:
    CSetupPsh(const CConfig& plan, platform::Prompt& prompt, const PlanningOptions& options, QWidget* parent = nullptr);
    ~CSetupPsh() override;

    CConfig& Plan() { return m_plan; }
    int PageCount() const { return static_cast<int>(m_pages.size()); }
    CPlanningPage& Page(int index) { return *m_pages[index]; }
    CPlanningPageWidget& PageWidget(int index) { return *m_widgets[index]; }
    int ActivePage() const { return m_active; }
    // The index of the page with that title, or -1.
    int FindPage(const std::string& title) const;
    // Switches to a page through the current page's leave check; false when
    // it refused.
    bool SetActivePage(int index);
    // OK (1), Update (110), Apply (12321) or Cancel (2) as a click would.
    void Press(int buttonId);
    // Return in the focused control: applies the page; closes only on OK or Cancel.
    void PressReturn();
    // Update writes the plan to the instrument once the sheet closes; only
    // a caller that does so offers it.
    void EnableUpdate(bool enabled);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void AddPages();
    int StartPage() const;
    int FocusedControl() const;
    bool LeaveActivePage(int focusedId, bool returnDown);
    // After a refused leave: the focus on the value the check was about, on
    // whichever page holds it.
    void ShowRejected();
    // The page and control of the plan field a rejection named, if shown.
    std::pair<int, int> HolderOf(size_t field) const;
    void Activate(int index);
    void UpdateApplyButton();

    CConfig m_plan;
    platform::Prompt& m_prompt;
    PlanningOptions m_options;
    std::vector<std::unique_ptr<CPlanningPage>> m_pages;
    std::vector<CPlanningPageWidget*> m_widgets;
    // the tabs and the pages apart, so that a page stays shown until it let the user go
    QTabBar* m_tabs = nullptr;
    QStackedWidget* m_stack = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_apply = nullptr;
    QPushButton* m_update = nullptr;
    int m_active = -1;
    int m_openingFocus = 0; // the control that takes the focus as the sheet shows
    bool m_switching = false;
};

} // namespace planning
