#pragma once

#include "planning/Config.h"

#include <optional>
#include <string>
#include <vector>

namespace platform {
class Prompt;
}

namespace planning {

// What a control of a planning page is; the page widget builds one of each.
enum class ControlKind { Edit, Output, DropList, EditableList, Check, Radio, Slider, Spin, Button, Table };

// Where a control sits: with the page's settings, or in the "Deployment
// planning" figures that every page shows.
enum class Column { Settings, Figures };

// What an edit accepts when its text is taken into the page value.
struct EditRange {
    enum Kind { Number, Integer } kind = Number;
    std::optional<double> low, high;
};

// One control of a page. The page model is the only store: the widget shows
// what stands here and reports what the user did.
struct PageControl {
    int id = 0;
    ControlKind kind = ControlKind::Edit;
    Column column = Column::Settings;
    std::string label;
    int labelId = 0;                // a label of its own, shown and hidden with the control
    int radioGroup = 0;             // first id of the group of a radio button
    std::vector<std::string> items; // list entries or table rows
    int low = 0, high = 0;          // range of a slider or spin
    int buddy = 0;                  // the edit a spin steps
    bool besidePrevious = false;    // shares the row of the control before it
    bool textOnly = false;          // an output that shows a text, not its value
    size_t field = 0;               // the offset of the plan field it edits, when one check names it

    // What the control shows.
    std::string text;
    int index = -1; // list selection, slider or spin position
    bool checked = false;
    bool enabled = true, visible = true, readOnly = false;

    // The page value behind an edit, and how it is shown.
    EditRange range;
    double value = 0;
    int decimals = 0;
};

// Options of the program that change what the sheet shows.
struct PlanningOptions {
    bool advanced = true;         // the advanced-planning switch
    bool hardware = false;        // command-line option x
    bool editableSamples = false; // command-line option ws
};

// The logic of one page of the planning sheet over the sheet's plan copy:
// what its controls show, how they reach the plan, and the protocol that every
// page shares (activation, leave check, edit events). Tested without widgets.
class CPlanningPage {
public:
    CPlanningPage(std::string title, CConfig& plan, platform::Prompt& prompt, const PlanningOptions& options);
    virtual ~CPlanningPage() = default;

    const std::string& Title() const { return m_title; }
    std::vector<PageControl>& Controls() { return m_controls; }
    const std::vector<PageControl>& Controls() const { return m_controls; }
    PageControl& Control(int id);
    const PageControl& Control(int id) const;
    bool Has(int id) const;

    // Plan fields into the page values and the figures.
    void Load();
    // Page values into the plan, recalculation, Load and the control states;
    // the recalculation's result (0, > 0 corrected, < 0 rejected).
    int Apply();

    // Takes the controls into the page values. With `stop`, the first value
    // out of range shows the range message and ends the exchange with false;
    // without, values out of range keep their old page value.
    bool TakeControls(bool stop);
    // The page values into the controls.
    void PutValues();

    // The sheet's hooks.
    virtual void OnInitDialog() { m_cancelled = false; }
    virtual void OnSetActive();
    // Leaving the page by another tab, OK (1), Update (110) or Apply (12321):
    // false keeps the page.
    bool OnKillActive(int focusedId, bool returnDown);
    // What a page takes from its lists before the common leave check.
    virtual void BeforeLeave() {}
    void OnApply() { m_modified = false; }
    void OnCancel() { m_cancelled = true; }
    bool IsModified() const { return m_modified; }

    // What the user did to a control; the widget has already stored it.
    void OnEditChange(int id);
    void OnEditKillFocus(int id);
    // The focus left the page for the sheet's buttons or tabs, whose own
    // leave check tells about a wrong value: applies what is valid, silently.
    void OnEditLeavePage(int id);

    // The control of this page that the last failed check was about, for the
    // sheet to focus; 0 when none or when it lies on no control of the page.
    int FailedControl() const { return m_failed; }
    // The plan field a refused leave was rejected for, or 0.
    size_t RejectedField() const { return m_rejectedField; }
    // The control that edits the plan field at that offset, or 0.
    int ControlOfField(size_t offset) const;
    virtual void OnCommand(int id);
    virtual void OnSpin(int id, int delta);
    // A table row edited in place; `before` is what it held.
    virtual void OnTableEdit(int id, int row, const std::string& before);

    // Control contents, for the page logic and the widget.
    void SetText(int id, const std::string& text) { Control(id).text = text; }
    void SetIndex(int id, int index) { Control(id).index = index; }
    void SetChecked(int id, bool checked) { Control(id).checked = checked; }
    // Checks one radio button of a group and clears the others.
    void SetRadio(int id);
    // The position of the checked button within its group, or -1.
    int RadioIndex(int groupId) const;
    void SetRadioIndex(int groupId, int index);

protected:
    PageControl& Add(PageControl control);
    PageControl& AddEdit(int id, std::string label, EditRange range, int decimals = 0);
    PageControl& AddList(int id, std::string label, std::vector<std::string> items);
    PageControl& AddCheck(int id, std::string label);
    void AddRadios(std::vector<std::pair<int, std::string>> buttons);
    PageControl& AddButton(int id, std::string label);
    PageControl& AddSlider(int id, std::string label, int low, int high);
    PageControl& AddSpin(int id, int buddy, int low, int high);
    // The duration edit and the figures of the "Deployment planning" group.
    void AddFigures(bool zCellPrecision, bool compassAndPower);

    virtual void LoadFields() = 0;
    virtual void WriteFields() = 0;
    virtual void UpdateStates() {}
    void LoadFigures();

    // The page value of an edit, and setting it as the control will show it.
    double Value(int id) const { return Control(id).value; }
    void SetValue(int id, double value) { Control(id).value = value; }
    void Enable(int id, bool enabled) { Control(id).enabled = enabled; }
    void Show(int id, bool visible) { Control(id).visible = visible; }
    // Takes the controls with the range message, Apply, puts the values back.
    void ApplyFromControls();

    CConfig& m_plan;
    platform::Prompt& m_prompt;
    const PlanningOptions& m_options;
    bool m_cancelled = false;
    bool m_modified = false;
    int m_failed = 0;
    size_t m_rejectedField = 0;

private:
    std::string m_title;
    std::vector<PageControl> m_controls;
};

// Control ids the sheet and every page share.
constexpr int kIdOk = 1;
constexpr int kIdCancel = 2;
constexpr int kIdUpdate = 110;
constexpr int kIdApply = 12321;
constexpr int kIdDuration = 1016;
constexpr int kIdUtilization = 1123;
constexpr int kIdMemory = 1124;
constexpr int kIdPrecisionV = 1301;
constexpr int kIdPrecisionH = 1133;
constexpr int kIdPrecisionZ = 1134;
constexpr int kIdCompassRateOut = 1150;
constexpr int kIdPowerLevelOut = 1148;

// The text an edit shows for a value: "%d" for integers, else the decimals.
std::string FormatEditValue(const PageControl& control, double value);
// The leading integer of a text, as the toolkit's number conversion reads it:
// "12ab" gives 12, "x" gives 0.
int LeadingInteger(const std::string& text);

} // namespace planning
