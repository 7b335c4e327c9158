/*
 * Edits plan values by hand through controls looked up by numeric id. The private overrides move
 * values between these controls and the shared CConfig and set the control states, while the event
 * handlers react to clicks, spins and page changes. The sample count is held in a member as well,
 * so it is taken over before the page is left.
 */
#pragma once

#include "planning/ui/PlanningPage.h"

namespace planning {

// The "Advanced" page: the settings that standard mode derives by itself.
class CQuorvelAdvancedPpg final : public CPlanningPage {
public:
    enum : int {
        IDD = 175,
        IDC_AVERAGE_INTERVAL = 1003,
        IDC_BLANKING = 1129,
        IDC_ZCELL_BLANKING = 1130,
        IDC_ZCELL_BLANKING_LABEL = 1560,
        IDC_LOAD = 1043,
        IDC_AUTO = 1069,
        IDC_COMPASS_RATE = 1058,
        IDC_MEASURED = 1077,
        IDC_FIXED = 1080,
        IDC_SOUND_SPEED = 1082,
        IDC_SALINITY = 1062,
        IDC_POWER_LEVEL = 1089,
        IDC_COORDINATES = 1190,
        IDC_WRAP = 1163,
        IDC_INPUT1 = 1116,
        IDC_INPUT2 = 1120,
        IDC_OUTPUT_POWER = 1288,
        IDC_WAVE_BURSTS = 1205,
        IDC_WAVE_CELL_SIZE = 1327,
        IDC_SAMPLING_RATE = 1108,
        IDC_SAMPLES = 1122,
        IDC_SAMPLES_EDITABLE = 1126,
        IDC_WAVE_INTERVAL = 1324,
        IDC_WAVE_INTERVAL_SPIN = 1325,
        // Both hardware pages give 1091 to their own update button; an id has to be unique only
        // within its page.
        IDC_UPDATE_FROM_STANDARD = 1091,
    };

    CQuorvelAdvancedPpg(CConfig& plan, platform::Prompt& prompt, const PlanningOptions& options);

    void OnInitDialog() override;
    void OnSetActive() override;
    void OnCommand(int id) override;
    void OnSpin(int id, int delta) override;
    void BeforeLeave() override { TakeSampleCount(); }

private:
    void LoadFields() override;
    void WriteFields() override;
    void UpdateStates() override;

    void RebuildInputLists();
    void TakeSampleCount();
    // Reads the check box, not the plan, so the answer follows a click that is not yet written
    // back.
    bool WaveBursts() const { return Control(IDC_WAVE_BURSTS).checked; }

    static constexpr int kWaveControls[] = {IDC_WAVE_CELL_SIZE,   IDC_SAMPLING_RATE, IDC_SAMPLES,
                                            IDC_SAMPLES_EDITABLE, IDC_WAVE_INTERVAL, IDC_WAVE_INTERVAL_SPIN};
    int m_samples = 0; // the sample count the lists stand for
};

} // namespace planning
