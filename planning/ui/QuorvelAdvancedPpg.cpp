/*
 * Shows the advanced settings of the plan on a page and writes them back, converting units and
 * list positions both ways. A user action takes the controls into the page values, then Apply
 * writes the plan, recalculates and loads the result, and PutValues shows it. That order matters,
 * because the load in Apply replaces every page value not yet written. The number of wave samples
 * travels apart in m_samples, since either of two lists can set it. The advanced switch, the wave
 * burst check and the hardware setting together decide which controls are enabled.
 */
#include "planning/ui/QuorvelAdvancedPpg.h"

#include "instrument/BeamGeometry.h"

#include <algorithm>
#include <cmath>

namespace planning {

namespace {

// The position is the plan's word for the input, so the order is fixed; without wave bursts only
// the first two are offered.
const std::vector<std::string> kInputs = {"NONE", "PROFILE", "WAVE", "PROFILE & WAVE"};
// The position is the choice number passed to WaveSamplesByChoice.
const std::vector<std::string> kSampleCounts = {"512", "1024", "1200", "2048", "2400"};

// A plan word that indexes a list selects nothing when the list lacks it.
int ListIndex(int value, size_t count)
{
    // With three entries, 2 stays 2 while 3 and -1 both give -1.
    return value >= 0 && value < static_cast<int>(count) ? value : -1;
}

} // namespace

// The order of the calls is the order on the page. An empty range sets no limits, and `field` lets
// a plan field rejected by a check be traced to its control.
CQuorvelAdvancedPpg::CQuorvelAdvancedPpg(CConfig& plan, platform::Prompt& prompt, const PlanningOptions& options)
    : CPlanningPage("Advanced", plan, prompt, options)
{
    AddEdit(IDC_AVERAGE_INTERVAL, "A&verage interval (s):", {EditRange::Integer, 1, 65535}).field =
        kAverageInterval.offset;
    AddEdit(IDC_BLANKING, "Blan&king distance (m):", {}, 2).field = kBlanking.offset;
    auto& zBlanking = AddEdit(IDC_ZCELL_BLANKING, "Z-ce&ll:", {}, 2);
    zBlanking.labelId = IDC_ZCELL_BLANKING_LABEL;
    zBlanking.field = kZBlanking.offset;
    AddEdit(IDC_LOAD, "Measurement l&oad (%):", {EditRange::Integer, {}, {}});
    AddCheck(IDC_AUTO, "&Auto");
    AddEdit(IDC_COMPASS_RATE, "&Compass upd. rate (s):", {EditRange::Integer, 1, 65535});
    AddRadios({{IDC_MEASURED, "&Measured"}, {IDC_FIXED, "&Fixed (m/s):"}});
    AddEdit(IDC_SOUND_SPEED, "", {}, 1);
    AddEdit(IDC_SALINITY, "&Salinity (ppt):", {}, 1);
    AddSlider(IDC_POWER_LEVEL, "Power level", 0, 3);
    AddList(IDC_COORDINATES, "Coordi&nate system:", {"ENU", "XYZ", "Beam"});
    AddCheck(IDC_WRAP, "File &wrapping");
    // Both input lists stay empty until RebuildInputLists fills them, as their length depends on
    // the wave burst check.
    AddList(IDC_INPUT1, "Input &1:", {});
    AddList(IDC_INPUT2, "Input &2:", {}).field = kAnalogIn2.offset;
    AddCheck(IDC_OUTPUT_POWER, "Ou&tput power");
    AddCheck(IDC_WAVE_BURSTS, "Wave &bursts");
    AddEdit(IDC_WAVE_CELL_SIZE, "Cell si&ze (m):", {}, 2).field = kWaveCellSize.offset;
    AddList(IDC_SAMPLING_RATE, "Sampling &rate:", {"1 Hz", "2 Hz"});
    // The two sample lists stand for the same setting; OnInitDialog shows one of them.
    AddList(IDC_SAMPLES, "N&umber\rof samples:", kSampleCounts);
    AddList(IDC_SAMPLES_EDITABLE, "N&umber\rof samples:", kSampleCounts).kind = ControlKind::EditableList;
    AddEdit(IDC_WAVE_INTERVAL, "&Interval (s):", {EditRange::Integer, {}, {}});
    // It names no buddy edit, because a step here is a whole profile interval, worked out in
    // OnSpin.
    AddSpin(IDC_WAVE_INTERVAL_SPIN, 0, -32767, 32767);
    AddButton(IDC_UPDATE_FROM_STANDARD, "Up&date from Standard");
    AddFigures(true, false);
}

void CQuorvelAdvancedPpg::OnInitDialog()
{
    CPlanningPage::OnInitDialog();
    Show(IDC_SAMPLES, !m_options.editableSamples);
    Show(IDC_SAMPLES_EDITABLE, m_options.editableSamples);
}

// Offers four inputs with wave bursts and two without, and must run again whenever that check
// changes. A selection that no longer exists falls back to the first entry: 3 in the short list
// becomes 0, and the next WriteFields stores that.
void CQuorvelAdvancedPpg::RebuildInputLists()
{
    const size_t entries = WaveBursts() ? 4 : 2;
    for (int id : {IDC_INPUT1, IDC_INPUT2}) {
        auto& list = Control(id);
        list.items.assign(kInputs.begin(), kInputs.begin() + entries);
        if (list.index >= static_cast<int>(entries) || list.index < 0)
            list.index = 0;
    }
}

void CQuorvelAdvancedPpg::LoadFields()
{
    SetValue(IDC_AVERAGE_INTERVAL, m_plan[kAverageInterval]);
    const double cosine = BeamCos();
    // The plan counts in hundredths of a metre before the beam cosine is applied; the page shows
    // the product, rounded to 0.01 and then to 0.05. With a cosine of 0.9, 58 gives 0.522, then
    // 0.52, and shows 0.50.
    SetValue(IDC_BLANKING, RoundTo(RoundTo(m_plan[kBlanking] * 0.01 * cosine, 0.01), 0.05));
    SetValue(IDC_ZCELL_BLANKING, m_plan[kZBlanking] * 0.01);
    SetValue(IDC_LOAD, m_plan[kLoad]);
    SetChecked(IDC_AUTO, m_plan[kLoadAuto] != 0);
    SetValue(IDC_COMPASS_RATE, m_plan[kCompassRate]);
    SetRadioIndex(IDC_MEASURED, m_plan[kSoundSpeedFixed]);
    SetValue(IDC_SOUND_SPEED, m_plan[kSoundSpeed]);
    SetValue(IDC_SALINITY, m_plan[kSalinity]);
    // The slider runs against the plan word: 0 in the plan is position 3, and 3 is position 0.
    // Clamping first keeps a larger word within the slider, so 5 also gives 0.
    SetIndex(IDC_POWER_LEVEL, 3 - std::clamp<int>(m_plan[kPowerLevel], 0, 3));
    SetIndex(IDC_COORDINATES, ListIndex(m_plan[kCoordinates], 3));
    SetChecked(IDC_WRAP, m_plan[kWrapMode] == 1);
    SetChecked(IDC_WAVE_BURSTS, m_plan[kWaveBursts] != 0);
    SetIndex(IDC_INPUT1, m_plan[kAnalogIn1]);
    SetIndex(IDC_INPUT2, m_plan[kAnalogIn2]);
    // Needs the wave burst check and both selections in place, since it cuts the lists by the one
    // and corrects the others.
    RebuildInputLists();
    SetChecked(IDC_OUTPUT_POWER, m_plan[kAnalogPower] == 1);
    SetValue(IDC_WAVE_CELL_SIZE, m_plan[kWaveCellSize]);
    SetIndex(IDC_SAMPLING_RATE, ListIndex(m_plan[kWaveRate], 2));
    // Kept apart from the lists so that a count that is in neither survives loading and writing.
    m_samples = m_plan[kWaveSamples];
    // A count without a choice leaves the drop list's selection as it was.
    if (const int choice = CConfig::ChoiceOfWaveSamples(m_samples); choice < 5)
        SetIndex(IDC_SAMPLES, choice);
    Control(IDC_SAMPLES_EDITABLE).text = std::to_string(m_samples);
    const int waveInterval = m_plan[kWaveBurstInterval];
    SetValue(IDC_WAVE_INTERVAL, waveInterval);
    const int interval = m_plan[kProfileInterval];
    // a profile interval of 0 has no position to show
    const int position = interval > 0 ? waveInterval / interval : 0;
    Control(IDC_WAVE_INTERVAL_SPIN).index = std::clamp(position, -32767, 32767);
}

// Must run before Apply, whose load sets m_samples from the plan again. Without a selection the
// former count stays.
void CQuorvelAdvancedPpg::TakeSampleCount()
{
    if (m_options.editableSamples) {
        m_samples = LeadingInteger(Control(IDC_SAMPLES_EDITABLE).text);
    } else if (const int choice = Control(IDC_SAMPLES).index; choice >= 0) {
        m_samples = m_plan.WaveSamplesByChoice(choice);
    }
}

// The counterpart of LoadFields, called with page values already taken from the controls. It reads
// checks and selections directly from the controls, and the count from m_samples.
void CQuorvelAdvancedPpg::WriteFields()
{
    m_plan[kPowerLevel] = 3 - Control(IDC_POWER_LEVEL).index;
    m_plan[kLoad] = Value(IDC_LOAD);
    m_plan[kLoadAuto] = Control(IDC_AUTO).checked ? 1 : 0;
    m_plan[kAverageInterval] = Value(IDC_AVERAGE_INTERVAL);
    // Undoes the cosine and goes back to hundredths: 0.50 with a cosine of 0.9 gives 0.5556,
    // rounded to 0.56 and stored as 56.
    m_plan.Set(kBlanking, 100 * RoundTo(Value(IDC_BLANKING) / BeamCos(), 0.01));
    m_plan.Set(kZBlanking, Value(IDC_ZCELL_BLANKING) * 100);
    m_plan[kCompassRate] = Value(IDC_COMPASS_RATE);
    // With no button checked the plan keeps its mode. Coordinates and sampling rate below follow
    // the same rule, so a plan word their lists lack is not overwritten.
    if (const int mode = RadioIndex(IDC_MEASURED); mode >= 0)
        m_plan[kSoundSpeedFixed] = mode;
    m_plan.Set(kSoundSpeed, Value(IDC_SOUND_SPEED));
    m_plan.Set(kSalinity, Value(IDC_SALINITY));
    if (const int coordinates = Control(IDC_COORDINATES).index; coordinates >= 0)
        m_plan[kCoordinates] = coordinates;
    m_plan[kWrapMode] = uint16_t{Control(IDC_WRAP).checked ? uint16_t{1} : uint16_t{0}};
    // Unlike those, an input list without a selection writes 0, the entry "NONE".
    m_plan[kAnalogIn1] = std::max(Control(IDC_INPUT1).index, 0);
    m_plan[kAnalogIn2] = std::max(Control(IDC_INPUT2).index, 0);
    m_plan[kAnalogPower] = Control(IDC_OUTPUT_POWER).checked ? 1 : 0;
    m_plan[kWaveBursts] = WaveBursts() ? 1 : 0;
    m_plan.Set(kWaveCellSize, Value(IDC_WAVE_CELL_SIZE));
    if (const int rate = Control(IDC_SAMPLING_RATE).index; rate >= 0)
        m_plan[kWaveRate] = rate;
    m_plan[kWaveSamples] = m_samples;
    m_plan[kWaveBurstInterval] = Value(IDC_WAVE_INTERVAL);
}

void CQuorvelAdvancedPpg::UpdateStates()
{
    const bool advanced = m_plan[kUseAdvanced] != 0;
    auto& load = Control(IDC_LOAD);
    load.readOnly = Control(IDC_AUTO).checked;
    // Fixed mode (1) opens the sound speed and measured mode (0) the salinity; with neither button
    // checked both are read-only.
    Control(IDC_SOUND_SPEED).readOnly = RadioIndex(IDC_MEASURED) != 1;
    Control(IDC_SALINITY).readOnly = RadioIndex(IDC_MEASURED) != 0;
    const bool anyInput = Control(IDC_INPUT1).index > 0 || Control(IDC_INPUT2).index > 0;
    // Output power can be switched only when at least one input is in use.
    Enable(IDC_OUTPUT_POWER, anyInput && advanced);
    for (int id : kWaveControls)
        Enable(id, WaveBursts() && advanced);
    // Set after the loop so that this stricter rule has the last word: the drop list stays
    // disabled while the editable one takes its place.
    Enable(IDC_SAMPLES, WaveBursts() && advanced && !m_options.editableSamples);
    const bool zCell = m_plan[kZCell] != 0;
    Show(IDC_ZCELL_BLANKING, zCell);
}

void CQuorvelAdvancedPpg::OnSetActive()
{
    // The plan is shared by the sheet's pages and may have changed while another was active, so
    // the page loads before it applies anything.
    Load();
    const bool advanced = m_plan[kUseAdvanced] != 0;
    for (int id : {IDC_LOAD,          IDC_AVERAGE_INTERVAL,
                   IDC_BLANKING,      IDC_ZCELL_BLANKING,
                   IDC_COMPASS_RATE,  IDC_MEASURED,
                   IDC_FIXED,         IDC_SOUND_SPEED,
                   IDC_SALINITY,      IDC_POWER_LEVEL,
                   IDC_WRAP,          IDC_COORDINATES,
                   IDC_INPUT1,        IDC_INPUT2,
                   IDC_OUTPUT_POWER,  IDC_AUTO,
                   IDC_WAVE_BURSTS,   IDC_WAVE_CELL_SIZE,
                   IDC_SAMPLING_RATE, IDC_SAMPLES,
                   IDC_WAVE_INTERVAL, IDC_WAVE_INTERVAL_SPIN})
        Enable(id, advanced);
    // These four also need the hardware setting to be off, so this pass overrides the loop above.
    const bool blankingAndLoad = advanced && m_plan[kUseHardware] == 0;
    for (int id : {IDC_BLANKING, IDC_ZCELL_BLANKING, IDC_LOAD, IDC_AUTO})
        Enable(id, blankingAndLoad);
    // Likewise narrows the loop above: wave controls also need the wave burst check.
    for (int id : kWaveControls)
        Enable(id, WaveBursts() && advanced);
    RebuildInputLists();
    // Brings the plan and the figures up to date with what was loaded, and sets the finer states
    // through UpdateStates.
    Apply();
    PutValues();
}

void CQuorvelAdvancedPpg::OnCommand(int id)
{
    switch (id) {
    case IDC_AUTO:
        // turning automatic load off applies nothing; turning it on applies at once
        Control(IDC_LOAD).readOnly = Control(IDC_AUTO).checked;
        // An automatic load depends on the other settings, so these are taken and recalculated at
        // once.
        if (Control(IDC_AUTO).checked)
            ApplyFromControls();
        break;
    case IDC_MEASURED:
    case IDC_FIXED:
        // Only changes which of the two edits is open; the mode reaches the plan with the next
        // Apply.
        UpdateStates();
        break;
    case IDC_WAVE_BURSTS:
        // Saves values typed but not yet taken, which the load in Apply would otherwise replace.
        TakeControls(true);
        for (int wave : kWaveControls)
            Enable(wave, WaveBursts());
        Apply();
        RebuildInputLists();
        PutValues();
        break;
    case IDC_UPDATE_FROM_STANDARD: {
        // With the switch off the plan is recalculated as a standard one and loaded into the page.
        // The switch must be restored before Apply, which then writes those standard values as the
        // advanced settings.
        const int advanced = m_plan[kUseAdvanced];
        m_plan[kUseAdvanced] = 0;
        m_plan.Recalculate();
        Load();
        m_plan[kUseAdvanced] = advanced;
        Apply();
        SetIndex(IDC_POWER_LEVEL, 3 - std::clamp<int>(m_plan[kPowerLevel], 0, 3));
        PutValues();
        break;
    }
    case IDC_SAMPLES:
    case IDC_SAMPLES_EDITABLE:
        // The count must be in m_samples before ApplyFromControls writes the plan from it.
        TakeSampleCount();
        if (id == IDC_SAMPLES_EDITABLE)
            m_modified = true;
        ApplyFromControls();
        break;
    default:
        ApplyFromControls();
    }
}

// Steps the wave interval by one profile interval. Other spins keep the common behaviour.
void CQuorvelAdvancedPpg::OnSpin(int id, int delta)
{
    if (id != IDC_WAVE_INTERVAL_SPIN) {
        CPlanningPage::OnSpin(id, delta);
        return;
    }
    // Starts from what is typed now, without a message if some value is out of range.
    TakeControls(false);
    const int interval = m_plan[kProfileInterval];
    const int waveInterval = static_cast<int>(Value(IDC_WAVE_INTERVAL));
    // With a profile interval of 600, up takes 3600 to 4200. Down takes 1000 to 400, which is
    // raised to 600, so a step down never ends below one profile interval.
    SetValue(IDC_WAVE_INTERVAL, delta > 0 ? waveInterval + interval : std::max(waveInterval - interval, interval));
    Apply();
    PutValues();
    m_modified = true;
}

} // namespace planning
