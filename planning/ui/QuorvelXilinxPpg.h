/*
 * Declares two pages that edit the instrument's raw counts in one shared CConfig. Both load the
 * plan and set their control states when activated, and both write their controls back through
 * WriteFields. They share UpdateFromAdvanced, which replaces the counts with derived ones.
 */
#pragma once

#include "planning/ui/PlanningPage.h"

namespace planning {

// The "Hardware" page: the raw timing counts of the profile and the Z-cell.
class CQuorvelXilinxPpg final : public CPlanningPage {
public:
    enum : int {
        IDD = 174,
        IDC_T1 = 1044,
        IDC_T1_CM = 1019,
        IDC_T2 = 1047,
        IDC_T2_CM = 1032,
        IDC_T3 = 1050,
        IDC_T3_CM = 1036,
        IDC_T4 = 1051,
        IDC_T4_CM = 1038,
        IDC_T5 = 1054,
        IDC_T5_CM = 1041,
        IDC_ZT1 = 1045,
        IDC_ZT2 = 1048,
        IDC_ZT3 = 1052,
        IDC_ZT4 = 1053,
        IDC_ZT1_CM = 1020,
        IDC_ZT2_CM = 1033,
        IDC_ZT3_CM = 1037,
        IDC_ZT4_CM = 1039,
        IDC_ZCELL_POWER = 1558,
        IDC_BEAMS = 1004,
        IDC_PINGS = 1007,
        IDC_SINGLE = 1027,
        IDC_CONTINUOUS = 1030,
        // Handled before the general apply in OnCommand, since it replaces the counts instead of
        // reading them.
        IDC_UPDATE_FROM_ADVANCED = 1091,
    };

    CQuorvelXilinxPpg(CConfig& plan, platform::Prompt& prompt, const PlanningOptions& options);

    void OnSetActive() override;
    void OnCommand(int id) override;

private:
    void LoadFields() override;
    void WriteFields() override;
};

// The "Hardware - Wave / Distance" page: wave pings and the distance measurement.
class CQuorvelWaveHWPpg final : public CPlanningPage {
public:
    enum : int {
        IDD = 230,
        // Several ids repeat those of the page above: 1044 is T1 there and wave T1 here. An id
        // therefore means something only together with its page.
        IDC_WAVE_T1 = 1044,
        IDC_WAVE_T1_CM = 1019,
        IDC_WAVE_T2 = 1047,
        IDC_WAVE_T2_CM = 1032,
        IDC_WAVE_T3 = 1050,
        IDC_WAVE_T3_CM = 1036,
        IDC_WAVE_PINGS = 1007,
        IDC_DISTANCE_COUNTS = 1053,
        IDC_DISTANCE_CM = 1424,
        IDC_QUALITY_THRESHOLD = 1425,
        IDC_MATCH_FILTER = 1426,
        IDC_DISTANCE = 1423,
        IDC_SERIAL_OUTPUT = 1464,
        IDC_POWER_LEVEL = 1089,
        IDC_A1 = 1193,
        IDC_B0 = 1081,
        IDC_B1 = 1194,
        IDC_UPDATE_FROM_ADVANCED = 1091,
    };
    // Sizes the table and the loops over the plan's filter words alike; 12 rows of two bytes cover
    // 24 bytes from kFilter.
    static constexpr int kFilterRows = 12;

    CQuorvelWaveHWPpg(CConfig& plan, platform::Prompt& prompt, const PlanningOptions& options);

    void OnSetActive() override;
    void OnCommand(int id) override;

private:
    void LoadFields() override;
    void WriteFields() override;
};

// Both hardware pages: counts from the user values, then back to the page.
void UpdateFromAdvanced(CPlanningPage& page, CConfig& plan);

} // namespace planning
