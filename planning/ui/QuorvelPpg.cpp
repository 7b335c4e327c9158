/*
 * Moves the basic deployment settings between the controls and the shared plan. LoadFields and
 * WriteFields are mirror images and must change together, since list and radio positions are
 * themselves the stored codes. Most commands end in ApplyFromControls, but a new frequency first
 * asks the user, because it replaces the plan with defaults. The battery list decides whether the
 * capacity is typed or comes from the chosen pack.
 */
#include "planning/ui/QuorvelPpg.h"

#include "instrument/BeamGeometry.h"
#include "platform/Prompt.h"
#include "resources/StringTable.h"

#include <algorithm>

namespace planning {

CQuorvelPpg::CQuorvelPpg(CConfig& plan, platform::Prompt& prompt, const PlanningOptions& options)
    : CPlanningPage("Standard", plan, prompt, options)
{
    // The order is fixed: FrequencyOf, IsZCellEntry and LoadFields all rely on these positions,
    // with the Z-cell entries at 4 and 5.
    AddList(IDC_FREQUENCY, "&Frequency:", {"400 kHz", "600 kHz", "1 MHz", "2 MHz", "600 kHz Z-cell", "1 MHz Z-cell"});
    AddEdit(IDC_PROFILE_INTERVAL, "Profile interval (s):", {EditRange::Integer, 1, 65535}).field =
        kProfileInterval.offset;
    AddEdit(IDC_CELLS, "&Number of cells:", {EditRange::Integer, 1, 128}).field = kCells.offset;
    AddSpin(IDC_CELLS_SPIN, IDC_CELLS, 1, 128);
    AddEdit(IDC_CELL_SIZE, "Cell &size (m):", {}, 2).field = kCellSize.offset;
    auto& zCell = AddEdit(IDC_ZCELL_SIZE, "&Z-cell size (m):", {}, 2);
    zCell.labelId = IDC_ZCELL_SIZE_LABEL;
    zCell.field = kZCellSize.offset;
    // The position in this list is the value stored in kMounting, so the mooring line is 1.
    // Reordering the buttons would change the meaning of existing plans.
    AddRadios({{IDC_MOVING_BUOY, "Moving &buoy"},
               {IDC_MOORING_LINE, "Mooring &line"},
               {IDC_FIXED_STRUCTURE, "Fi&xed structure"}});
    // Stored by position as well, from 0 for coastal to 3 for open ocean; the ids are not in that
    // order and play no part in it.
    AddRadios({{IDC_COASTAL, "&Coastal water"},
               {IDC_RIVER, "&River"},
               {IDC_DEEP_WATER, "&Deep water (>300 m)"},
               {IDC_OPEN_OCEAN, "O&pen ocean"}});
    AddCheck(IDC_USE_ADVANCED, "Us&e Advanced Settings");
    AddCheck(IDC_USE_HARDWARE, "Use &Hardware Settings");
    // Starts empty because the packs depend on the instrument type; LoadBattery fills it.
    AddList(IDC_BATTERY_PACK, "Battery pack:", {});
    AddEdit(IDC_BATTERY_CAPACITY, "Battery capacity (Wh):", {}, 1);
    AddFigures(true, true);
}

void CQuorvelPpg::OnInitDialog()
{
    CPlanningPage::OnInitDialog();
    Show(IDC_USE_ADVANCED, m_options.advanced);
    Show(IDC_USE_HARDWARE, m_options.hardware);
}

// Gives the frequency in Hz, or 0 when nothing is selected. Entries 1 and 4 both give 600000, so
// the frequency alone does not identify an entry.
double CQuorvelPpg::FrequencyOf(int entry)
{
    static constexpr double kHz[] = {400000, 600000, 1000000, 2000000, 600000, 1000000};
    return entry >= 0 && entry < 6 ? kHz[entry] : 0;
}

void CQuorvelPpg::LoadFields()
{
    // The limits lie 10 kHz above the nominal values so that a slightly different stored frequency
    // still finds its entry: 605000 is below 610000 and selects entry 1, or entry 4 with a Z-cell.
    const double f = m_plan[kFrequency];
    int entry;
    if (m_plan[kZCell] != 0)
        entry = f < 610000 ? 4 : 5;
    else
        entry = f < 410000 ? 0 : f < 610000 ? 1 : f < 1010000 ? 2 : 3;
    SetIndex(IDC_FREQUENCY, entry);

    SetValue(IDC_PROFILE_INTERVAL, m_plan[kProfileInterval]);
    SetValue(IDC_CELLS, m_plan[kCells]);
    // The spin position is held within its own range, while the edit shows the count as the plan
    // has it.
    Control(IDC_CELLS_SPIN).index = std::clamp<int>(m_plan[kCells], 1, 128);
    // The plan and the page use different measures of cell size; WriteFields converts back, so the
    // two conversions must stay a pair.
    SetValue(IDC_CELL_SIZE, instrument::BeamToVerticalDigits(2, m_plan[kCellSize]));
    SetValue(IDC_ZCELL_SIZE, m_plan[kZCellSize]);
    // a value the file holds beyond the buttons checks none of them
    SetRadioIndex(IDC_MOVING_BUOY, m_plan[kMounting]);
    SetRadioIndex(IDC_COASTAL, m_plan[kEnvironment]);
    SetChecked(IDC_USE_ADVANCED, m_plan[kUseAdvanced] != 0);
    SetChecked(IDC_USE_HARDWARE, m_plan[kUseHardware] != 0);
    LoadBattery();
}

// Rebuilds the pack list for the plan's instrument type. The last pack is the one whose capacity
// the user types; for the others the edit is read-only and shows the pack's energy.
void CQuorvelPpg::LoadBattery()
{
    auto& list = Control(IDC_BATTERY_PACK);
    const auto packs = BatteryPacks(m_plan[kInstrumentType]);
    list.items.clear();
    for (const auto& p : packs)
        list.items.push_back(p.name);
    const int pack = m_plan[kBatteryPack];
    // A pack number outside the list selects nothing, and WriteFields then leaves the stored
    // number alone. The index must be set before IsLastPack is called, which reads it.
    list.index = pack >= 0 && pack < static_cast<int>(packs.size()) ? pack : -1;
    auto& capacity = Control(IDC_BATTERY_CAPACITY);
    capacity.readOnly = !IsLastPack();
    // The test for a negative index also keeps packs from being indexed with -1; the plan's own
    // capacity is shown instead.
    capacity.value = IsLastPack() || list.index < 0 ? m_plan[kBatteryCapacity] : packs[list.index].energy;
}

// The first test matters for an empty list: its size minus one is -1, which would equal the index
// for no selection.
bool CQuorvelPpg::IsLastPack() const
{
    const auto& list = Control(IDC_BATTERY_PACK);
    return list.index >= 0 && list.index == static_cast<int>(list.items.size()) - 1;
}

void CQuorvelPpg::WriteFields()
{
    const int entry = Control(IDC_FREQUENCY).index;
    if (entry >= 0) {
        m_plan.Set(kFrequency, FrequencyOf(entry));
        if (IsZCellEntry(entry))
            m_plan[kZCell] = 1;
    }
    m_plan[kProfileInterval] = Value(IDC_PROFILE_INTERVAL);
    m_plan[kCells] = Value(IDC_CELLS);
    m_plan.Set(kCellSize, instrument::VerticalToBeamFine(Value(IDC_CELL_SIZE)));
    m_plan.Set(kZCellSize, Value(IDC_ZCELL_SIZE));
    // With no button checked the index is negative and the plan keeps its value, so one that the
    // page cannot show survives a load and a write.
    if (const int mounting = RadioIndex(IDC_MOVING_BUOY); mounting >= 0)
        m_plan[kMounting] = mounting;
    if (const int environment = RadioIndex(IDC_COASTAL); environment >= 0)
        m_plan[kEnvironment] = environment;
    m_plan[kUseAdvanced] = Control(IDC_USE_ADVANCED).checked ? 1 : 0;
    m_plan[kUseHardware] = Control(IDC_USE_HARDWARE).checked ? 1 : 0;
    if (const int pack = Control(IDC_BATTERY_PACK).index; pack >= 0)
        m_plan[kBatteryPack] = pack;
    m_plan.Set(kBatteryCapacity, Value(IDC_BATTERY_CAPACITY));
}

void CQuorvelPpg::UpdateStates()
{
    const bool standard = !Control(IDC_USE_ADVANCED).checked;
    for (int id : {IDC_MOVING_BUOY, IDC_MOORING_LINE, IDC_FIXED_STRUCTURE, IDC_COASTAL, IDC_RIVER, IDC_DEEP_WATER,
                   IDC_OPEN_OCEAN})
        Enable(id, standard);
    // Visibility follows the plan's flag and not the list, so it changes only once a new frequency
    // has been accepted.
    Show(IDC_ZCELL_SIZE, m_plan[kZCell] != 0);
}

void CQuorvelPpg::OnCommand(int id)
{
    switch (id) {
    case IDC_FREQUENCY:
        OnFrequencyChange();
        break;
    case IDC_USE_HARDWARE:
        break; // reaches the plan with the next Apply
    case IDC_USE_ADVANCED:
        // Checking the box only greys the buttons that standard mode uses; clearing it applies the
        // page at once.
        if (Control(IDC_USE_ADVANCED).checked)
            for (int radio : {IDC_MOVING_BUOY, IDC_MOORING_LINE, IDC_FIXED_STRUCTURE, IDC_COASTAL, IDC_RIVER,
                              IDC_DEEP_WATER, IDC_OPEN_OCEAN})
                Enable(radio, false);
        else
            ApplyFromControls();
        break;
    case IDC_BATTERY_PACK: {
        const auto packs = BatteryPacks(m_plan[kInstrumentType]);
        const int pack = Control(IDC_BATTERY_PACK).index;
        auto& capacity = Control(IDC_BATTERY_CAPACITY);
        capacity.readOnly = !IsLastPack();
        // The typed capacity starts from what the plan holds, which can be the energy of the pack
        // chosen before.
        if (IsLastPack())
            capacity.value = m_plan[kBatteryCapacity];
        else if (pack >= 0 && pack < static_cast<int>(packs.size()))
            capacity.value = packs[pack].energy;
        // The value was set directly, so the text is brought in line before the controls are
        // applied.
        capacity.text = FormatEditValue(capacity, capacity.value);
        ApplyFromControls();
        break;
    }
    default:
        ApplyFromControls();
    }
}

// Confirms a change of frequency or Z-cell, because accepting it resets the plan. Cancel reloads
// the page, which puts the list back on the plan's entry.
void CQuorvelPpg::OnFrequencyChange()
{
    TakeControls(false);
    const int entry = Control(IDC_FREQUENCY).index;
    const double f = FrequencyOf(entry);
    const bool zCell = IsZCellEntry(entry);
    // Both parts are compared because going from 600 kHz to 600 kHz Z-cell leaves the frequency
    // equal and changes only the flag.
    if (entry >= 0 && (f != m_plan[kFrequency] || zCell != (m_plan[kZCell] != 0))) {
        const int answer = m_prompt.Ask(resources::LoadString(kStringFrequencyReset), platform::Buttons::OkCancel);
        if (answer == platform::IDOK) {
            // Beams and instrument type are handed over from the current plan, so the defaults are
            // made for the same instrument.
            m_plan.SetDefaults(f, m_plan[kBeams], m_plan[kInstrumentType], zCell ? 1 : 0);
            Load();
            UpdateStates();
        } else {
            Load();
        }
    }
    PutValues();
}

void CQuorvelPpg::OnSpin(int id, int delta)
{
    // The base class handles the spin first, so that the page is applied with the new cell count.
    CPlanningPage::OnSpin(id, delta);
    if (id != IDC_CELLS_SPIN)
        return;
    // the buddy's text change that the spin causes applies the page
    ApplyFromControls();
    m_modified = true;
}

} // namespace planning
