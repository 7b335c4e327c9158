/*
 * Shows and edits the raw timing counts of the instrument, with the matching distances beside them
 * as read-only output. Becoming active loads a page, sets its control states from the plan's
 * flags, and then applies it and puts the values out. Typed counts go to the plan through
 * WriteFields, while the update button has both pages derive the counts anew through one shared
 * function.
 */
#include "planning/ui/QuorvelXilinxPpg.h"

#include <algorithm>

namespace planning {

namespace {

// A 16-bit count: typed values beyond the field are refused, never wrapped.
constexpr EditRange kCount{EditRange::Integer, 0, 65535};
// Covers exactly what int16_t holds, so the cast in WriteFields keeps a typed threshold unchanged.
constexpr EditRange kSigned16{EditRange::Integer, -32768, 32767};

// The count edits of the hardware page and the plan words behind them.
constexpr std::pair<int, Field<uint16_t>> kCounts[] = {
    {CQuorvelXilinxPpg::IDC_T1, kT1},      {CQuorvelXilinxPpg::IDC_T2, kT2},   {CQuorvelXilinxPpg::IDC_T3, kT3},
    {CQuorvelXilinxPpg::IDC_T4, kT4},      {CQuorvelXilinxPpg::IDC_T5, kT5},   {CQuorvelXilinxPpg::IDC_ZT1, kZT1},
    {CQuorvelXilinxPpg::IDC_ZT2, kZT2},    {CQuorvelXilinxPpg::IDC_ZT3, kZT3}, {CQuorvelXilinxPpg::IDC_ZT4, kZT4},
    {CQuorvelXilinxPpg::IDC_PINGS, kPings}};

} // namespace

// Derives the counts again from the user settings and shows them. Hardware mode is switched off
// just for the calculation, since with it on the typed counts would stand.
void UpdateFromAdvanced(CPlanningPage& page, CConfig& plan)
{
    const int useHardware = plan[kUseHardware];
    plan[kUseHardware] = 0;
    plan.Recalculate();
    // The page must take the new counts before it is applied, or its old controls would be the
    // ones written back.
    page.Load();
    // Put back before Apply so that the page is applied in the mode the user chose.
    plan[kUseHardware] = useHardware;
    page.Apply();
    page.PutValues();
}

CQuorvelXilinxPpg::CQuorvelXilinxPpg(CConfig& plan, platform::Prompt& prompt, const PlanningOptions& options)
    : CPlanningPage("Hardware", plan, prompt, options)
{
    const std::pair<int, const char*> profile[] = {{IDC_T1, "&Transmit length (T1):"},
                                                   {IDC_T2, "&Blanking dist. (T2):"},
                                                   {IDC_T3, "Rece&ive length (T3):"},
                                                   {IDC_T4, "&Ping inter&val (T4):"},
                                                   {IDC_T5, "Bu&rst interval (T5):"}};
    // Runs parallel to the count list above: row i pairs a count with its distance, so both need
    // the same order.
    const int centimetres[] = {IDC_T1_CM, IDC_T2_CM, IDC_T3_CM, IDC_T4_CM, IDC_T5_CM};
    for (int i = 0; i < 5; ++i) {
        AddEdit(profile[i].first, profile[i].second, kCount);
        auto& cm = AddEdit(centimetres[i], "(cm)", {}, 1);
        // An output only: LoadFields fills it and WriteFields does not read it, so the distance
        // follows from the count and not the reverse.
        cm.kind = ControlKind::Output;
        cm.readOnly = true;
        cm.besidePrevious = true;
    }
    const int zCounts[] = {IDC_ZT1, IDC_ZT2, IDC_ZT3, IDC_ZT4};
    const int zCentimetres[] = {IDC_ZT1_CM, IDC_ZT2_CM, IDC_ZT3_CM, IDC_ZT4_CM};
    for (int i = 0; i < 4; ++i) {
        AddEdit(zCounts[i], "Z-cell T" + std::to_string(i + 1) + ":", kCount);
        auto& cm = AddEdit(zCentimetres[i], "(cm)", {}, 1);
        cm.kind = ControlKind::Output;
        cm.readOnly = true;
        cm.besidePrevious = true;
    }
    // The position is the stored level, 0 for HIGH to 3 for LOW.
    AddList(IDC_ZCELL_POWER, "P&wr lvl:", {"HIGH", "HIGH -", "LOW +", "LOW"});
    AddEdit(IDC_BEAMS, "&Number of beams:", {EditRange::Integer, 1, 4});
    AddEdit(IDC_PINGS, "Nu&mber of Pings:", kCount);
    AddRadios({{IDC_SINGLE, "&Single"}, {IDC_CONTINUOUS, "C&ontinuous"}});
    AddButton(IDC_UPDATE_FROM_ADVANCED, "Up&date from Advanced");
    AddFigures(true, true);
}

void CQuorvelXilinxPpg::LoadFields()
{
    // Loading and writing walk the same table, so a count added there is carried both ways.
    for (const auto& [id, field] : kCounts)
        SetValue(id, m_plan[field]);
    const std::pair<int, Field<double>> distances[] = {
        {IDC_T1_CM, kT1Dist},     {IDC_T2_CM, kBlanking}, {IDC_T3_CM, kT3Dist},
        {IDC_T4_CM, kT4Dist},     {IDC_T5_CM, kT5Value},  {IDC_ZT1_CM, kZT1Dist},
        {IDC_ZT2_CM, kZBlanking}, {IDC_ZT3_CM, kZT3Dist}, {IDC_ZT4_CM, kZT4Dist}};
    for (const auto& [id, field] : distances)
        SetValue(id, m_plan[field]);
    const int power = m_plan[kZCellPower];
    // A level outside 0 to 3 selects nothing, and WriteFields then keeps the stored one.
    SetIndex(IDC_ZCELL_POWER, power >= 0 && power < 4 ? power : -1);
    // With distance measurement on, the page shows 4 beams while WriteFields stores 3, so the edit
    // and the plan differ on purpose of display only.
    SetValue(IDC_BEAMS, m_plan[kDistanceMeasurement] != 0 ? 4 : static_cast<int>(m_plan[kBeams]));
    SetRadioIndex(IDC_SINGLE, m_plan[kContinuous]);
}

void CQuorvelXilinxPpg::WriteFields()
{
    for (const auto& [id, field] : kCounts)
        m_plan[field] = Value(id);
    if (const int power = Control(IDC_ZCELL_POWER).index; power >= 0)
        m_plan[kZCellPower] = power;
    m_plan[kBeams] = m_plan[kDistanceMeasurement] != 0 ? 3.0 : Value(IDC_BEAMS);
    if (const int mode = RadioIndex(IDC_SINGLE); mode >= 0)
        m_plan[kContinuous] = mode;
}

// Takes over changes that other pages made to the shared plan, then sets which controls can be
// edited.
void CQuorvelXilinxPpg::OnSetActive()
{
    Load();
    const bool zCell = m_plan[kZCell] != 0;
    // Must run before the next loop, which combines the state left here with the hardware flag: in
    // hardware mode without a Z-cell, ZT1 stays disabled.
    for (int id : {IDC_ZT1, IDC_ZT2, IDC_ZT3, IDC_ZT4, IDC_ZCELL_POWER})
        Enable(id, zCell);
    const bool hardware = m_plan[kUseHardware] != 0;
    for (int id : {IDC_T1, IDC_T2, IDC_T3, IDC_T4, IDC_T5, IDC_ZT1, IDC_ZT2, IDC_ZT3, IDC_ZCELL_POWER, IDC_BEAMS,
                   IDC_PINGS, IDC_SINGLE, IDC_CONTINUOUS})
        Enable(id, hardware && Control(id).enabled);
    // The first loop may have enabled this count; it is closed to typing in either mode, though
    // still loaded and written.
    Enable(IDC_ZT4, false);
    Apply();
    PutValues();
}

void CQuorvelXilinxPpg::OnCommand(int id)
{
    // Returns early because the update already applies the page; applying the controls again is
    // not needed.
    if (id == IDC_UPDATE_FROM_ADVANCED) {
        UpdateFromAdvanced(*this, m_plan);
        return;
    }
    if (id == IDC_ZCELL_POWER)
        m_modified = true;
    ApplyFromControls();
}

CQuorvelWaveHWPpg::CQuorvelWaveHWPpg(CConfig& plan, platform::Prompt& prompt, const PlanningOptions& options)
    : CPlanningPage("Hardware - Wave / Distance", plan, prompt, options)
{
    // Each row pairs a count with the read-only distance shown beside it.
    const std::pair<int, int> rows[] = {
        {IDC_WAVE_T1, IDC_WAVE_T1_CM}, {IDC_WAVE_T2, IDC_WAVE_T2_CM}, {IDC_WAVE_T3, IDC_WAVE_T3_CM}};
    for (int i = 0; i < 3; ++i) {
        AddEdit(rows[i].first, "Wave T" + std::to_string(i + 1) + ":", kCount);
        auto& cm = AddEdit(rows[i].second, "(cm)", {}, 1);
        cm.kind = ControlKind::Output;
        cm.readOnly = true;
        cm.besidePrevious = true;
    }
    AddEdit(IDC_WAVE_PINGS, "Nu&mber of Pings:", kCount);
    AddEdit(IDC_DISTANCE_COUNTS, "Distance:", kCount);
    auto& cm = AddEdit(IDC_DISTANCE_CM, "(cm)", {}, 1);
    cm.kind = ControlKind::Output;
    cm.readOnly = true;
    cm.besidePrevious = true;
    AddEdit(IDC_QUALITY_THRESHOLD, "&Quality threshold:", kSigned16);
    PageControl filter;
    filter.id = IDC_MATCH_FILTER;
    filter.kind = ControlKind::Table;
    filter.label = "No header";
    // Sets the row count for good: LoadFields and WriteFields index these items without resizing
    // them, so there must be kFilterRows of them.
    filter.items.assign(kFilterRows, "N/A");
    Add(filter);
    AddCheck(IDC_DISTANCE, "Distanc&e");
    AddCheck(IDC_SERIAL_OUTPUT, "&Serial output");
    AddSlider(IDC_POWER_LEVEL, "Power level", 0, 3);
    // These three words are neither visible nor enabled, yet they are loaded and written with the
    // rest, so the page hands them through.
    for (int id : {IDC_A1, IDC_B0, IDC_B1}) {
        auto& word = AddEdit(id, id == IDC_A1 ? "A1:" : id == IDC_B0 ? "B0:" : "B1:", kCount);
        word.visible = false;
        word.enabled = false;
    }
    AddButton(IDC_UPDATE_FROM_ADVANCED, "Up&date from Advanced");
    AddFigures(true, true);
}

void CQuorvelWaveHWPpg::LoadFields()
{
    SetValue(IDC_WAVE_T1, m_plan[kWaveT1]);
    SetValue(IDC_WAVE_T2, m_plan[kWaveT2]);
    SetValue(IDC_WAVE_T3, m_plan[kWaveT3]);
    SetValue(IDC_WAVE_T1_CM, m_plan[kWaveT1Dist]);
    SetValue(IDC_WAVE_T2_CM, m_plan[kWaveBlanking]);
    SetValue(IDC_WAVE_T3_CM, m_plan[kWaveT3Dist]);
    SetValue(IDC_WAVE_PINGS, m_plan[kDiagPings]); // the word holds the wave pings
    SetValue(IDC_DISTANCE_COUNTS, m_plan[kDistCount]);
    SetValue(IDC_DISTANCE_CM, m_plan[kDistDistance]);
    // The cast reads the word as signed, so a bit pattern of 65535 shows as -1.
    SetValue(IDC_QUALITY_THRESHOLD, static_cast<int16_t>(m_plan[kDistThreshold]));
    auto& rows = Control(IDC_MATCH_FILTER).items;
    // The rows are consecutive 16-bit words, hence the step of two bytes: row 3 is read at
    // kFilter.offset + 6.
    for (int i = 0; i < kFilterRows; ++i)
        rows[i] = std::to_string(m_plan.Get(Field<int16_t>{kFilter.offset + 2 * i}));
    SetChecked(IDC_DISTANCE, m_plan[kDistanceMeasurement] != 0);
    SetChecked(IDC_SERIAL_OUTPUT, m_plan[kDistSerialOut] != 0);
    // The slider runs opposite to the stored level: level 0 puts it at 3. The clamp comes first,
    // so a stored 7 counts as 3 and puts it at 0.
    SetIndex(IDC_POWER_LEVEL, 3 - std::clamp<int>(m_plan[kWavePowerLevel], 0, 3));
    SetValue(IDC_A1, m_plan[kWaveA1]);
    SetValue(IDC_B0, m_plan[kWaveB0]);
    SetValue(IDC_B1, m_plan[kWaveB1]);
}

void CQuorvelWaveHWPpg::WriteFields()
{
    // Undoes the reversal made in LoadFields; a slider at 3 stores level 0.
    m_plan[kWavePowerLevel] = 3 - Control(IDC_POWER_LEVEL).index;
    m_plan[kWaveT1] = Value(IDC_WAVE_T1);
    m_plan[kWaveT2] = Value(IDC_WAVE_T2);
    m_plan[kWaveT3] = Value(IDC_WAVE_T3);
    m_plan[kDiagPings] = Value(IDC_WAVE_PINGS);
    m_plan[kDistCount] = Value(IDC_DISTANCE_COUNTS);
    m_plan[kDistThreshold] = static_cast<int16_t>(Value(IDC_QUALITY_THRESHOLD));
    const auto& rows = Control(IDC_MATCH_FILTER).items;
    // Table cells are free text, unlike the range-checked edits, so each number is limited before
    // the cast: 40000 becomes 32767 and does not wrap to a negative value.
    for (int i = 0; i < kFilterRows; ++i)
        m_plan.Set(Field<int16_t>{kFilter.offset + 2 * i},
                   static_cast<int16_t>(std::clamp(LeadingInteger(rows[i]), -32768, 32767)));
    m_plan[kDistanceMeasurement] = Control(IDC_DISTANCE).checked ? 1 : 0;
    m_plan[kDistSerialOut] = Control(IDC_SERIAL_OUTPUT).checked ? 1 : 0;
    m_plan[kWaveA1] = Value(IDC_A1);
    m_plan[kWaveB0] = Value(IDC_B0);
    m_plan[kWaveB1] = Value(IDC_B1);
}

// Hardware mode opens all the editable controls together; wave bursts then take the distance check
// box out again.
void CQuorvelWaveHWPpg::OnSetActive()
{
    Load();
    const bool hardware = m_plan[kUseHardware] != 0;
    for (int id : {IDC_WAVE_T1, IDC_WAVE_T2, IDC_WAVE_T3, IDC_WAVE_PINGS, IDC_A1, IDC_B0, IDC_B1, IDC_DISTANCE_COUNTS,
                   IDC_QUALITY_THRESHOLD, IDC_MATCH_FILTER, IDC_DISTANCE, IDC_SERIAL_OUTPUT, IDC_POWER_LEVEL})
        Enable(id, hardware);
    // Wave bursts and distance measurement exclude each other here. This has to follow the loop,
    // which would enable the box again, and precede Apply, so that the cleared box is what
    // WriteFields finds.
    if (m_plan[kWaveBursts] != 0) {
        Enable(IDC_DISTANCE, false);
        SetChecked(IDC_DISTANCE, false);
    }
    Apply();
    PutValues();
}

// The update button applies the page itself; any other control has its change applied here.
void CQuorvelWaveHWPpg::OnCommand(int id)
{
    if (id == IDC_UPDATE_FROM_ADVANCED) {
        UpdateFromAdvanced(*this, m_plan);
        return;
    }
    ApplyFromControls();
}

} // namespace planning
