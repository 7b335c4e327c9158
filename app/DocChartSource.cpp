/*
 * Answers the chart and data views from the live document: each getter reads m_doc when it is
 * called, so nothing is cached here and a view sees a change at its next call. The plan,
 * configurations and records go out as references or spans into storage this class does not own,
 * so they reflect later changes to it; colours, fonts and texts are returned by value. Setters
 * write straight into the document's settings. Two free functions translate a ColorScheme into the
 * smaller colour sets the views use.
 */
#include "app/DocChartSource.h"

#include "app/DeployDoc.h"

#include <algorithm>

namespace app {

displays::ChartColors ChartColorsOf(const ColorScheme& scheme)
{
    displays::ChartColors colors;
    colors.back = scheme[ColorScheme::kChartBack];
    colors.text = scheme[ColorScheme::kChartText];
    colors.area1 = scheme[ColorScheme::kArea1];
    colors.area2 = scheme[ColorScheme::kArea2];
    // The bound is the chart's own kSubsets, so the scheme must be able to answer Subset(s) for
    // each index from 0 up to one less than that.
    for (int s = 0; s < displays::ChartColors::kSubsets; ++s)
        colors.subsets[static_cast<size_t>(s)] = scheme.Subset(s);
    return colors;
}

displays::DataViewColors DataViewColorsOf(const ColorScheme& scheme)
{
    // The colours are passed by position, so their order has to follow the members of
    // DataViewColors: log text, plain text, background, frame, value box.
    return {scheme[ColorScheme::kLogText], scheme[ColorScheme::kPlainText], scheme[ColorScheme::kBackground],
            scheme[ColorScheme::kFrame], scheme[ColorScheme::kValueBox]};
}

const planning::CConfig& CDocChartSource::Plan() const
{
    return m_doc.m_plan;
}

const instrument::CQzConf& CDocChartSource::LinkConf() const
{
    return m_doc.m_link.Conf();
}

const records::CCurrentData& CDocChartSource::CurrentData() const
{
    return m_doc.m_currentData;
}

const records::CSensorData& CDocChartSource::SensorData() const
{
    return m_doc.m_sensorData;
}

const records::CWaveData& CDocChartSource::WaveData() const
{
    return m_doc.m_waveData;
}

std::span<const uint8_t> CDocChartSource::ProbeCheckRecord() const
{
    return m_doc.m_rawBulk;
}

std::span<const uint8_t> CDocChartSource::RangeRecord() const
{
    return m_doc.m_rawRange;
}

const records::CAnalogInput& CDocChartSource::AnalogInput(int input) const
{
    // Out-of-range inputs are pulled to the nearer end rather than refused: -1 reads entry 0, and
    // 5 reads entry 1.
    return m_doc.m_analogInputs[static_cast<size_t>(std::clamp(input, 0, 1))];
}

displays::AnalogDisplay CDocChartSource::AnalogScaling(int input) const
{
    // Clamped exactly as in AnalogInput, so an odd index still pairs an input's values with that
    // same input's label, unit and range.
    const AnalogScalingSetting& s = m_doc.m_settings.m_analogScaling[static_cast<size_t>(std::clamp(input, 0, 1))];
    return {s.label, s.unit, s.unitMin, s.unitMax};
}

displays::ChartColors CDocChartSource::Colors() const
{
    return ChartColorsOf(m_doc.GetColorScheme());
}

std::string CDocChartSource::MessageFontFace() const
{
    return m_doc.GetServices().settingsDefaults.messageFont.faceName;
}

bool CDocChartSource::IsCollecting() const
{
    return m_doc.m_bCollecting;
}

bool CDocChartSource::IsPlayingBack() const
{
    return m_doc.m_bPlayingBack;
}

bool CDocChartSource::IsModemCallPending() const
{
    // The flag is raised by CMainFrame::OnTimer1 once the modem interval has run out.
    return m_doc.m_bModemIntervalElapsed;
}

bool CDocChartSource::DistanceOption() const
{
    // Without an options object the answer is simply false; testing it first keeps Options() from
    // being called when there is none. The other option getters follow the same pattern.
    return m_doc.GetServices().options && m_doc.Options().m_bDist;
}

bool CDocChartSource::BrenkOption() const
{
    return m_doc.GetServices().options && m_doc.Options().m_bBrenk;
}

int CDocChartSource::ChartTimeSpan() const
{
    return m_doc.m_settings.m_timeSpan;
}

void CDocChartSource::SetChartTimeSpan(int seconds)
{
    m_doc.m_settings.m_timeSpan = seconds;
}

int CDocChartSource::HistoryTimeSpan() const
{
    return m_doc.m_settings.m_historyTimeSpan;
}

bool CDocChartSource::IsLinkConfigLoaded() const
{
    return m_doc.m_link.IsConfigLoaded();
}

const instrument::CQzConf& CDocChartSource::DocConf() const
{
    // The document's own configuration, separate from the one held by the link that LinkConf
    // returns.
    return m_doc.m_conf;
}

int CDocChartSource::WaveSampleIndex() const
{
    return m_doc.m_waveSampleIndex;
}

displays::DataViewColors CDocChartSource::ViewColors() const
{
    return DataViewColorsOf(m_doc.GetColorScheme());
}

platform::LogFont CDocChartSource::ViewFont() const
{
    return m_doc.m_settings.m_tabFont;
}

void CDocChartSource::SetViewFont(const platform::LogFont& font)
{
    m_doc.m_settings.m_tabFont = font;
}

bool CDocChartSource::IsDiskRecording() const
{
    return m_doc.m_bDiskRecording;
}

displays::RecordingState CDocChartSource::Recording() const
{
    return {m_doc.m_link.GetDiskFilePath(), m_doc.m_link.GetRecordedLength()};
}

std::string CDocChartSource::FileNameText() const
{
    return m_doc.FileNameText();
}

bool CDocChartSource::HasMemoryCardModule() const
{
    return m_doc.m_link.m_logger != 0;
}

uint64_t CDocChartSource::MemoryCardCapacity() const
{
    return m_doc.m_link.GetLoggerCapacity();
}

std::string CDocChartSource::SdCardVersion() const
{
    return m_doc.m_link.GetSdCardVersion();
}

bool CDocChartSource::ProdOption() const
{
    return m_doc.GetServices().options && m_doc.Options().m_bProd;
}

bool CDocChartSource::XOption() const
{
    return m_doc.GetServices().options && m_doc.Options().m_bX;
}

std::string CDocChartSource::DeploymentSummary()
{
    // the plan and instrument as they stand, at this moment
    m_doc.MakeDeploymentSummary(nullptr);
    // The text is read back from the document after the call above, and the caller gets its own
    // copy, which a later rebuild does not alter.
    return m_doc.m_deploymentSummary;
}

} // namespace app
