/*
 * Plots one kind of measurement against time as a sweep that starts again at the left when the
 * span is full. SetKind chooses the kind and prepares labels, scales and span; after that each
 * UpdateData call writes one point per subset at m_writeIndex, with the values coming from Value.
 * SetupChart fixes m_subsets, and SetTimeSpan fixes m_points and m_pointsPerSecond, so both must
 * have run before data is added. The scaling dialog and the graph's own customizing both end in
 * SetTimeSpan or its holder's counterpart, so a new span goes through the same limits.
 */
#include "displays/SingleSweepView.h"

#include "displays/ChartSource.h"
#include "displays/GraphSetup.h"
#include "displays/GraphTabbedView.h"
#include "displays/ScalingDialogs.h"
#include "displays/graph/Graph.h"
#include "instrument/QzConf.h"
#include "planning/Config.h"
#include "records/AnalogInput.h"
#include "records/CurrentData.h"
#include "records/SensorData.h"
#include "records/WaveData.h"

#include <algorithm>
#include <cmath>

namespace displays {

namespace {

// Title, left axis unit and default left axis range of one kind.
struct KindInfo {
    int kind;
    const char* title;
    const char* axis;
    double min;
    double max;
};

// The first entry doubles as the fallback for a kind that is not listed, so its position matters.
constexpr KindInfo kKinds[] = {
    {kSweepVelocity, "Velocity", "m/s", -1, 1},
    {kSweepAmplitude, "Amplitude", "counts", 0, 256},
    {kSweepBattery, "Battery", "Volts", 5, 20},
    {kSweepSoundSpeed, "Sound speed", "m/s", 1450, 1550},
    {kSweepTemperature, "Temperature", "deg C", -5, 30},
    {kSweepPressure, "Pressure", "dbar", 0, 100},
    {kSweepHeading, "Heading", "deg", 0, 360},
    {kSweepPitch, "Pitch", "deg", -45, 45},
    {kSweepRoll, "Roll", "deg", -45, 45},
    {kSweepAnalogInputs, "Analog inputs", "", 0, 65535},
    {kSweepDistance, "Distance", "m", 0, 50},
};

// Returns a reference into the static table, valid for the whole run; an unknown kind gets the
// first entry.
const KindInfo& InfoOf(int kind)
{
    for (const KindInfo& info : kKinds)
        if (info.kind == kind)
            return info;
    return kKinds[0];
}

// Subset labels of the velocity components by coordinate system.
const char* const kEnuLabels[] = {"East", "North", "Up", "Beam 4"};
const char* const kXyzLabels[] = {"X", "Y", "Z", "Beam 4"};
const char* const kBeamLabels[] = {"Beam 1", "Beam 2", "Beam 3", "Beam 4"};
const char* const kImuLabels[] = {"dVelX", "dVelY", "dVelZ"};

// Any value besides 0 and 1 is treated as beam coordinates.
const char* const* VelocityLabels(int coordinates)
{
    return coordinates == 0 ? kEnuLabels : coordinates == 1 ? kXyzLabels : kBeamLabels;
}

// Subset colours for kinds with two inputs.
constexpr double kGreen = 0xFF00FF00;
// Kept as double because the graph takes colour arrays as doubles, which hold every 32-bit value
// exactly.
constexpr double kRed = 0xFF0000FF;

// Three velocity components followed by three IMU values. Value and SetupChart also compare
// m_subsets with this number to detect the IMU layout, so it must differ from any possible beam
// count.
constexpr int kImuSubsets = 6;

} // namespace

CSingleSweepView::CSingleSweepView(CChartSource* source, QWidget* parent) : CDataSweepView(source, parent)
{
}

bool CSingleSweepView::SensorsOnly() const
{
    return m_source && m_source->LinkConf().GetStartCommand() == 0;
}

bool CSingleSweepView::ZCell() const
{
    return m_source && m_source->Plan().AreCellsNumberedFromZero();
}

// Turns the bin number shown to the user into an array index. With 10 cells, bin 12 gives index 9
// under either numbering; counted from one, bin 0 is first raised to 1 and gives index 0.
int CSingleSweepView::CellIndexFromBin(int bin) const
{
    const int cells = std::clamp(m_cells, 1, records::kMaxCells);
    // a bin outside the cells is taken as the nearest cell
    return ZCell() ? std::clamp(bin, 0, cells - 1) : std::clamp(bin, 1, cells) - 1;
}

// Four profile intervals, so that a sweep has room for several profiles: an interval of 600 s
// gives 2400 s. An interval of 0 counts as 1 and gives 4 s. The source must be set.
unsigned CSingleSweepView::MinTimeSpan() const
{
    return 4u * std::max<unsigned>(m_source->Plan().Get(planning::kProfileInterval), 1u);
}

// The order matters. SetupChart writes the bare title that UpdateTitle extends, and it fixes the
// subsets before SetTimeSpan prepares the points. The analog scales come after the defaults
// because they replace the plain 0 to 65535 range.
void CSingleSweepView::SetKind(int kind, CGraphTabbedView* holder)
{
    m_kind = kind;
    m_holder = holder;
    SetupChart(true);
    UpdateTitle();
    SetDefaultScales();
    SetTimeSpan(static_cast<int>(m_timeSpan));
    if (m_kind == kSweepAnalogInputs)
        UpdateAnalogScales();
    m_graph->Reinitialize();
    m_graph->Rebuild();
}

void CSingleSweepView::SetupChart(bool applyColors)
{
    if (!m_source)
        return;
    const planning::CConfig& plan = m_source->Plan();
    // At least one beam and one cell are assumed, so a plan with zeros still gives a subset to
    // draw and a valid cell index.
    m_beams = std::clamp<int>(plan.Get(planning::kBeams), 1, records::kMaxBeams);
    m_cells = std::clamp<int>(plan.Get(planning::kCells), 1, records::kMaxCells);
    // fewer cells than before keep the chosen cell within them
    m_cellIndex = std::clamp(m_cellIndex, 0, m_cells - 1);
    if (applyColors)
        ApplyColors();

    const KindInfo& info = InfoOf(m_kind);
    m_graph->SetInt(3100, 0);
    m_graph->SetInt(2975, 2);
    m_graph->SetText(graphprop::kTitle, info.title);
    // The analog inputs have no fixed unit in the table; each axis takes the unit configured for
    // its input.
    if (m_kind == kSweepAnalogInputs) {
        m_graph->SetText(graphprop::kYAxisLabel, m_source->AnalogScaling(0).unit);
        m_graph->SetText(graphprop::kRightAxisLabel, m_source->AnalogScaling(1).unit);
    } else {
        m_graph->SetText(graphprop::kYAxisLabel, info.axis);
        if (m_kind == kSweepDistance)
            m_graph->SetText(graphprop::kRightAxisLabel, "Quality (counts)");
    }
    m_graph->SetText(graphprop::kXAxisLabel, "Time (s)");
    m_graph->SetInt(3108, 1);

    const ChartColors colors = m_source->Colors();
    std::vector<double> subsetColors;
    if (m_kind == kSweepVelocity || m_kind == kSweepAmplitude) {
        const int imuFormat = plan.Get(planning::kHeadChoice); // IMU data type
        // IMU values are shown only when the option is on and the format is 2 or 3. They join the
        // velocity chart alone; amplitude keeps one subset per beam.
        const bool imu = plan.Get(planning::kVelOption1254) != 0 && (imuFormat == 2 || imuFormat == 3);
        m_subsets = m_kind == kSweepVelocity && imu ? kImuSubsets : m_beams;
        if (m_subsets == 1)
            m_graph->SetArray(2624, {0});
        m_graph->SetInt(graphprop::kSubsets, m_subsets);
        const char* const* labels =
            m_kind == kSweepAmplitude ? kBeamLabels : VelocityLabels(plan.Get(planning::kCoordinates));
        // In the six-subset layout, subsets 0 to 2 use the velocity names and 3 to 5 the IMU
        // names, so s = 4 reads "dVelY". With four beams s = 3 still takes "Beam 4" from the first
        // list.
        for (int s = 0; s < m_subsets; ++s)
            m_graph->SetElementText(graphprop::kSubsetLabels, s,
                                    s < 3 || m_subsets != kImuSubsets ? labels[s] : kImuLabels[s - 3]);
        for (int s = 0; s < m_subsets; ++s)
            subsetColors.push_back(colors.subsets[static_cast<size_t>(s)]);
    } else if (TwoAxes()) {
        m_subsets = 2;
        m_graph->SetInt(graphprop::kSubsets, 2);
        if (m_kind == kSweepAnalogInputs) {
            m_graph->SetElementText(graphprop::kSubsetLabels, 0, m_source->AnalogScaling(0).label);
            m_graph->SetElementText(graphprop::kSubsetLabels, 1, m_source->AnalogScaling(1).label);
            subsetColors = {kGreen, kRed};
        } else {
            m_graph->SetElementText(graphprop::kSubsetLabels, 0, "Distance");
            m_graph->SetElementText(graphprop::kSubsetLabels, 1, "Quality");
            subsetColors = {static_cast<double>(colors.subsets[0]), static_cast<double>(colors.subsets[1])};
        }
        // The second of the two subsets belongs to the right axis, matching the use of m_right[0]
        // in ApplyScales.
        m_graph->SetInt(graphprop::kRightSubsets, 1);
        m_graph->SetInt(3011, 0);
    } else {
        m_subsets = 1;
        m_graph->SetInt(graphprop::kSubsets, 1);
        subsetColors = {static_cast<double>(colors.subsets[0])};
    }
    m_graph->SetArray(3271, std::vector<double>(static_cast<size_t>(m_subsets), m_source->BrenkOption() ? 6 : 0));
    m_graph->SetArray(graphprop::kSubsetColors, subsetColors);

    // The marker waits at time 0 until UpdateData moves it to the newest point.
    m_graph->SetElement(graphprop::kMarkerLines, 0, 0.0);
    m_graph->SetInt(3290, 1);
    m_graph->SetInt(3100, 0);
    // Going through uint32_t keeps a colour with its top bit set from becoming a negative double.
    m_graph->SetArray(graphprop::kMarkerColor, {static_cast<double>(static_cast<uint32_t>(kMarkerColor))});
    ApplyScales();
}

void CSingleSweepView::ApplyColors()
{
    // The namespace must be named: inside the class, plain ApplyColors finds this member, which
    // takes no arguments.
    displays::ApplyColors(m_graph, GraphFamily::Sweep, m_source);
}

void CSingleSweepView::UpdateTitle()
{
    // Only velocity and amplitude depend on the chosen cell; the other kinds keep their plain
    // title.
    if (m_kind != kSweepVelocity && m_kind != kSweepAmplitude) {
        m_graph->SetText(graphprop::kSubtitle, "");
        return;
    }
    std::string title = m_graph->GetText(graphprop::kTitle);
    // Cuts off an earlier suffix so that repeated calls do not pile up: "Velocity - Cell 3"
    // becomes "Velocity" and then "Velocity - Cell 4". A title that begins with the dash is left
    // whole.
    const size_t dash = title.find(" - ");
    if (dash != std::string::npos && dash > 0)
        title.resize(dash);
    if (m_lag2)
        title += " - Lag2";
    else
        title += " - Cell " + std::to_string(ZCell() ? m_cellIndex : m_cellIndex + 1);
    m_graph->SetText(graphprop::kTitle, title);
}

// Overwrites the first left range and, for distance, the right range used for quality. Limits the
// user chose before are lost.
void CSingleSweepView::SetDefaultScales()
{
    const KindInfo& info = InfoOf(m_kind);
    m_left[0] = {info.min, info.max};
    if (m_kind == kSweepDistance)
        m_right[0] = {0, 255};
    ApplyScales();
}

// Sets each input's axis to what its full count range amounts to. Input 0 uses the left axis and
// input 1 the right.
void CSingleSweepView::UpdateAnalogScales()
{
    if (!m_source)
        return;
    const double salinity = m_source->Plan().Get(planning::kSalinity);
    const std::array<Range*, 2> ranges{&m_left[0], &m_right[0]};
    for (int input = 0; input < 2; ++input) {
        const records::CAnalogInput& converter = m_source->AnalogInput(input);
        const AnalogDisplay display = m_source->AnalogScaling(input);
        // The limits are the converted counts 0 and 65535. The fixed 20.0 takes the place where
        // Value passes the measured temperature, so the axes do not shift as that changes. Inputs
        // without a conversion use the configured display limits.
        if (converter.m_conversion != records::CAnalogInput::kNone)
            *ranges[static_cast<size_t>(input)] = {converter.Convert(0, 20.0, salinity),
                                                   converter.Convert(65535, 20.0, salinity)};
        else
            *ranges[static_cast<size_t>(input)] = {display.min, display.max};
    }
    ApplyScales();
}

void CSingleSweepView::ApplyScales()
{
    ShowAxisRange(*m_graph, graphprop::kYAxis, m_left[0].min, m_left[0].max);
    if (TwoAxes())
        ShowAxisRange(*m_graph, graphprop::kRightAxis, m_right[0].min, m_right[0].max);
    m_graph->Reinitialize();
    // A zoom left in place would keep showing the old section instead of the new limits.
    m_graph->UndoZoom();
}

// Expected samples per second, which turns a span into points and a point into a time. An interval
// of 2 s gives 0.5, or 2.0 with short bursts, since these multiply by four. An interval of 0
// counts as 1 to avoid dividing by zero. Sensors-only mode returns 16 before any of this.
double CSingleSweepView::PointsPerSecond() const
{
    const planning::CConfig& plan = m_source->Plan();
    if (SensorsOnly())
        return 16.0;
    double perSecond = plan.Get(planning::kRawMagnetometer) == 1
                           ? 1.0
                           : 1.0 / std::max<double>(plan.Get(planning::kProfileInterval), 1.0);
    if (plan.Get(planning::kShortBurst) != 0)
        perSecond *= 4;
    return perSecond;
}

// Starts an empty sweep of the given length. The rate is read again first, because both the limit
// on the span and the point count depend on it.
void CSingleSweepView::SetTimeSpan(int seconds)
{
    if (!m_source)
        return;
    Clear();
    m_pointsPerSecond = PointsPerSecond();
    // a span is kept to a day and to what the cells of one subset can hold
    unsigned span = static_cast<unsigned>(std::clamp<long long>(seconds, 1, kMaxTimeSpan));
    // The longest span in whole seconds whose points still fit; it is raised to 1 s should the
    // rate alone exceed the limit.
    const double pointLimit = std::floor(kMaxPoints / m_pointsPerSecond);
    if (span * m_pointsPerSecond > kMaxPoints)
        span = static_cast<unsigned>(std::max(pointLimit, 1.0));
    m_timeSpan = span;
    // The source is told the limited span, not the requested one.
    m_source->SetChartTimeSpan(static_cast<int>(span));

    m_timeRange = m_visibleTimeRange = {0.0, static_cast<double>(span)};
    ShowAxisRange(*m_graph, graphprop::kXAxis, 0, span);

    // At 1/600 points per second, 3600 s gives 6 points. A span of 300 s gives 0.5, which
    // truncates to 0 and is raised to 1 so that there is always a point to write.
    m_points = std::max(1u, static_cast<unsigned>(span * m_pointsPerSecond));
    m_graph->SetInt(graphprop::kPoints, static_cast<int>(m_points));
    ClearData();
    ApplyScales();
}

// The newest value of one subset for the current kind. Needs a source, and a subset below
// m_subsets.
double CSingleSweepView::Value(int subset) const
{
    const records::CCurrentData& current = m_source->CurrentData();
    const records::CSensorData& sensor = m_source->SensorData();
    // a cell the record did not decode is not drawn
    const bool cellDecoded = m_cellIndex < std::min(current.CellCount(), records::kMaxCells);
    // The index is clamped because the reference is formed even when the cell is not decoded;
    // cellDecoded then keeps such a cell from being drawn.
    const auto& cell = current.m_cells[static_cast<size_t>(std::clamp(m_cellIndex, 0, records::kMaxCells - 1))];
    switch (m_kind) {
    case kSweepVelocity:
        // The IMU values belong to the whole record, so they are returned even when the chosen
        // cell is missing.
        if (subset >= 3 && m_subsets == kImuSubsets)
            return current.m_imuVelocity[static_cast<size_t>(subset - 3)];
        return cellDecoded ? cell.velocity[static_cast<size_t>(subset)] : kMissingValue;
    case kSweepAmplitude:
        return cellDecoded ? cell.amplitude[static_cast<size_t>(subset)] : kMissingValue;
    case kSweepBattery:
        return sensor.m_battery;
    case kSweepSoundSpeed:
        return sensor.m_soundSpeed;
    case kSweepTemperature:
        return sensor.m_temperature;
    case kSweepPressure:
        return SensorsOnly() ? sensor.m_pressure : current.m_pressure;
    case kSweepHeading:
        return sensor.m_heading;
    case kSweepPitch:
        return sensor.m_pitch;
    case kSweepRoll:
        return sensor.m_roll;
    case kSweepDistance:
        // Subset 0 is drawn on the left axis as distance, subset 1 on the right as quality.
        return subset == 0 ? current.GetDistance() : current.GetDistanceQuality();
    case kSweepAnalogInputs: {
        const planning::CConfig& plan = m_source->Plan();
        const int use = plan.Get(subset == 0 ? planning::kAnalogIn1 : planning::kAnalogIn2);
        if (use == 1 || use == 3) {
            const uint16_t count = subset == 0 ? sensor.m_analogInput1 : sensor.m_analogInput2;
            return m_source->AnalogInput(subset).Convert(count, sensor.m_temperature, plan.Get(planning::kSalinity));
        }
        if (use == 2) {
            const records::CWaveData& wave = m_source->WaveData();
            // The last sample of the burst. An empty burst would give -1, which the clamp turns
            // into index 0.
            const int newest = std::clamp(wave.m_numberOfSamples - 1, 0, records::WaveValues::kMaxSamples - 1);
            return wave.m_samples[static_cast<size_t>(newest)].analogInput;
        }
        // the point keeps what it had
        return m_graph->GetCell(graphprop::kYData, subset, static_cast<int>(m_writeIndex));
    }
    default:
        return kMissingValue;
    }
}

// Adds one sample at the write position. A frozen chart drops the sample instead of holding it for
// later.
void CSingleSweepView::UpdateData(QWidget* activeView)
{
    if (!m_source || m_frozen || m_frozenAll)
        return;
    // Past the last point the sweep returns to the left and overwrites the oldest points one by
    // one. The test sits before the write so that the index is valid even if m_points has shrunk.
    if (m_writeIndex >= m_points)
        m_writeIndex = 0;
    // At 0.5 points per second, point 3 lies at 6 s.
    const float t = static_cast<float>(m_writeIndex / m_pointsPerSecond);
    const int point = static_cast<int>(m_writeIndex);
    for (int s = 0; s < m_subsets; ++s) {
        m_graph->SetCell(graphprop::kXData, s, point, t);
        m_graph->SetCell(graphprop::kYData, s, point, static_cast<float>(Value(s)));
    }
    // The marker follows the point just written and so separates the new part of the sweep from
    // the old.
    m_graph->SetElement(graphprop::kMarkerLines, 0, t);
    // Data is stored even while another view is in front; only the repaint is saved.
    if (activeView == this)
        update();
    ++m_writeIndex;
}

// Runs the scaling dialog on copies of the current settings, so Cancel changes nothing. Needs a
// source.
void CSingleSweepView::OnScaling()
{
    const planning::CConfig& plan = m_source->Plan();
    CGraphDlg dialog(this);
    dialog.m_timeSpan = m_timeSpan;
    dialog.m_min = m_left[0].min;
    dialog.m_max = m_left[0].max;
    dialog.m_applyToAll = m_applyToAll;
    dialog.m_lag2 = m_lag2;
    // The dialog works with the cell number as the user counts it; CellIndexFromBin turns it back
    // after OK.
    dialog.m_binNumber = ZCell() ? m_cellIndex : m_cellIndex + 1;
    dialog.m_cells = m_cells;
    dialog.m_zCell = ZCell() ? 1 : 0;
    dialog.m_showTimeSpan = 1;
    dialog.m_showBinNumber = 1;
    dialog.m_showLag2 = plan.Get(planning::kHeadVariant) != 0 ? 1 : 0;
    if (!m_runDialog(dialog))
        return;

    unsigned span = m_timeSpan;
    if (!SensorsOnly())
        span = std::max(dialog.m_timeSpan, MinTimeSpan());
    m_source->SetChartTimeSpan(static_cast<int>(span));
    m_lag2 = dialog.m_lag2;
    m_applyToAll = dialog.m_applyToAll;
    m_cellIndex = CellIndexFromBin(dialog.m_binNumber);
    // With "apply to all" the same limits go to all left ranges, otherwise only to the first,
    // which is the one drawn.
    const int axes = m_applyToAll ? kAxisRanges : 1;
    for (int a = 0; a < axes; ++a)
        m_left[static_cast<size_t>(a)] = {dialog.m_min, dialog.m_max};
    ApplyScales();
    UpdateTitle();
    // Inside a holder the span is handed over for the holder to set; a view standing alone sets
    // its own.
    if (m_holder) {
        m_holder->SetTimeSpan(static_cast<int>(span));
        m_holder->RedrawAll();
    } else {
        SetTimeSpan(static_cast<int>(span));
    }
}

// Takes over limits the user changed in the graph itself. The left range is stored first because
// SetTimeSpan ends in ApplyScales, which writes m_left back to the graph and would otherwise undo
// the change.
void CSingleSweepView::OnCustomized()
{
    m_left[0] = {m_graph->GetDouble(graphprop::kYMin), m_graph->GetDouble(graphprop::kYMax)};
    const double asked = m_graph->GetDouble(graphprop::kXMax);
    // Clamped while still a double, because converting a negative or too large value to unsigned
    // is undefined.
    const unsigned span = std::max(static_cast<unsigned>(std::clamp(asked, 1.0, double(kMaxTimeSpan))), MinTimeSpan());
    // a new span changes the point count as any other change of span does
    SetTimeSpan(static_cast<int>(span));
}

} // namespace displays
