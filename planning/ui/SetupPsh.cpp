/*
 * Hosts the planning pages in one tabbed dialog and keeps them working on a single plan. A page is
 * left only if its OnKillActive agrees; otherwise the sheet stays or moves to the page that holds
 * the rejected value and focuses it. OK, Update and Apply go through that same check before every
 * page gets OnApply. Tabs, pages, widgets and stack entries share one index, so they must be added
 * in the same order.
 */
#include "planning/ui/SetupPsh.h"

#include "planning/ui/IModemPpg.h"
#include "planning/ui/PlanningPageWidget.h"
#include "planning/ui/QuorvelAdvancedPpg.h"
#include "planning/ui/QuorvelPpg.h"
#include "planning/ui/QuorvelXilinxPpg.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>

namespace planning {

// m_plan is the sheet's own copy, and the pages hold references to it; edits do not reach the
// caller's plan directly.
CSetupPsh::CSetupPsh(const CConfig& plan, platform::Prompt& prompt, const PlanningOptions& options, QWidget* parent)
    : QDialog(parent), m_plan(plan), m_prompt(prompt), m_options(options)
{
    setWindowTitle("Deployment Planning");
    m_tabs = new QTabBar(this);
    m_tabs->setDrawBase(false);
    m_tabs->setExpanding(false);
    m_stack = new QStackedWidget(this);
    m_stack->setFrameShape(QFrame::StyledPanel);
    AddPages();

    auto button = [this](int id, const char* text) {
        auto* b = new QPushButton(text, this);
        // The id becomes the object name so that FocusedControl can read it back from the focused
        // widget.
        b->setObjectName(QString::number(id));
        // Return is the sheet's to handle, never a default button's
        b->setAutoDefault(false);
        b->setDefault(false);
        connect(b, &QPushButton::clicked, this, [this, id] { Press(id); });
        return b;
    };
    m_update = button(kIdUpdate, "Update");
    m_update->setEnabled(false);
    m_ok = button(kIdOk, "OK");
    m_cancel = button(kIdCancel, "Cancel");
    m_apply = button(kIdApply, "&Apply");
    m_apply->setEnabled(false);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_update);
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_apply);
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->addWidget(m_tabs);
    layout->addWidget(m_stack);
    layout->addSpacing(6);
    layout->addLayout(buttons);

    // All pages are initialised before any is activated, since the check below may open any of
    // them.
    for (auto& page : m_pages)
        page->OnInitDialog();
    for (auto& page : m_pages)
        if (auto* modem = dynamic_cast<CIModemPpg*>(page.get()))
            modem->SetModemPage(true);
    // The tab bar has already moved when this signal arrives, so a refused change has to move it
    // back. The flag keeps that move from being taken for another request.
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) {
        if (m_switching || index == m_active)
            return;
        if (!SetActivePage(index)) {
            m_switching = true;
            m_tabs->setCurrentIndex(m_active);
            m_switching = false;
        }
    });
    // A plan that fails its checks opens where the failing value can be put right.
    CConfig probe = m_plan;
    // The trial calculation runs on a copy, but its message is global; saving and restoring it
    // keeps the text that stood there before.
    const std::string message = g_strConfigMessage;
    // A negative result means failure. If no page holds the rejected field, the page is -1 and the
    // normal start page opens.
    const auto [page, control] = probe.Recalculate() < 0 ? HolderOf(g_nConfigRejectedField) : std::pair{-1, 0};
    g_strConfigMessage = message;
    Activate(page >= 0 ? page : StartPage());
    // Kept for showEvent, because the dialog is not on screen yet.
    m_openingFocus = control;
}

CSetupPsh::~CSetupPsh() = default;

void CSetupPsh::AddPages()
{
    // Stands first whatever the options are, which lets StartPage fall back on index 0.
    m_pages.push_back(std::make_unique<CQuorvelPpg>(m_plan, m_prompt, m_options));
    if (m_options.advanced)
        m_pages.push_back(std::make_unique<CQuorvelAdvancedPpg>(m_plan, m_prompt, m_options));
    m_pages.push_back(std::make_unique<CIModemPpg>(m_plan, m_prompt, m_options));
    if (m_options.hardware) {
        m_pages.push_back(std::make_unique<CQuorvelXilinxPpg>(m_plan, m_prompt, m_options));
        m_pages.push_back(std::make_unique<CQuorvelWaveHWPpg>(m_plan, m_prompt, m_options));
    }
    m_switching = true;
    for (auto& page : m_pages) {
        auto* widget = new CPlanningPageWidget(*page, m_stack);
        connect(widget, &CPlanningPageWidget::Changed, this, &CSetupPsh::UpdateApplyButton);
        m_widgets.push_back(widget);
        m_stack->addWidget(widget);
        m_tabs->addTab(QString::fromStdString(page->Title()));
    }
    m_switching = false;
}

// Compares the full title, so renaming a page also means changing the names that StartPage looks
// for. Gives -1 when the page is not shown.
int CSetupPsh::FindPage(const std::string& title) const
{
    for (size_t i = 0; i < m_pages.size(); ++i)
        if (m_pages[i]->Title() == title)
            return static_cast<int>(i);
    return -1;
}

// The page the plan's flags mean, looked up by the page itself: indexes shift
// with the pages shown.
int CSetupPsh::StartPage() const
{
    // Hardware takes precedence over advanced. A flag whose page is not shown falls through to the
    // next choice.
    if (m_plan[kUseHardware] != 0)
        if (const int hardware = FindPage("Hardware"); hardware >= 0)
            return hardware;
    if (m_plan[kUseAdvanced] != 0)
        if (const int advanced = FindPage("Advanced"); advanced >= 0)
            return advanced;
    return 0;
}

// Switches without asking the old page; SetActivePage does that first. The tab signal is held off
// while the index changes.
void CSetupPsh::Activate(int index)
{
    m_active = index;
    m_switching = true;
    m_tabs->setCurrentIndex(index);
    m_switching = false;
    // The page loads its values first and its widget is refreshed next, so the stack does not
    // bring up old contents.
    m_pages[index]->OnSetActive();
    m_widgets[index]->Refresh();
    m_stack->setCurrentIndex(index);
}

bool CSetupPsh::SetActivePage(int index)
{
    if (index == m_active)
        return true;
    if (!LeaveActivePage(FocusedControl(), false))
        return false;
    Activate(index);
    return true;
}

// Asks the active page to accept its values, and on refusal leads the user to the one at fault.
// The result tells the caller whether to go on.
bool CSetupPsh::LeaveActivePage(int focusedId, bool returnDown)
{
    const bool left = m_pages[m_active]->OnKillActive(focusedId, returnDown);
    m_widgets[m_active]->Refresh();
    UpdateApplyButton();
    if (!left)
        ShowRejected();
    return left;
}

// The first page in tab order wins if several show the field. A control id of 0 means the page
// does not have it.
std::pair<int, int> CSetupPsh::HolderOf(size_t field) const
{
    for (size_t i = 0; i < m_pages.size(); ++i)
        if (const int id = m_pages[i]->ControlOfField(field))
            return {static_cast<int>(i), id};
    return {-1, 0};
}

void CSetupPsh::ShowRejected()
{
    int control = m_pages[m_active]->FailedControl();
    if (control == 0) {
        // a value of another page: this page cannot put it right
        const auto [page, id] = HolderOf(m_pages[m_active]->RejectedField());
        if (page < 0)
            return;
        // Goes straight to Activate, because the page being left has just refused and would refuse
        // again.
        Activate(page);
        control = id;
    }
    m_widgets[m_active]->FocusControl(control);
}

void CSetupPsh::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The exchange makes this happen only at the first showing. The zero timer puts the focus off
    // until the event loop runs again, after the dialog has been shown.
    if (const int control = std::exchange(m_openingFocus, 0))
        QTimer::singleShot(0, this, [this, control] { m_widgets[m_active]->FocusControl(control); });
}

int CSetupPsh::FocusedControl() const
{
    // Focus may sit on an inner widget without an id, so the search climbs through the parents and
    // stops at the sheet. It gives 0 if no name is a number.
    for (QWidget* w = QApplication::focusWidget(); w && w != this; w = w->parentWidget()) {
        bool ok = false;
        const int id = w->objectName().toInt(&ok);
        if (ok)
            return id;
    }
    return 0;
}

void CSetupPsh::Press(int buttonId)
{
    switch (buttonId) {
    case kIdOk:
    case kIdUpdate:
        if (!LeaveActivePage(buttonId, false))
            return;
        // Every page is told, not just the active one, since earlier pages may hold changes too.
        for (auto& page : m_pages)
            page->OnApply();
        // The button's id is the dialog result, so the caller can tell OK from Update; cancelling
        // gives 0.
        done(buttonId);
        break;
    case kIdApply:
        if (!LeaveActivePage(buttonId, false))
            return;
        for (auto& page : m_pages)
            page->OnApply();
        UpdateApplyButton();
        break;
    default:
        for (auto& page : m_pages)
            page->OnCancel();
        done(0);
    }
}

// Return makes the active page take its values, with returnDown set. On OK it also applies all
// pages and closes; on Cancel it acts as a click; elsewhere the sheet stays open.
void CSetupPsh::PressReturn()
{
    const int focused = FocusedControl();
    if (focused == kIdOk || focused == kIdCancel || focused == kIdUpdate || focused == kIdApply) {
        if (focused == kIdCancel) {
            Press(kIdCancel);
            return;
        }
        if (LeaveActivePage(focused, true) && focused == kIdOk) {
            for (auto& page : m_pages)
                page->OnApply();
            done(kIdOk);
        }
        return;
    }
    LeaveActivePage(focused, true);
}

void CSetupPsh::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        PressReturn();
        return;
    }
    // Goes through Press so that each page gets OnCancel, which the default handling in QDialog
    // would not do.
    if (event->key() == Qt::Key_Escape) {
        Press(kIdCancel);
        return;
    }
    QDialog::keyPressEvent(event);
}

// The button starts disabled, so Update can be clicked only after this has been called with true.
void CSetupPsh::EnableUpdate(bool enabled)
{
    m_update->setEnabled(enabled);
}

// One modified page is enough to enable Apply. It runs again whenever a page widget reports a
// change, a page is left or the changes are applied.
void CSetupPsh::UpdateApplyButton()
{
    bool modified = false;
    for (auto& page : m_pages)
        modified = modified || page->IsModified();
    m_apply->setEnabled(modified);
}

} // namespace planning
