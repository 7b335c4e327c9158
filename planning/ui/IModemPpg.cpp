/*
 * Lets the user switch the inductive modem on and set its device ID and transmit power, on top of
 * the load, apply and redraw cycle of the base page. The modem and the raw magnetometer output
 * exclude each other: the user is asked when the switch is turned on, and UpdateStates clears the
 * switch whenever the magnetometer is still active. The data format is shown as fixed text while
 * its list stays hidden.
 */
#include "planning/ui/IModemPpg.h"

#include "platform/Prompt.h"

#include <algorithm>

namespace planning {

CIModemPpg::CIModemPpg(CConfig& plan, platform::Prompt& prompt, const PlanningOptions& options)
    : CPlanningPage("Inductive Modem", plan, prompt, options)
{
    AddCheck(IDC_ENABLE, "Enable &IMM");
    AddEdit(IDC_DEVICE_ID, "&Device ID:", {EditRange::Integer, 0, 99});
    AddSpin(IDC_DEVICE_ID_SPIN, IDC_DEVICE_ID, 0, 99);
    AddList(IDC_TX_POWER, "Transmit &power level:", {"HIGH", "LOW"});
    auto& format = AddList(IDC_FORMAT, "Data format:", {"BINARY", "ASCII"});
    format.visible = false;
    format.enabled = false;
    auto& text = AddEdit(IDC_FORMAT_TEXT, "Data format:", {});
    // Turned from an edit into an output so that its text is not parsed as a number. The text-only
    // mark keeps PutValues from replacing "BINARY" with a formatted value.
    text.kind = ControlKind::Output;
    text.readOnly = true;
    text.textOnly = true;
    text.text = "BINARY";
    AddFigures(false, true);
}

void CIModemPpg::LoadFields()
{
    SetChecked(IDC_ENABLE, m_plan[kModemEnabled] != 0);
    SetValue(IDC_DEVICE_ID, m_plan[kModemDeviceId]);
    Control(IDC_DEVICE_ID_SPIN).index = std::clamp<int>(m_plan[kModemDeviceId], 0, 99);
    const int format = m_plan[kModemDataFormat];
    // A stored value other than 0 or 1 selects nothing. WriteFields skips a negative index, so
    // such a value survives a visit to the page instead of being overwritten.
    SetIndex(IDC_FORMAT, format == 0 || format == 1 ? format : -1);
    const int power = m_plan[kModemTxPower];
    SetIndex(IDC_TX_POWER, power == 0 || power == 1 ? power : -1);
}

void CIModemPpg::WriteFields()
{
    m_plan[kModemEnabled] = Control(IDC_ENABLE).checked ? 1 : 0;
    m_plan[kModemDeviceId] = Value(IDC_DEVICE_ID);
    if (const int format = Control(IDC_FORMAT).index; format >= 0)
        m_plan[kModemDataFormat] = format;
    if (const int power = Control(IDC_TX_POWER).index; power >= 0)
        m_plan[kModemTxPower] = power;
}

void CIModemPpg::UpdateStates()
{
    // The plan itself is not touched here; the cleared switch reaches it with the next
    // WriteFields.
    if (m_plan[kRawMagnetometer] == 1)
        SetChecked(IDC_ENABLE, false);
    const bool on = Control(IDC_ENABLE).checked && m_modemPage;
    Enable(IDC_ENABLE, m_modemPage);
    for (int id : {IDC_DEVICE_ID, IDC_DEVICE_ID_SPIN, IDC_TX_POWER, IDC_FORMAT})
        Enable(id, on);
    Enable(IDC_FORMAT, false);
    Show(IDC_FORMAT, false);
    Show(IDC_FORMAT_TEXT, true);
    Control(IDC_FORMAT_TEXT).text = "BINARY";
}

// UpdateStates has to come before Apply, which writes the controls to the plan first. Otherwise a
// modem stored as enabled beside an active magnetometer would be written back as enabled.
void CIModemPpg::OnSetActive()
{
    Load();
    UpdateStates();
    Apply();
    PutValues();
}

void CIModemPpg::OnCommand(int id)
{
    // This has to be asked before ApplyFromControls, whose UpdateStates would clear the switch
    // without a question while the magnetometer is on. OK turns the magnetometer off in the plan;
    // any other answer takes the tick back.
    if (id == IDC_ENABLE && Control(IDC_ENABLE).checked && m_plan[kRawMagnetometer] == 1) {
        const int answer = m_prompt.Ask("Please be aware that the raw magnetometer output\rwill be disabled since raw "
                                        "magnetometer output\r is not supported with inductive modem.",
                                        platform::Buttons::OkCancel);
        if (answer == platform::IDOK)
            m_plan[kRawMagnetometer] = 0;
        else
            SetChecked(IDC_ENABLE, false);
    }
    ApplyFromControls();
}

} // namespace planning
