/*
 * Decodes raw probe check and range records into a graph, as a sine/cosine scatter, an amplitude
 * chart or a range profile. SetType picks one of the three and sets labels, subsets and starting
 * ranges; it has to run before data arrives. UpdateData then fetches the record from the source,
 * passes it to UpdateProbe or UpdateRange and redraws. The decoders share m_points with the
 * graph's point count and use it to tell when the graph must be resized. Axis ranges live in m_x,
 * m_y and m_right and reach the graph only through ApplyScales.
 */
#include "displays/ProbeView.h"

#include "displays/ChartSource.h"
#include "displays/GraphSetup.h"
#include "displays/ScalingDialogs.h"
#include "displays/graph/Graph.h"
#include "instrument/DataStructure.h"
#include "planning/Config.h"

#include <QMenu>

#include <algorithm>
#include <cstdio>

namespace displays {

namespace {

constexpr uint8_t kSync = 0xA5;
constexpr size_t kProbeHeader = 4; // sync, id, size word
// Byte 0 of a sample is the amplitude, bytes 2 and 3 the sine and bytes 4 and 5 the cosine.
constexpr size_t kProbeSampleBytes = 6;
constexpr size_t kRangeSamplesAt = 32;
constexpr size_t kRangeTrailer = 2; // the checksum word after the samples
// Colours have red in the lowest byte and alpha in the highest. They are doubles because the
// graph's arrays take doubles.
constexpr double kGreen = 0xFF00FF00, kYellow = 0xFF00FFFF, kWhite = 0xFFFFFFFF, kRed = 0xFF0000FF;
constexpr int kQualityTaps = 12;
// Sample spacing of the range profile (m) below and above 1010 kHz.
constexpr double kLowFrequencyStep = 0.0239, kHighFrequencyStep = 0.00956;

// Reads a little-endian word: bytes 0x34, 0x12 give 0x1234. The caller must have checked that at +
// 1 lies inside the record.
uint16_t Word(std::span<const uint8_t> r, size_t at)
{
    return static_cast<uint16_t>(r[at] | r[at + 1] << 8);
}

int16_t SignedWord(std::span<const uint8_t> r, size_t at)
{
    // The same bits read as two's complement, so 0xFFFE becomes -2.
    return static_cast<int16_t>(Word(r, at));
}

std::string Format(const char* format, auto... values)
{
    char text[160];
    // Longer text is cut to 159 characters and still terminated.
    std::snprintf(text, sizeof text, format, values...);
    return text;
}

} // namespace

CProbeView::CProbeView(CChartSource* source, QWidget* parent) : QWidget(parent), m_source(source)
{
    m_graph = FillWithGraph(*this, kGraphId, GraphFamily::Probe, m_source);
    m_graph->Widget()->resize(200, 200);
    m_graph->Reinitialize();
    m_graph->Rebuild();
    OpenMenuOnRightClick(*m_graph, *this);
}

// The size word counts 16-bit words: two for the header and three per sample. A size of 242
// therefore claims (242 - 2) / 3 = 80 samples, which need 4 + 80 * 6 = 484 bytes.
int CProbeView::ProbeSamples(std::span<const uint8_t> record)
{
    if (record.size() < kProbeHeader)
        return 0;
    const int size = Word(record, 2);
    // A size below 2 would make the subtraction negative, so it counts as no samples.
    const int claimed = size >= 2 ? (size - 2) / 3 : 0;
    // never more samples than the copy's bytes hold
    const int held = static_cast<int>((record.size() - kProbeHeader) / kProbeSampleBytes);
    return std::clamp(claimed, 0, held);
}

int CProbeView::RangeSamples(std::span<const uint8_t> record)
{
    if (record.size() < kRangeSamplesAt + kRangeTrailer)
        return 0;
    // The size word is doubled to turn words into bytes before the cell count is worked out.
    const int claimed = instrument::CellsFromRecordSize(0x42, Word(record, 2) * 2, 1);
    // One byte per sample is left after the 32 leading bytes and the checksum. A 134-byte record
    // holds at most 100 samples, whatever its size word claims.
    const int held = static_cast<int>(record.size() - kRangeSamplesAt - kRangeTrailer);
    return std::clamp(claimed, 0, held);
}

void CProbeView::SetType(int type)
{
    m_type = type;
    CGraph& g = *m_graph;
    if (type == kRangeProfile) {
        g.SetText(graphprop::kTitle, "Range profile");
        g.SetText(graphprop::kXAxisLabel, "Amplitude (counts)");
        g.SetText(graphprop::kYAxisLabel, "Distance (m)");
        g.SetInt(graphprop::kSubsets, 2);
        g.SetElementText(graphprop::kSubsetLabels, 0, "Amplitude");
        g.SetElementText(graphprop::kSubsetLabels, 1, "Quality");
        // Starting ranges only; UpdateRange replaces the vertical one when the sample count
        // changes.
        m_x = {0, 256};
        m_y = {-5, 0};
        g.SetInt(3033, 1);
        ApplyColors();
        // Has to follow ApplyColors, which writes the scheme's colours to the same property and
        // would otherwise replace these two.
        g.SetArray(graphprop::kSubsetColors, {kGreen, kYellow});
        g.SetArray(3271, {0, 0});
        g.SetInt(3082, 3);
        g.SetText(3054, "Pressure");
        g.SetArray(3216, {2, 2, 2, 2, 2});
        g.SetArray(graphprop::kHorizontalMarkerColors, {kWhite, kRed, kRed, 0xFFFFFF00, 0xFFFF00FF});
        g.SetInt(3244, 100);
        const char* const labels[] = {"|RPressure", "", "", "|RRange(1)", "|RRange(2)"};
        for (int i = 0; i < 5; ++i)
            g.SetElementText(3214, i, labels[i]);
        g.SetArray(graphprop::kMarkerColor, {kRed});
        g.SetArray(3221, {6});
        g.SetElementText(3219, 0, "|HThreshold");
        g.SetText(3053, "TT");
        g.SetElementText(graphprop::kTextLines, 0, "Roll|Range(1)|Range(2)");
        g.SetElementText(graphprop::kTextLines, 1, "Pitch||Pressure");
    } else if (type == kSineCosine) {
        g.SetText(graphprop::kTitle, "Sine/Cosine");
        g.SetText(graphprop::kXAxisLabel, "Sine (counts)");
        g.SetText(graphprop::kYAxisLabel, "Cosine (counts)");
        // Both axes span the signed 16-bit range, so any sample fits.
        m_x = m_y = {-32768, 32768};
        g.SetInt(3090, 2);
        g.SetElement(3270, 1, 3);
        g.SetInt(3269, 0);
        ApplyColors();
        g.SetInt(2636, 0);
    } else if (type == kAmplitude) {
        g.SetText(graphprop::kTitle, "Amplitude");
        g.SetText(graphprop::kXAxisLabel, "Sample");
        g.SetText(graphprop::kYAxisLabel, "Sine/Cosine (counts)");
        g.SetText(graphprop::kRightAxisLabel, "Amplitude (counts)");
        g.SetInt(graphprop::kSubsets, 3);
        g.SetElementText(graphprop::kSubsetLabels, 0, "Sine");
        g.SetElementText(graphprop::kSubsetLabels, 1, "Cosine");
        g.SetElementText(graphprop::kSubsetLabels, 2, "Amplitude");
        g.SetInt(graphprop::kRightSubsets, 1);
        m_x = {0, 80};
        m_y = {-32768, 32768};
        m_right = {0, 256};
        // The member and the graph's point count are set together, as later code takes them to be
        // equal.
        m_points = 80;
        g.SetInt(graphprop::kPoints, m_points);
        ApplyColors();
        g.SetArray(3271, {0, 0, 0});
    }
    ApplyScales();
}

void CProbeView::ApplyColors()
{
    displays::ApplyColors(m_graph, GraphFamily::Probe, m_source);
}

void CProbeView::ApplyScales()
{
    SetAxisRange(*m_graph, graphprop::kXAxis, m_x.min, m_x.max);
    SetAxisRange(*m_graph, graphprop::kYAxis, m_y.min, m_y.max);
    SetAxisRange(*m_graph, graphprop::kRightAxis, m_right.min, m_right.max);
}

void CProbeView::UpdateData(int recordKind)
{
    // A frozen view keeps its last picture. The source check also covers UpdateRange, which uses
    // m_source without testing it.
    if (!m_source || (!m_source->IsCollecting() && !m_source->IsPlayingBack()) || m_frozen)
        return;
    if (recordKind == kProbeRecord)
        UpdateProbe(m_source->ProbeCheckRecord());
    else if (recordKind == kRangeRecord)
        UpdateRange(m_source->RangeRecord());
    Redraw();
}

void CProbeView::UpdateProbe(std::span<const uint8_t> record)
{
    // A record without the sync byte leaves the plotted data as it was.
    if (record.empty() || record[0] != kSync)
        return;
    const int n = ProbeSamples(record);
    // Gives the record from sample k onwards; sample 2 starts at byte 4 + 2 * 6 = 16. ProbeSamples
    // has already limited k to what the record holds.
    auto sample = [&](int k) { return record.subspan(kProbeHeader + static_cast<size_t>(k) * kProbeSampleBytes); };
    if (m_type == kAmplitude) {
        m_points = n;
        m_x = {0, static_cast<double>(n - 1)};
        ApplyScales();
        // The graph gets its new size before the cells are written. The amplitude chart shows just
        // the latest record, so nothing is carried over from the previous one.
        m_graph->SetInt(graphprop::kPoints, n);
        m_graph->Reinitialize();
        for (int k = 0; k < n; ++k) {
            const auto s = sample(k);
            // All three curves share the sample number as their x value.
            for (int subset = 0; subset < 3; ++subset)
                m_graph->SetCell(graphprop::kXData, subset, k, k);
            m_graph->SetCell(graphprop::kYData, 0, k, SignedWord(s, 2));
            m_graph->SetCell(graphprop::kYData, 1, k, SignedWord(s, 4));
            m_graph->SetCell(graphprop::kYData, 2, k, s[0]);
        }
    } else if (m_type == kSineCosine) {
        // the scatter grows up to its bound, then the newest points replace the oldest
        const int grown = std::min(m_points + n, kMaxScatterPoints);
        if (grown != m_points) {
            m_graph->SetInt(graphprop::kPoints, grown);
            m_graph->Reinitialize();
        }
        for (int k = 0; k < n; ++k) {
            int index = m_points;
            if (m_points < kMaxScatterPoints)
                ++m_points;
            else
                index = m_scatterNext, m_scatterNext = (m_scatterNext + 1) % kMaxScatterPoints;
            const auto s = sample(k);
            m_graph->SetElement(graphprop::kXData, index, SignedWord(s, 2));
            m_graph->SetElement(graphprop::kYData, index, SignedWord(s, 4));
        }
    }
}

void CProbeView::UpdateRange(std::span<const uint8_t> record)
{
    // The fixed fields read below end at byte 21, so this length check covers them all.
    // RangeSamples checks the samples separately.
    if (record.size() < kRangeSamplesAt || record[0] != kSync)
        return;
    const planning::CConfig& plan = m_source->Plan();
    const int n = RangeSamples(record);
    // The plan's frequency is in Hz: 1000000 gives a spacing of 23.9 mm, 2000000 one of 9.56 mm.
    const double step = plan.Get(planning::kFrequency) < 1010000 ? kLowFrequencyStep : kHighFrequencyStep;
    // Angles come in tenths of a degree, pressure and ranges in thousandths of a metre. A raw
    // pitch of -15 is -1.5 degrees.
    const double pitch = SignedWord(record, 6) * 0.1, roll = SignedWord(record, 8) * 0.1;
    const double pressure = Word(record, 10) * 0.001;
    const double range1 = SignedWord(record, 12) * 0.001, range2 = SignedWord(record, 18) * 0.001;
    const int quality1 = Word(record, 14), quality2 = Word(record, 20);
    const double rangeOffset = plan.Get(planning::kType4Value2);

    const double p = -pressure;
    // Distances are plotted downwards as negative values, hence the changed signs. A range of 12.5
    // m with an offset of 2 puts its marker at -10.5.
    const double markers[] = {p, p - 0.4, std::max(p + 0.4, 0.8), -(range1 - rangeOffset), -(range2 - rangeOffset)};
    for (int i = 0; i < 5; ++i)
        m_graph->SetElement(graphprop::kHorizontalMarkers, i, markers[i]);
    const int threshold = plan.Get(planning::kDistThreshold);
    // A threshold of 0 means there is none, so the marker is given the missing value instead of a
    // position.
    m_graph->SetElement(graphprop::kMarkerLines, 0, threshold != 0 ? threshold : kMissingValue);
    m_graph->SetElementText(graphprop::kTextLines, 0,
                            Format("Roll: %.1lf deg|Range(1): %.3lf m (Q=%d)|Range(2): %.3lf m (Q=%d)", roll, range1,
                                   quality1, range2, quality2));
    m_graph->SetElementText(graphprop::kTextLines, 1, Format("Pitch: %.1lf deg||Pressure: %.3lf m", pitch, pressure));

    // The distance of the first sample in millimetres, made negative: a raw 500 puts the top of
    // the profile at -0.5 m.
    const double top = -Word(record, 4) * 0.001;
    if (n != m_points) {
        m_points = n;
        // The lower end follows from the sample count: 200 samples at 0.0239 m reach down to -4.78
        // m.
        m_y = {-n * step, top};
        ApplyScales();
        m_graph->SetInt(graphprop::kPoints, n);
        m_graph->Reinitialize();
    } else {
        m_y.max = top;
    }
    std::array<int16_t, kQualityTaps> taps{};
    for (int t = 0; t < kQualityTaps; ++t)
        taps[static_cast<size_t>(t)] =
            plan.Get(planning::Field<int16_t>{planning::kFilter.offset + 2u * static_cast<size_t>(t)});
    const auto samples = record.subspan(kRangeSamplesAt);
    for (int i = 0; i < n; ++i) {
        // Sample i lies i steps below the top. With a top of -0.5 and a step of 0.0239, sample 10
        // is at -0.739 m.
        const float h = static_cast<float>(top - i * step);
        m_graph->SetCell(graphprop::kXData, 0, i, samples[static_cast<size_t>(i)]);
        m_graph->SetCell(graphprop::kYData, 0, i, h);
        // The filter reads samples i - 3 to i + 8, so these bounds keep it inside the record. With
        // 100 samples it runs for i from 3 to 87 and reads no further than sample 95. If the tap
        // count or the shift changes, the bounds must change too.
        if (i > 2 && i < n - 12) {
            int32_t sum = 0;
            for (int t = 0; t < kQualityTaps; ++t)
                sum += taps[static_cast<size_t>(t)] * samples[static_cast<size_t>(i - 3 + t)];
            // The taps are in units of 1/256: if they add up to 256, a steady sample value of 100
            // gives 100 again. The sum cannot overflow 32 bits with 12 taps of 16 bits and 8-bit
            // samples. Clamping keeps the quality in the range of the amplitude bytes it is
            // plotted against.
            m_graph->SetCell(graphprop::kXData, 1, i, std::clamp(sum / 256, 0, 255));
            m_graph->SetCell(graphprop::kYData, 1, i, h);
        } else {
            // Points too near either end have no full filter window. They are marked missing
            // explicitly, as the cells may still hold values from the previous record.
            m_graph->SetCell(graphprop::kXData, 1, i, kMissingValue);
            m_graph->SetCell(graphprop::kYData, 1, i, kMissingValue);
        }
    }
}

void CProbeView::ClearPoints()
{
    m_graph->SetArray(graphprop::kYData, {});
    // Both counters go back to 0 together so that the scatter fills up from index 0 again. The
    // next record with samples then sets the graph's point count anew.
    m_points = 0;
    m_scatterNext = 0;
    if (m_type == kSineCosine)
        m_graph->SetInt(graphprop::kPoints, 0);
    Redraw();
}

void CProbeView::Redraw()
{
    m_graph->Reinitialize();
    // When preserving, the current points are drawn without rebuilding the whole image.
    if (m_preserve)
        m_graph->DrawPoints(0, m_points);
    else
        m_graph->Rebuild();
    update();
}

void CProbeView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_graph->Rebuild();
}

void CProbeView::FillContextMenu(QMenu& menu) const
{
    // The same condition as in UpdateData: freezing and preserving are offered only while new
    // records can arrive.
    const bool live = m_source && (m_source->IsCollecting() || m_source->IsPlayingBack());
    FillSweepMenu(menu, {.freeze = live, .frozen = m_frozen != 0, .preserve = live, .preserved = m_preserve != 0});
}

void CProbeView::OnCommand(int command)
{
    switch (command) {
    case chartcmd::kClear:
        ClearPoints();
        break;
    case chartcmd::kUndoZoom:
        m_graph->UndoZoom();
        break;
    case chartcmd::kFreeze:
        m_frozen = !m_frozen;
        break;
    case chartcmd::kPreserve:
        m_preserve = !m_preserve;
        break;
    // The dialog edits the vertical range only; its time span, bin and lag parts are switched off.
    case chartcmd::kScaling: {
        CGraphDlg dialog(this);
        dialog.m_min = m_y.min;
        dialog.m_max = m_y.max;
        dialog.m_timeSpan = 30;
        dialog.m_showTimeSpan = 0;
        dialog.m_showBinNumber = 0;
        dialog.m_showLag2 = 0;
        // If the dialog is not accepted, the ranges and the picture stay as they are.
        if (!m_runDialog(dialog))
            break;
        m_y = {dialog.m_min, dialog.m_max};
        // The scatter uses one range for both axes, so sine and cosine stay on the same scale.
        if (m_type == kSineCosine)
            m_x = m_y;
        // m_y alone changes nothing on screen; the range has to be handed to the graph before it
        // is redrawn.
        ApplyScales();
        Redraw();
        break;
    }
    case chartcmd::kCustomization:
        m_graph->Customize();
        break;
    case chartcmd::kExport:
        m_graph->Export();
        break;
    default:
        break;
    }
}

} // namespace displays
