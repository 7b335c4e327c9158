#pragma once

#include "planning/ui/PlanningPage.h"

namespace planning {

// The "Inductive Modem" page: the modem switch, device ID, power and format.
class CIModemPpg final : public CPlanningPage {
public:
    enum : int {
        IDD = 290,
        IDC_ENABLE = 1549,
        IDC_DEVICE_ID = 1546,
        IDC_DEVICE_ID_SPIN = 1547,
        IDC_TX_POWER = 1191,
        IDC_FORMAT = 1548,
        IDC_FORMAT_TEXT = 1550,
    };

    CIModemPpg(CConfig& plan, platform::Prompt& prompt, const PlanningOptions& options);

    // The sheet's modem-page flag.
    void SetModemPage(bool on) { m_modemPage = on; }
    void OnSetActive() override;
    void OnCommand(int id) override;

private:
    void LoadFields() override;
    void WriteFields() override;
    void UpdateStates() override;

    bool m_modemPage = false;
};

} // namespace planning
