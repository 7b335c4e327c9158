/*
 * Keeps a page's controls and the shared plan in step. TakeControls turns edit texts into values,
 * Apply writes the values to the plan, recalculates it and reloads the controls, and PutValues
 * turns the values back into text. A derived page supplies LoadFields, WriteFields and
 * UpdateStates for its own controls. Text and value are separate, so a bad entry can sit in an
 * edit while the last good value stays in use. m_failed holds the id of the control that stopped
 * the last step, or 0.
 */
#include "planning/ui/PlanningPage.h"

#include "platform/Prompt.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace planning {

namespace {

std::string Trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t");
    // Blank text has to return here, because substr with npos as its start throws.
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The whole text as a number, or nothing when anything but a number stands there.
std::optional<double> ParseNumber(const std::string& text, EditRange::Kind kind)
{
    const std::string t = Trimmed(text);
    if (t.empty())
        return std::nullopt;
    char* end = nullptr;
    // strtol and strtod set errno on overflow but do not reset it, so an old ERANGE would refuse a
    // good number.
    errno = 0;
    const double v = kind == EditRange::Integer ? static_cast<double>(std::strtol(t.c_str(), &end, 10))
                                                : std::strtod(t.c_str(), &end);
    // The text must be used up to its end: as an integer "12.5" stops at the point and is refused.
    // strtod also reads "inf" and "nan", which the last test turns away.
    if (end == t.c_str() || *end != '\0' || errno == ERANGE || !std::isfinite(v))
        return std::nullopt;
    return v;
}

// The edits whose text becomes a page value.
bool Taken(const PageControl& c)
{
    // An edit that is read-only or disabled keeps its earlier value, and its text cannot hold the
    // user on the page.
    return c.kind == ControlKind::Edit && !c.readOnly && c.enabled;
}

// An edit's text as its value, or nothing when it is no number of its range.
std::optional<double> InRange(const PageControl& c)
{
    const auto v = ParseNumber(c.text, c.range.kind);
    // Both bounds are inclusive and a missing bound is open: for 0 to 99, "99" passes and "100"
    // does not.
    if (v && (!c.range.low || *v >= *c.range.low) && (!c.range.high || *v <= *c.range.high))
        return v;
    return std::nullopt;
}

std::string RangeMessage(const EditRange& range)
{
    char text[128];
    const bool integer = range.kind == EditRange::Integer;
    // The range is named only when both ends exist; with one end or none the general text is used.
    if (range.low && range.high) {
        if (integer)
            std::snprintf(text, sizeof text, "Please enter an integer between %.0f and %.0f.", *range.low, *range.high);
        else
            std::snprintf(text, sizeof text, "Please enter a number between %g and %g.", *range.low, *range.high);
        return text;
    }
    return integer ? "Please enter an integer." : "Please enter a number.";
}

} // namespace

// Integers are cut toward zero, so 12.9 shows as "12". Other values are rounded to the control's
// decimals: 3.14159 with two gives "3.14".
std::string FormatEditValue(const PageControl& control, double value)
{
    char text[64];
    if (control.range.kind == EditRange::Integer)
        std::snprintf(text, sizeof text, "%lld", static_cast<long long>(value));
    else
        std::snprintf(text, sizeof text, "%.*f", control.decimals, value);
    return text;
}

// Reads as far as the digits go: "12 m" gives 12 and text without a leading number gives 0. The
// clamp matters where long is wider than int.
int LeadingInteger(const std::string& text)
{
    const long v = std::strtol(text.c_str(), nullptr, 10);
    return static_cast<int>(std::clamp<long>(v, INT32_MIN, INT32_MAX));
}

CPlanningPage::CPlanningPage(std::string title, CConfig& plan, platform::Prompt& prompt, const PlanningOptions& options)
    : m_plan(plan), m_prompt(prompt), m_options(options), m_title(std::move(title))
{
}

// Throws for an unknown id, so code handling controls that only some pages have must ask Has
// first.
PageControl& CPlanningPage::Control(int id)
{
    for (auto& c : m_controls)
        if (c.id == id)
            return c;
    throw std::out_of_range("no control " + std::to_string(id) + " on page " + m_title);
}

const PageControl& CPlanningPage::Control(int id) const
{
    // Shares the lookup above, which changes nothing itself, so casting the const away is
    // harmless.
    return const_cast<CPlanningPage*>(this)->Control(id);
}

bool CPlanningPage::Has(int id) const
{
    return std::any_of(m_controls.begin(), m_controls.end(), [id](const PageControl& c) { return c.id == id; });
}

PageControl& CPlanningPage::Add(PageControl control)
{
    m_controls.push_back(std::move(control));
    return m_controls.back();
}

PageControl& CPlanningPage::AddEdit(int id, std::string label, EditRange range, int decimals)
{
    PageControl c;
    c.id = id;
    c.label = std::move(label);
    c.range = range;
    c.decimals = decimals;
    return Add(std::move(c));
}

PageControl& CPlanningPage::AddList(int id, std::string label, std::vector<std::string> items)
{
    PageControl c;
    c.id = id;
    c.kind = ControlKind::DropList;
    c.label = std::move(label);
    c.items = std::move(items);
    return Add(std::move(c));
}

PageControl& CPlanningPage::AddCheck(int id, std::string label)
{
    PageControl c;
    c.id = id;
    c.kind = ControlKind::Check;
    c.label = std::move(label);
    return Add(std::move(c));
}

void CPlanningPage::AddRadios(std::vector<std::pair<int, std::string>> buttons)
{
    // The first button's id names the whole group, and RadioIndex and SetRadioIndex expect that
    // id. The list must not be empty, as front() would then be undefined.
    const int group = buttons.front().first;
    for (auto& [id, label] : buttons) {
        PageControl c;
        c.id = id;
        c.kind = ControlKind::Radio;
        c.label = std::move(label);
        c.radioGroup = group;
        Add(std::move(c));
    }
}

PageControl& CPlanningPage::AddButton(int id, std::string label)
{
    PageControl c;
    c.id = id;
    c.kind = ControlKind::Button;
    c.label = std::move(label);
    return Add(std::move(c));
}

PageControl& CPlanningPage::AddSlider(int id, std::string label, int low, int high)
{
    PageControl c;
    c.id = id;
    c.kind = ControlKind::Slider;
    c.label = std::move(label);
    c.low = low;
    c.high = high;
    c.index = low;
    return Add(std::move(c));
}

PageControl& CPlanningPage::AddSpin(int id, int buddy, int low, int high)
{
    PageControl c;
    c.id = id;
    c.kind = ControlKind::Spin;
    c.buddy = buddy;
    c.low = low;
    c.high = high;
    c.index = low;
    c.besidePrevious = true;
    return Add(std::move(c));
}

void CPlanningPage::AddFigures(bool zCellPrecision, bool compassAndPower)
{
    auto figure = [this](int id, std::string label, int decimals) {
        PageControl c;
        // The power level is a word, not a number, so PutValues has to leave its text alone.
        c.textOnly = id == kIdPowerLevelOut;
        c.id = id;
        c.kind = ControlKind::Output;
        c.column = Column::Figures;
        c.label = std::move(label);
        c.decimals = decimals;
        c.readOnly = true;
        Add(std::move(c));
    };
    // The duration is the one figure the user can edit. Its field offset lets ControlOfField lead
    // a rejected duration back to this control.
    auto& duration = AddEdit(kIdDuration, "Assumed d&uration (days):", {EditRange::Number, 0, 32768}, 1);
    duration.column = Column::Figures;
    duration.field = kDuration.offset;
    figure(kIdUtilization, "Battery utilization (%):", 0);
    figure(kIdMemory, "Memory required (MB):", 1);
    figure(kIdPrecisionV, "Vertical precision (cm/s):", 1);
    figure(kIdPrecisionH, "Horizontal precision (cm/s):", 1);
    if (zCellPrecision)
        figure(kIdPrecisionZ, "Z-cell precision (cm/s):", 1);
    if (compassAndPower) {
        figure(kIdCompassRateOut, "Compass update rate (s):", 0);
        figure(kIdPowerLevelOut, "Power level:", 0);
    }
}

void CPlanningPage::LoadFigures()
{
    SetValue(kIdDuration, m_plan[kDuration]);
    SetValue(kIdUtilization, m_plan[kUtilization]);
    SetValue(kIdMemory, m_plan[kMemory]);
    SetValue(kIdPrecisionV, m_plan[kPrecisionV]);
    SetValue(kIdPrecisionH, m_plan[kPrecisionH]);
    if (Has(kIdPrecisionZ))
        SetValue(kIdPrecisionZ, m_plan[kZPrecision]);
    // The compass rate and power level are added together, so finding one is enough for both. A
    // level without a name shows as empty text.
    if (Has(kIdCompassRateOut)) {
        SetValue(kIdCompassRateOut, m_plan[kCompassRate]);
        const char* level = CConfig::PowerLevelName(m_plan[kPowerLevel]);
        Control(kIdPowerLevelOut).text = level ? level : "";
    }
}

void CPlanningPage::Load()
{
    LoadFields();
    LoadFigures();
}

// Works on control values, not texts, so callers run TakeControls before it and PutValues after
// it. The reload follows Recalculate because that may correct inputs: an average of 5 s can come
// back as 15 s. UpdateStates runs last, on the reloaded controls.
int CPlanningPage::Apply()
{
    WriteFields();
    m_plan.Set(kDuration, Value(kIdDuration));
    const int result = m_plan.Recalculate();
    Load();
    UpdateStates();
    return result;
}

// With stop set, the first bad edit is recorded in m_failed, the user is warned and the rest are
// not read; edits before it have already been taken. Without stop, bad edits are passed over
// silently and keep their last value, and the result is true.
bool CPlanningPage::TakeControls(bool stop)
{
    if (stop)
        m_failed = 0;
    for (auto& c : m_controls) {
        if (!Taken(c))
            continue;
        const auto v = InRange(c);
        if (v) {
            c.value = *v;
        } else if (stop) {
            m_failed = c.id;
            m_prompt.Ask(RangeMessage(c.range), platform::Buttons::Ok, platform::Icon::Warning);
            return false;
        }
    }
    return true;
}

void CPlanningPage::PutValues()
{
    for (auto& c : m_controls) {
        if (c.kind == ControlKind::Edit || (c.kind == ControlKind::Output && !c.textOnly))
            c.text = FormatEditValue(c, c.value);
    }
}

void CPlanningPage::OnSetActive()
{
    // Apply starts by writing the controls to the plan, so they must be filled from it first or
    // their old contents would overwrite it.
    Load();
    Apply();
    PutValues();
}

// Decides whether the page may be left. The plan is recalculated from the readable edits first; an
// error always keeps the page, while a warning is shown only when OK, Update or Apply has the
// focus. Return pressed on any other control except Cancel refreshes the texts and stays. The last
// step checks every edit again and warns about one that cannot be read.
bool CPlanningPage::OnKillActive(int focusedId, bool returnDown)
{
    const bool commit = focusedId == kIdOk || focusedId == kIdUpdate || focusedId == kIdApply;
    BeforeLeave();
    TakeControls(false);
    m_failed = 0;
    const int result = Apply();
    m_rejectedField = result < 0 ? g_nConfigRejectedField : 0;
    // Gives 0 when nothing was rejected or when no visible control on this page edits the rejected
    // field.
    m_failed = ControlOfField(m_rejectedField);
    if (result != 0 && (result < 0 || commit)) {
        // The text is copied and the global emptied before asking, so the same message is not left
        // behind for a later check.
        const std::string text = g_strConfigMessage;
        g_strConfigMessage.clear();
        if (!text.empty())
            m_prompt.Ask(text, platform::Buttons::Ok);
        if (result < 0)
            return false;
    }
    if (returnDown) {
        PutValues();
        if (focusedId != kIdOk && focusedId != kIdCancel)
            return false;
    }
    return TakeControls(true);
}

void CPlanningPage::OnEditChange(int)
{
    m_modified = true;
}

void CPlanningPage::OnEditKillFocus(int)
{
    m_failed = 0;
    // Once the page is cancelled, leaving an edit neither warns nor changes the plan.
    if (m_cancelled)
        return;
    if (TakeControls(true)) {
        Apply();
        PutValues();
    }
}

void CPlanningPage::OnEditLeavePage(int)
{
    // Checks all edits before taking any, so one bad text leaves the values and the plan
    // unchanged, and no message is shown.
    const bool valid =
        std::all_of(m_controls.begin(), m_controls.end(), [](const PageControl& c) { return !Taken(c) || InRange(c); });
    if (m_cancelled || !valid)
        return;
    TakeControls(false);
    Apply();
    PutValues();
}

int CPlanningPage::ControlOfField(size_t offset) const
{
    // Zero stands for "no field" and must not be matched against the controls.
    if (offset == 0)
        return 0;
    for (const auto& c : m_controls)
        if (c.field == offset && c.visible)
            return c.id;
    return 0;
}

void CPlanningPage::ApplyFromControls()
{
    if (TakeControls(true))
        Apply();
    // Runs after a refusal too: the bad text is then replaced by the last value taken.
    PutValues();
}

void CPlanningPage::OnCommand(int)
{
    ApplyFromControls();
}

void CPlanningPage::OnSpin(int id, int delta)
{
    auto& spin = Control(id);
    // The index stops at the ends: 99 + 1 stays 99 on a spin from 0 to 99. Only the edit's text
    // changes here; its value follows with the next TakeControls.
    spin.index = std::clamp(spin.index + delta, spin.low, spin.high);
    if (spin.buddy)
        Control(spin.buddy).text = std::to_string(spin.index);
}

void CPlanningPage::OnTableEdit(int id, int row, const std::string& before)
{
    auto& items = Control(id).items;
    if (row < 0 || row >= static_cast<int>(items.size()))
        return;
    // the rows hold signed 16-bit words: a typed value beyond them is refused
    const long v = std::strtol(items[row].c_str(), nullptr, 10);
    if (v < INT16_MIN || v > INT16_MAX) {
        m_prompt.Ask(RangeMessage({EditRange::Integer, INT16_MIN, INT16_MAX}), platform::Buttons::Ok,
                     platform::Icon::Warning);
        items[row] = before;
        return;
    }
    // The row is rewritten as the number that was read, so "12 x" becomes "12" and a blank row
    // "0". A value such as 40000 has already been refused above and the earlier text put back.
    items[row] = std::to_string(v);
    ApplyFromControls();
}

void CPlanningPage::SetRadio(int id)
{
    const int group = Control(id).radioGroup;
    for (auto& c : m_controls)
        if (c.kind == ControlKind::Radio && c.radioGroup == group)
            c.checked = c.id == id;
}

// The index counts only this group's buttons, in the order they were added; -1 means none is
// checked.
int CPlanningPage::RadioIndex(int groupId) const
{
    int index = 0;
    for (const auto& c : m_controls) {
        if (c.kind != ControlKind::Radio || c.radioGroup != groupId)
            continue;
        if (c.checked)
            return index;
        ++index;
    }
    return -1;
}

// The counter advances only on buttons of the group. An index outside it, such as -1, leaves all
// of them unchecked.
void CPlanningPage::SetRadioIndex(int groupId, int index)
{
    int i = 0;
    for (auto& c : m_controls)
        if (c.kind == ControlKind::Radio && c.radioGroup == groupId)
            c.checked = i++ == index;
}

} // namespace planning
