/*
 * Builds the two tabbed panes of charts and passes refresh, colour, clear, freeze and time span
 * requests on to the views in their tabs. The graph pane splits its refresh in two, one call for
 * profile data and one for sensor data, and looks sweeps up by kind rather than by tab position.
 * The distance sweep and the range profile exist only if the source has the distance option, so
 * code that uses them checks for null. The test pane holds two probe views that are fed from the
 * same record.
 */
#include "displays/GraphTabbedView.h"

#include "displays/ChartSource.h"
#include "displays/ChartView.h"
#include "displays/ProbeView.h"
#include "displays/SingleSweepView.h"
#include "displays/graph/Graph.h"
#include "instrument/QzConf.h"

#include <algorithm>

namespace displays {

namespace {

struct SweepTab {
    const char* label;
    int kind;
};

// The order here is the order of the tabs and of m_sweeps. The distance sweep is not listed
// because it depends on an option and is added by the constructor.
constexpr SweepTab kSweepTabs[] = {
    {"Velocity", kSweepVelocity},
    {"Amplitude", kSweepAmplitude},
    {"Sound speed", kSweepSoundSpeed},
    {"Temperature", kSweepTemperature},
    {"Pressure", kSweepPressure},
    {"Battery", kSweepBattery},
    {"Pitch", kSweepPitch},
    {"Roll", kSweepRoll},
    {"Heading", kSweepHeading},
    {"Analog inputs", kSweepAnalogInputs},
};

void SetUpTabs(QTabWidget& tabs)
{
    tabs.setTabPosition(QTabWidget::South);
    tabs.setMovable(true);
    tabs.setDocumentMode(true);
    tabs.setCurrentIndex(0);
}

void Redraw(CGraph* graph)
{
    // New properties and data are taken in first, then the image is rebuilt, and only then is the
    // widget asked to repaint.
    graph->Reinitialize();
    graph->Rebuild();
    graph->Widget()->update();
}

} // namespace

// ---- CGraphTabbedView

CGraphTabbedView::CGraphTabbedView(CChartSource* source, QWidget* parent) : QTabWidget(parent), m_source(source)
{
    // Both profile charts are created unconditionally, which is why the other methods use
    // m_profile and m_velDir without a null check.
    for (int kind : {CChartView::kProfile, CChartView::kSpeedDirection}) {
        auto* chart = new CChartView(m_source);
        addTab(chart, kind == CChartView::kProfile ? "Profile" : "Vel/Dir");
        chart->SetKind(kind, this);
        (kind == CChartView::kProfile ? m_profile : m_velDir) = chart;
    }
    auto addSweep = [this](const char* label, int kind) {
        auto* sweep = new CSingleSweepView(m_source);
        addTab(sweep, label);
        sweep->SetKind(kind, this);
        m_sweeps.push_back(sweep);
    };
    for (const SweepTab& tab : kSweepTabs)
        addSweep(tab.label, tab.kind);
    // Without this option m_rangeProfile stays null and Sweep(kSweepDistance) finds nothing.
    if (m_source && m_source->DistanceOption()) {
        addSweep("Distance", kSweepDistance);
        m_rangeProfile = new CProbeView(m_source);
        m_rangeProfile->m_holder = this;
        addTab(m_rangeProfile, "Range profile");
        m_rangeProfile->SetType(CProbeView::kRangeProfile);
        Redraw(m_rangeProfile->Graph());
        m_rangeProfile->SetType(CProbeView::kRangeProfile);
    }
    // All views have to exist by now, as both calls go through the members filled above.
    UpdateProfileViews();
    UpdateSensorViews();
    SetUpTabs(*this);
}

// A linear search by kind, so it still works after the user has moved tabs. It returns null for a
// kind that has no tab, and callers must test for that.
CSingleSweepView* CGraphTabbedView::Sweep(int kind) const
{
    for (CSingleSweepView* sweep : m_sweeps)
        if (sweep->m_kind == kind)
            return sweep;
    return nullptr;
}

void CGraphTabbedView::UpdateProfileViews()
{
    // The current tab is read once and handed to each sweep, so all of them work from the same
    // answer during one refresh.
    QWidget* active = currentWidget();
    for (int kind : {kSweepVelocity, kSweepAmplitude, kSweepPressure})
        if (CSingleSweepView* sweep = Sweep(kind))
            sweep->UpdateData(active);
    m_profile->UpdateData();
    m_velDir->UpdateData();
    if (CSingleSweepView* distance = Sweep(kSweepDistance))
        distance->UpdateData(active);
    // The range profile is told which record to read, since CProbeView serves both probe and range
    // records.
    if (m_rangeProfile)
        m_rangeProfile->UpdateData(CProbeView::kRangeRecord);
}

void CGraphTabbedView::UpdateSensorViews()
{
    QWidget* active = currentWidget();
    for (int kind : {kSweepTemperature, kSweepBattery, kSweepPitch, kSweepRoll, kSweepHeading})
        if (CSingleSweepView* sweep = Sweep(kind))
            sweep->UpdateData(active);
    // A start command of 0 makes the pressure sweep follow the sensor data and leaves out sound
    // speed, distance and analog inputs. For other commands, or without a source, those three are
    // refreshed here and pressure is left to UpdateProfileViews.
    const bool sensorsOnly = m_source && m_source->LinkConf().GetStartCommand() == 0;
    // while profiles are measured the pressure follows the profiles
    const auto kinds = sensorsOnly ? std::vector<int>{kSweepPressure}
                                   : std::vector<int>{kSweepSoundSpeed, kSweepDistance, kSweepAnalogInputs};
    for (int kind : kinds)
        if (CSingleSweepView* sweep = Sweep(kind))
            sweep->UpdateData(active);
}

void CGraphTabbedView::RedrawIfActive(CDataSweepView* sweep)
{
    // Sweeps in hidden tabs skip the costly redraw; their settings have still been changed by the
    // caller.
    if (sweep->IsActiveView())
        Redraw(sweep->Graph());
}

void CGraphTabbedView::SetupCharts(bool applyColors)
{
    for (CSingleSweepView* sweep : m_sweeps) {
        sweep->SetupChart(applyColors);
        RedrawIfActive(sweep);
    }
    for (CChartView* chart : {m_profile, m_velDir}) {
        chart->SetupCharts(applyColors);
        chart->Redraw();
    }
    if (m_rangeProfile) {
        m_rangeProfile->ApplyColors();
        Redraw(m_rangeProfile->Graph());
    }
}

void CGraphTabbedView::ClearAll()
{
    for (CSingleSweepView* sweep : m_sweeps)
        sweep->Clear();
    m_profile->ClearData();
    m_velDir->ClearData();
    if (m_rangeProfile) {
        m_rangeProfile->Graph()->SetArray(graphprop::kYData, {});
        // With the count at 0, the next range record that holds samples differs from it, so
        // UpdateRange sets the point count and the axes again.
        m_rangeProfile->m_points = 0;
        Redraw(m_rangeProfile->Graph());
    }
}

void CGraphTabbedView::FreezeAll()
{
    // Works on each view's own pair of flags. A view frozen by hand (frozenAll 0, frozen 1) goes
    // to 1 and 1 on the first call and to 0 and 0 on the second. Turning frozenAll on does not
    // touch frozen.
    auto toggle = [](int& frozenAll, int& frozen) {
        if (frozenAll && frozen)
            frozen = 0; // unfreezing all unfreezes the view too
        frozenAll = !frozenAll;
    };
    for (CSingleSweepView* sweep : m_sweeps)
        toggle(sweep->m_frozenAll, sweep->m_frozen);
    if (m_rangeProfile)
        toggle(m_rangeProfile->m_frozenAll, m_rangeProfile->m_frozen);
}

void CGraphTabbedView::RedrawAll()
{
    for (CSingleSweepView* sweep : m_sweeps)
        RedrawIfActive(sweep);
    m_profile->Redraw();
    m_velDir->Redraw();
    if (m_rangeProfile)
        Redraw(m_rangeProfile->Graph());
}

int CGraphTabbedView::SetTimeSpan(int seconds)
{
    for (CSingleSweepView* sweep : m_sweeps)
        sweep->SetTimeSpan(seconds);
    m_profile->UpdateDistanceAxis();
    m_velDir->UpdateDistanceAxis();
    // The sweeps may take less than was asked for, so the caller gets the first sweep's actual
    // span, cut to whole seconds, and should use that.
    return m_sweeps.empty() ? seconds : static_cast<int>(m_sweeps.front()->m_timeSpan);
}

// ---- CTestTabbedView

CTestTabbedView::CTestTabbedView(CChartSource* source, QWidget* parent) : QTabWidget(parent)
{
    for (int type : {CProbeView::kSineCosine, CProbeView::kAmplitude}) {
        auto* probe = new CProbeView(source);
        probe->m_holder = this;
        addTab(probe, type == CProbeView::kSineCosine ? "Sine/Cosine" : "Amplitude");
        probe->SetType(type);
        // The type has to be set before this redraw, because SetType writes the titles, ranges and
        // colours it shows.
        Redraw(probe->Graph());
        (type == CProbeView::kSineCosine ? m_sineCosine : m_amplitude) = probe;
    }
    SetUpTabs(*this);
}

void CTestTabbedView::UpdateProbeViews()
{
    // Both views read the same record; each one's type decides which of its values are plotted.
    m_sineCosine->UpdateData(CProbeView::kProbeRecord);
    m_amplitude->UpdateData(CProbeView::kProbeRecord);
}

void CTestTabbedView::ApplyColors()
{
    for (CProbeView* probe : {m_sineCosine, m_amplitude}) {
        // The colours are only stored as properties by this call, so each probe is redrawn right
        // after.
        probe->ApplyColors();
        Redraw(probe->Graph());
    }
}

} // namespace displays
