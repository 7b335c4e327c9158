/*
 * Lets the user set the basic values of a deployment, which are read from and written to a CConfig
 * shared with the other pages. The overrides carry values both ways and set control states; the
 * private helpers translate list entries into plan values and keep the battery capacity in step
 * with the chosen pack.
 */
#pragma once

#include "planning/ui/PlanningPage.h"

namespace planning {

// The "Standard" page: frequency, profile interval, cells, mounting,
// environment, battery and duration.
class CQuorvelPpg final : public CPlanningPage {
public:
    enum : int {
        IDD = 172,
        IDC_FREQUENCY = 1305,
        IDC_PROFILE_INTERVAL = 1025,
        IDC_CELLS = 1169,
        IDC_CELLS_SPIN = 1326,
        IDC_CELL_SIZE = 1171,
        IDC_ZCELL_SIZE = 1172,
        IDC_ZCELL_SIZE_LABEL = 1559,
        IDC_MOVING_BUOY = 1101,
        IDC_MOORING_LINE = 1105,
        IDC_FIXED_STRUCTURE = 1107,
        IDC_COASTAL = 1114,
        IDC_RIVER = 1110,
        IDC_DEEP_WATER = 1092,
        IDC_OPEN_OCEAN = 1121,
        IDC_USE_ADVANCED = 1083,
        IDC_USE_HARDWARE = 1140,
        IDC_BATTERY_PACK = 1564,
        IDC_BATTERY_CAPACITY = 1017,
    };
    // The question asked before a new frequency resets the plan to defaults.
    static constexpr int kStringFrequencyReset = 2129;

    CQuorvelPpg(CConfig& plan, platform::Prompt& prompt, const PlanningOptions& options);

    void OnInitDialog() override;
    void OnCommand(int id) override;
    void OnSpin(int id, int delta) override;

private:
    void LoadFields() override;
    void WriteFields() override;
    void UpdateStates() override;

    // The frequency and Z-cell flag a list entry stands for.
    static double FrequencyOf(int entry);
    // These positions must match the order in which the constructor fills the frequency list.
    static bool IsZCellEntry(int entry) { return entry == 4 || entry == 5; }
    void OnFrequencyChange();
    void LoadBattery();
    // True when the user may type the capacity; false with no selection.
    bool IsLastPack() const;
};

} // namespace planning
